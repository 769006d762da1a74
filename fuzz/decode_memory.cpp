// Any sound image in memory decoded whole: the container probe, every
// codec the engine accepts, the resampler, and the cap on the result.
#include <vector>

#include "qv/media.h"
#include "support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::LoadMediaLibrary();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::int16_t> pcm;
  const bool ok = qv::media::DecodeMemory(data, size, &pcm);
  FUZZ_CHECK(ok == !pcm.empty());
  FUZZ_CHECK(pcm.size() % 2 == 0);
  FUZZ_CHECK(pcm.size() / 2 <=
             static_cast<std::size_t>(qv::media::kMaxWholeSeconds) * qv::media::SampleRate());
  return 0;
}
