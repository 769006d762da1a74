#pragma once
// Pieces of the media engine shared by its source files: the decoder, the
// PCM that voices play, the engine (mixer, output, wave-sound slot) and the
// command-string interpreter.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "qv/media.h"

struct QvDecoder;
struct QvMediaBackend;

namespace qv::media::internal {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};
// Most frames a whole decode holds.
constexpr std::uint64_t kMaxWholeFrames = std::uint64_t{kRate} * kMaxWholeSeconds;
// A streaming device decodes this far ahead of its position and keeps this
// much behind it; older PCM is freed.
constexpr std::uint64_t kStreamAheadFrames = std::uint64_t{kRate} * kStreamAheadMs / 1000;
constexpr std::uint64_t kStreamBehindFrames = kRate / 2;

class PcmBuffer;

// Opens audio from a file or from bytes and decodes it to the engine's
// format: interleaved signed 16-bit stereo at kRate, through the media
// library.
class Decoder {
 public:
  enum class Status { Ok, NotFound, Unplayable };

  // Probes the file: container, audio stream, codec. `status` tells why
  // it failed.
  static std::unique_ptr<Decoder> OpenFile(const std::string& path, Status* status);
  // Probes an image in memory. `waveOnly` accepts RIFF WAVE images only.
  static std::unique_ptr<Decoder> OpenMemory(std::shared_ptr<const std::string> bytes,
                                             bool waveOnly);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  // A new decoder at the start of the same file or bytes (the file as it
  // was opened, even when renamed or deleted since); null when it fails.
  std::unique_ptr<Decoder> Reopen() const;

  // Appends the next decoded frames to `pcm`. False once the stream has
  // ended (after appending whatever the end flushed out). One call adds at
  // most one codec frame: well under 6 MB of PCM.
  bool Next(std::vector<std::int16_t>* pcm);
  // Decodes all that is left; false, with `pcm` holding the first part,
  // when that is more than `maxFrames`.
  bool DecodeRest(std::vector<std::int16_t>* pcm, std::uint64_t maxFrames = kMaxWholeFrames);
  // The same into a buffer, without a second copy; the buffer is finished
  // when the whole stream fitted.
  bool DecodeRest(PcmBuffer* out, std::uint64_t maxFrames = kMaxWholeFrames);
  // The length the container announces, in frames; -1 when unknown.
  std::int64_t DeclaredFrames() const;

 private:
  Decoder(const QvMediaBackend* backend, QvDecoder* stream);
  // A decoder holding `stream`; null for a null stream.
  static std::unique_ptr<Decoder> Hold(const QvMediaBackend* backend, QvDecoder* stream);
  const QvMediaBackend* backend_;
  QvDecoder* stream_;  // the media library's, closed with the decoder
};

// The PCM a voice plays: frames [begin, frames) of a sound, by their
// number from its start. It grows while a decoder fills it and is complete
// once finished; a streaming decoder frees what has played from its front.
class PcmBuffer {
 public:
  struct State {
    std::uint64_t frames = 0;  // the end: frames decoded from the start
    bool finished = false;
    std::uint64_t begin = 0;   // the first frame still held
  };
  PcmBuffer();
  ~PcmBuffer();
  void Append(const std::int16_t* interleaved, std::size_t frames);
  void Finish();
  State state() const;
  // Copies up to `frames` frames from `pos` to `dst`; returns how many (0
  // for a position that is not held).
  std::size_t Read(std::uint64_t pos, std::int16_t* dst, std::size_t frames) const;

  // Frees the frames before `frame`.
  void DiscardBefore(std::uint64_t frame);
  // Empties the buffer and unfinishes it; the next Append holds frame `start`.
  void Restart(std::uint64_t start);
  // Frames of memory the buffer holds.
  std::uint64_t heldFrames() const;

 private:
  static constexpr std::size_t kChunkFrames = 16384;
  mutable std::mutex mu_;
  std::deque<std::unique_ptr<std::int16_t[]>> chunks_;
  std::uint64_t firstChunk_ = 0;  // number of chunks_.front() from the start
  std::uint64_t begin_ = 0;
  std::uint64_t frames_ = 0;
  bool finished_ = false;
};

