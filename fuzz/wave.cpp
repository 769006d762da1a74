// A wave image played from memory, as the menu's focus sounds are: the
// wave-only decoder, the cap on what it holds, the mixer and a stop.
#include "qv/media.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qputenv("QIRAVO_AUDIO", "clock");
  qv::media::SetOutput(qv::media::Output::Clock);
  fuzz::LoadMediaLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint64_t cap =
      static_cast<std::uint64_t>(qv::media::kMaxWholeSeconds) * qv::media::SampleRate();
  const bool played = qv::sndPlaySoundA(data, qv::SND_ASYNC | qv::SND_MEMORY | qv::SND_NODEFAULT, size);
  const qv::media::WaveStatus s = qv::media::GetWaveStatus();
  if (played) {
    FUZZ_CHECK(s.totalFrames > 0 && s.totalFrames <= cap);
    FUZZ_CHECK(s.framesPlayed <= s.totalFrames);
  } else {
    FUZZ_CHECK(!s.playing);
  }
  FUZZ_CHECK(qv::media::FramesHeld() <= 2 * cap + 65536);
  qv::sndPlaySoundA(nullptr, qv::SND_SYNC);
  FUZZ_CHECK(!qv::media::GetWaveStatus().playing);
  return 0;
}
