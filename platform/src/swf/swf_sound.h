#pragma once
// A movie's sounds in the media engine: decoding (MP3 through FFmpeg, PCM)
// to the engine's format in the media library, the stream sound fed to a
// voice a little ahead of what has played, and event sounds.
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "swf_movie.h"

struct QvMediaBackend;
struct QvSoundCodec;

namespace qv::media::internal {
struct Voice;
class PcmBuffer;
}  // namespace qv::media::internal

namespace qv::swf {

constexpr int kEngineRate = 44100;  // the engine's PCM: 16-bit stereo
// A block of the stream gives at most this much sound.
constexpr std::size_t kMaxBlockFrames = kEngineRate * 5;
// An event sound is decoded up to this length, its loops included.
constexpr std::size_t kMaxEventFrames = kEngineRate * 30;
// The stream is decoded this far ahead of what has played.
constexpr std::uint64_t kStreamAheadFrames = kEngineRate * 2;

// Whether sounds of this format are decoded (MP3 and PCM); others are silent.
bool CanDecode(const SoundFormat& format);

// Decodes one sound format to interleaved 16-bit stereo PCM at 44.1 kHz.
class SoundDecoder {
 public:
  explicit SoundDecoder(const SoundFormat& format);
  ~SoundDecoder();
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;
  // False for a format we cannot decode.
  bool ok() const;
  // Decodes `size` bytes, appending at most `maxFrames` frames to `out`.
  void Feed(const std::uint8_t* data, std::size_t size, std::vector<std::int16_t>* out,
            std::size_t maxFrames);
  // What the decoder still holds.
  void Flush(std::vector<std::int16_t>* out, std::size_t maxFrames);

 private:
  const QvMediaBackend* backend_ = nullptr;
  QvSoundCodec* codec_ = nullptr;  // the media library's; null when not decodable
};

// The stream sound from `frame` to the first frame without a block, at
// most `maxFrames` frames of it.
std::vector<std::int16_t> DecodeStream(const MovieData& m, int frame, std::size_t maxFrames);
// A DefineSound's PCM, played `loops` times, at most `maxFrames` frames.
std::vector<std::int16_t> DecodeSound(const MovieData& m, const Sound& s, int loops,
                                      std::size_t maxFrames);

// The stream sound from one frame on, played by an engine voice and fed by
// a thread of its own (a kept one) that keeps only a little decoded ahead.
class StreamVoice {
 public:
  StreamVoice(std::shared_ptr<const MovieData> movie, int frame);
  ~StreamVoice();  // stops the sound
  StreamVoice(const StreamVoice&) = delete;
  StreamVoice& operator=(const StreamVoice&) = delete;

  struct Progress {
    bool inEngine = false;   // the engine plays it
    std::uint64_t played = 0;  // frames the engine has played
    bool waiting = false;    // all that is decoded has played: the decoder is behind
    bool ended = false;      // all of it has played
  };
  Progress Poll() const;

 private:
  void Run();

  std::shared_ptr<const MovieData> movie_;
  int frame_;
  std::shared_ptr<media::internal::Voice> voice_;
  std::mutex mu_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::future<void> fed_;  // ready once Run has returned
};

// Sounds started by the timelines, each on a voice of its own.
class EventSounds {
 public:
  explicit EventSounds(std::shared_ptr<const MovieData> movie);
  ~EventSounds();  // stops them all
  void Start(const SoundStart& s);
  // Lets go of the voices that have ended.
  void Tidy();
  std::size_t Active() const { return playing_.size(); }

 private:
  std::shared_ptr<const MovieData> movie_;
  std::unordered_map<std::uint16_t, std::shared_ptr<media::internal::PcmBuffer>> decoded_;
  std::size_t decodedFrames_ = 0;
  std::vector<std::pair<std::uint16_t, std::shared_ptr<media::internal::Voice>>> playing_;
};

}  // namespace qv::swf
