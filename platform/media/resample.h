#pragma once
// The engine's PCM, and the resampler every decoder converts to it with.
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

namespace qvmedia {

// Interleaved 16-bit stereo at this rate.
constexpr int kEngineRate = 44100;

// A resampler from `in` in `format` at `rate` to the engine's PCM; mono
// plays at full level on both sides, not 3 dB down. Null when refused.
SwrContext* NewEngineResampler(const AVChannelLayout& in, AVSampleFormat format, int rate);

}  // namespace qvmedia
