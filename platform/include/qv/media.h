#pragma once
// The process's one media engine: FFmpeg decodes to PCM; QAudioSink plays
// it when an output device exists, otherwise a real-time clock consumes it,
// so modes, positions and ends behave the same on a machine without sound.
// FFmpeg and Qt Multimedia live in the media library beside the platform
// library (libqvmedia), loaded when the engine first needs them.
//
// Two services stand on it: wave sounds played from memory (sndPlaySoundA)
// and the multimedia command-string interpreter (mciSendStringA).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qv/export.h"

namespace qv {

// Flags of sndPlaySoundA.
constexpr unsigned SND_SYNC = 0;
constexpr unsigned SND_ASYNC = 1;
constexpr unsigned SND_NODEFAULT = 2;
constexpr unsigned SND_MEMORY = 4;

// Plays a wave sound. With SND_MEMORY, `sound` points to a whole RIFF WAVE
// image of `size` bytes (PCM or MS ADPCM). A null `sound` stops the wave
// sound that plays. One wave sound plays per process: a new one cuts the
// previous one off, even when the new one then turns out unplayable.
// Without SND_MEMORY, `sound` is the path of a wave file. Without
// SND_ASYNC the call returns when the sound has ended. Returns false when
// nothing could be played; never throws, never plays a default sound. The
// engine keeps its own copy of what it plays, so the caller's bytes are
// read only during the call.
QV_EXPORT bool sndPlaySoundA(const void* sound, unsigned flags, std::size_t size = 0);

// Sends a multimedia command string ("open", "play", "pause", "resume",
// "stop", "seek", "close", "status"; verbs and keywords in any case). A
// device is named by its quoted full path (the file it opened) or by an
// alias. Returns 0 on success or a nonzero error number (media::MciError);
// a failed command changes nothing. `returnString` (may be null) receives
// the reply of a status query ("playing", "paused", "stopped", a number),
// cut to returnLength - 1 characters; on failure it is left empty.
// `callback` is ignored.
QV_EXPORT std::uint32_t mciSendStringA(const char* command, char* returnString,
                                       unsigned returnLength, void* callback);

namespace media {

// Error numbers of mciSendStringA.
enum MciError : std::uint32_t {
  kMciAlreadyOpen = 259,     // a device of that name or alias is open
  kMciUnknownCommand = 261,  // no such verb
  kMciBadDevice = 263,       // no device of that name is open
  kMciBadNumber = 270,       // a position is not a number
  kMciBadParameter = 274,    // a keyword is missing or not known
  kMciFileNotFound = 275,
  kMciCannotOpen = 277,      // the file is not playable audio
};

enum class Output { Auto, Device, Clock };

// Chooses the output before the engine starts (tests, benchmarks). Auto
// (the default) takes the environment variable QIRAVO_AUDIO ("clock" or
// "device") when set, else a device when Qt reports a default output. A
// device needs a QCoreApplication; one that fails to open gives the clock.
QV_EXPORT void SetOutput(Output output);
// True once the engine plays through a real device rather than the clock.
QV_EXPORT bool UsingDevice();

// PCM frames handed to the output since the engine started (all sources).
QV_EXPORT std::uint64_t FramesDelivered();

struct WaveStatus {
  bool playing = false;          // a wave sound is playing now
  std::uint32_t sourceCrc = 0;   // CRC-32 of the wave image that plays / played last
  std::uint64_t framesPlayed = 0;
  std::uint64_t totalFrames = 0;
};
QV_EXPORT WaveStatus GetWaveStatus();

// Bounds on what the bytes of a sound can make the engine do.
// Streams outside these rates or with more channels are not playable audio.
constexpr int kMinSourceRate = 4000;
constexpr int kMaxSourceRate = 384000;
constexpr int kMaxSourceChannels = 8;
// A whole decode (DecodeFile, DecodeMemory, a wave sound) holds at most this
// much sound, 21 MB of PCM; a longer sound is refused as unplayable.
constexpr int kMaxWholeSeconds = 120;
// A command-string device streams its file: it keeps about this much
// decoded ahead of its position and frees what has played.
constexpr int kStreamAheadMs = 4000;

// Decodes a whole file or memory image to interleaved 16-bit stereo PCM at
// the engine's rate. Returns false when it is not playable audio or longer
// than kMaxWholeSeconds.
QV_EXPORT bool DecodeFile(const std::string& path, std::vector<std::int16_t>* pcm);
QV_EXPORT bool DecodeMemory(const void* data, std::size_t size, std::vector<std::int16_t>* pcm);
QV_EXPORT int SampleRate();

// Decoded PCM frames the engine holds now, for every sound and device
// together (tests, benchmarks).
QV_EXPORT std::uint64_t FramesHeld();

// When the command-string device named `device` (its file as the open
// command wrote it, or its alias) first had samples handed to the output;
// empty until then, or when no such device is open (benchmarks).
QV_EXPORT std::optional<std::chrono::steady_clock::time_point> FirstSamplesOut(const std::string& device);

// Closes every device, stops every sound and the output (process end,
// tests). The next call starts the engine again.
QV_EXPORT void Shutdown();

// Starts loading the decoders and the sound device's libraries on a thread
// of their own, so that the first sound does not wait for them; a program
// calls it once its first window is painted. Returns at once.
QV_EXPORT void Preload();

}  // namespace media
}  // namespace qv