// One sound the mixer plays. Guarded by the engine's mixer mutex.
struct Voice {
  enum class State { Stopped, Playing, Paused };
  std::shared_ptr<PcmBuffer> pcm;
  std::uint64_t pos = 0;           // frames played
  std::uint64_t stopAt = kNoLimit;  // frame at which playing ends
  State state = State::Stopped;
  // When the mixer first handed frames of it to the output; zero until then.
  std::chrono::steady_clock::time_point firstOut{};
};

class Engine;

// A word of a command; `quoted` when it was written in double quotes.
struct Token {
  std::string text;
  bool quoted = false;
};

// The command-string interpreter: one device per opened file.
class CommandInterpreter {
 public:
  explicit CommandInterpreter(Engine& engine);
  ~CommandInterpreter();
  // Runs one command; returns 0 or an error number, and the reply.
  std::uint32_t Run(const std::string& command, std::string* reply);
  void CloseAll();
  // When the device named `name` first handed samples to the output; zero
  // while it has not, or when no such device is open.
  std::chrono::steady_clock::time_point FirstSamplesOut(const std::string& name);

 private:
  struct Device;
  Device* Find(const std::string& name);
  std::uint32_t Open(const std::vector<Token>& t);
  void Close(Device* d);

  Engine& engine_;
  std::vector<std::unique_ptr<Device>> devices_;
};

class OutputStream;

// The mixer, its output and the wave-sound slot. API calls reach it under
// the API mutex; the output thread calls Mix.
class Engine {
 public:
  explicit Engine(Output choice);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Sums every playing voice into `out` (interleaved stereo frames).
  void Mix(std::int16_t* out, std::size_t frames);

  std::mutex& mixMutex() { return mixMu_; }
  // Voices the mixer plays; call with the mixer mutex held.
  void AddVoiceLocked(std::shared_ptr<Voice> v);
  void RemoveVoiceLocked(const Voice* v);
  // The voice among those the mixer plays; null when not there.
  Voice* FindVoiceLocked(const Voice* v);
  // Ends a playing voice that has reached its end; call with the mixer
  // mutex held. Returns its state after that.
  static Voice::State SettleLocked(Voice& v);
  // Blocks until the voice is no longer playing.
  void WaitWhilePlaying(const std::shared_ptr<Voice>& v);
  // A voice has frames to play that the output has not taken yet: the
  // output takes them now rather than at its next period.
  void Kick();

  bool PlayWave(std::shared_ptr<const std::string> image, bool sync);
  void StopWave();
  WaveStatus waveStatus();

  std::uint64_t framesDelivered() const { return delivered_.load(); }
  // Decoded frames held by every voice and the last wave sound.
  std::uint64_t framesHeld();
  bool usingDevice() const { return usingDevice_; }
  CommandInterpreter& commands() { return *commands_; }

 private:
  std::mutex mixMu_;
  std::vector<std::shared_ptr<Voice>> voices_;
  std::vector<std::int32_t> acc_;
  std::vector<std::int16_t> scratch_;
  std::shared_ptr<Voice> wave_;  // the wave sound that plays / played last
  std::uint32_t waveCrc_ = 0;
  std::atomic<std::uint64_t> delivered_{0};
  bool usingDevice_ = false;
  std::unique_ptr<OutputStream> output_;
  std::unique_ptr<CommandInterpreter> commands_;
};

// Frames <-> milliseconds at the engine's rate, rounded.
inline std::uint64_t MsToFrames(std::uint64_t ms) { return (ms * kRate + 500) / 1000; }
inline std::uint64_t FramesToMs(std::uint64_t frames) {
  return (frames * 1000 + kRate / 2) / kRate;
}

// Voices fed from outside the engine (a movie's sounds). Each call takes the
// engine's API lock, then its mixer lock.
// Adds `v` to the mixer, starting the engine; false when none can run.
bool AttachVoice(const std::shared_ptr<Voice>& v);
// Takes `v` out of the mixer; nothing when it is not there.
void DetachVoice(const Voice* v);
// Runs `fn` on `v` (settled) with the mixer lock held when `v` is in the
// running engine's mixer; false, without running it, otherwise.
bool WithAttachedVoice(const Voice* v, const std::function<void(Voice&)>& fn);

}  // namespace qv::media::internal
