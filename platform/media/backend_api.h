#pragma once
// What the media library offers the platform library, which loads it with
// dlopen when the media engine first needs it (or ahead of that, on a
// thread of its own): FFmpeg's decoders and Qt Multimedia's sound device,
// whose libraries a process that shows windows before it makes a sound
// need not wait for. Plain functions over opaque objects, so that nothing
// of those libraries is seen before they are loaded.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Raised whenever the table below changes.
constexpr int kMediaBackendAbi = 1;

struct QvDecoder;      // a container's audio stream being decoded
struct QvSoundCodec;   // a movie's sound format being decoded
struct QvSoundDevice;  // a sound device playing what the mixer gives

// Fills `out` with `frames` interleaved stereo frames.
using QvMixFunction = void (*)(void* context, std::int16_t* out, std::size_t frames);

struct QvMediaBackend {
  int abi;

  // Containers (wave, ASF, MP3 and the like) decoded to the engine's PCM:
  // interleaved 16-bit stereo at 44.1 kHz. See Decoder in media_internal.h.
  enum OpenStatus { kOpened = 0, kNotFound = 1, kUnplayable = 2 };
  QvDecoder* (*openFile)(const std::string& path, int* status);
  // `waveOnly` accepts RIFF WAVE images only.
  QvDecoder* (*openMemory)(std::shared_ptr<const std::string> bytes, bool waveOnly);
  // The same file or bytes from their start; null when that fails.
  QvDecoder* (*reopen)(const QvDecoder* d);
  // Appends the next decoded frames; false once the stream has ended.
  bool (*next)(QvDecoder* d, std::vector<std::int16_t>* pcm);
  // The length the container announces, in frames; -1 when unknown.
  std::int64_t (*declaredFrames)(const QvDecoder* d);
  void (*closeDecoder)(QvDecoder* d);

  // A movie's sound blocks to the engine's PCM: codec 0 or 3 (PCM), 2 (MP3).
  // Null for a format it cannot decode.
  QvSoundCodec* (*openSound)(int codec, int rate, bool is16, bool stereo);
  // Decodes `size` bytes, appending at most `maxFrames` frames in all to `out`.
  void (*feedSound)(QvSoundCodec* c, const std::uint8_t* data, std::size_t size,
                    std::vector<std::int16_t>* out, std::size_t maxFrames);
  // What the codec still holds.
  void (*flushSound)(QvSoundCodec* c, std::vector<std::int16_t>* out, std::size_t maxFrames);
  void (*closeSound)(QvSoundCodec* c);

  // Whether the system reports a default sound output.
  bool (*hasDefaultDevice)();
  // The default output playing `mix` from a thread of its own; null when it
  // cannot be opened. Needs a QCoreApplication.
  QvSoundDevice* (*openDevice)(QvMixFunction mix, void* context);
  void (*closeDevice)(QvSoundDevice* d);
};

// The library's one entry point.
extern "C" {
using QvMediaBackendEntry = const QvMediaBackend* (*)();
}
#define QV_MEDIA_BACKEND_ENTRY "qvmedia_backend"
