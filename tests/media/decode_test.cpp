// Decoding to the engine's format: 16-bit stereo at its rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "qv/media.h"
#include "sound_images.h"
#include "testing.h"

using namespace mediatest;

namespace {

int Peak(const std::vector<std::int16_t>& pcm) {
  int peak = 0;
  for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// RMS of the difference to a 440 Hz sine of amplitude 8000 at the engine's
// rate, left channel, skipping the edges where the resampler settles.
double ErrorToSine(const std::vector<std::int16_t>& pcm) {
  const int rate = qv::media::SampleRate();
  const std::size_t frames = pcm.size() / 2;
  double sum = 0;
  std::size_t n = 0;
  for (std::size_t i = 200; i + 200 < frames; ++i) {
    double want = 8000.0 * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / rate);
    double d = pcm[i * 2] - want;
    sum += d * d;
    ++n;
  }
  return n ? std::sqrt(sum / n) : 1e9;
}

bool ChannelsEqual(const std::vector<std::int16_t>& pcm) {
  for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
    if (pcm[i] != pcm[i + 1]) return false;
  }
  return true;
}

}  // namespace

TEST(MediaDecode, PcmWavesOfEveryLayoutBecomeStereoAtTheEngineRate) {
  struct Case {
    int rate, channels, bits;
  };
  const Case cases[] = {{22050, 1, 16}, {22050, 1, 8}, {11025, 2, 16},
                        {48000, 2, 16}, {8000, 1, 8},  {44100, 1, 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit");
    std::string image = PcmWave(c.rate, c.channels, c.bits, Sine(c.rate, c.channels, 0.5));
    std::vector<std::int16_t> pcm;
    ASSERT_TRUE(qv::media::DecodeMemory(image.data(), image.size(), &pcm));
    const double frames = static_cast<double>(pcm.size()) / 2;
    EXPECT_NEAR(frames, 0.5 * qv::media::SampleRate(), 4.0);
    EXPECT_TRUE(ChannelsEqual(pcm));
    // 8-bit samples keep the top byte only.
    EXPECT_LT(ErrorToSine(pcm), c.bits == 8 ? 120.0 : 10.0);
  }
}

TEST(MediaDecode, WaveInTheEngineFormatPassesUnchanged) {
  // Different left and right channels catch swapped or merged channels.
  std::vector<std::int16_t> samples = Sine(44100, 2, 0.2);
  for (std::size_t i = 1; i < samples.size(); i += 2) samples[i] = static_cast<std::int16_t>(-samples[i] / 2);
  std::string image = PcmWave(44100, 2, 16, samples);
  std::vector<std::int16_t> pcm;
  ASSERT_TRUE(qv::media::DecodeMemory(image.data(), image.size(), &pcm));
  EXPECT_EQ(pcm, samples);
}

TEST(MediaDecode, MsAdpcmDecodesToItsLength) {
  struct Case {
    int rate, channels, blockAlign;
  };
  const Case cases[] = {{22050, 1, 512}, {11025, 2, 1024}, {44100, 2, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch");
    std::size_t encoded = 0;
    std::string image = AdpcmWave(c.rate, c.channels, c.blockAlign, Sine(c.rate, c.channels, 0.6), &encoded);
    ASSERT_GT(encoded, 0u);
    std::vector<std::int16_t> pcm;
    ASSERT_TRUE(qv::media::DecodeMemory(image.data(), image.size(), &pcm));
    const double want = static_cast<double>(encoded) * qv::media::SampleRate() / c.rate;
    EXPECT_NEAR(static_cast<double>(pcm.size()) / 2, want, 4.0);
    EXPECT_TRUE(ChannelsEqual(pcm));
    EXPECT_LT(ErrorToSine(pcm), 800.0);  // the coarse 4-bit code, yet the same tone
  }
}

TEST(MediaDecode, CompressedFixturesDecodeToTheirTone) {
  for (const char* name : {"tone.wma", "tone.mp3"}) {
    SCOPED_TRACE(name);
    std::vector<std::int16_t> fromFile, fromMemory;
    ASSERT_TRUE(qv::media::DecodeFile(FixturePath(name), &fromFile));
    const double seconds = static_cast<double>(fromFile.size()) / 2 / qv::media::SampleRate();
    EXPECT_GT(seconds, 0.95);
    EXPECT_LT(seconds, 1.1);
    EXPECT_GT(Peak(fromFile), 3000);
    std::string bytes = qvtest::ReadFile(FixturePath(name));
    ASSERT_TRUE(qv::media::DecodeMemory(bytes.data(), bytes.size(), &fromMemory));
    EXPECT_EQ(fromMemory, fromFile);
  }
}

TEST(MediaDecode, NonAudioIsRefused) {
  const std::string wave = ToneWave(0.1);
  const std::string junk[] = {
      "",
      RandomBytes(7, 1),
      RandomBytes(4096, 2),
      RandomBytes(100000, 3),
      "RIFF" + RandomBytes(400, 4),
      wave.substr(0, 20),
      wave.substr(0, 43),
      std::string(5000, '\0'),
      "ID3" + RandomBytes(3000, 5),
  };
  for (std::size_t i = 0; i < std::size(junk); ++i) {
    SCOPED_TRACE(i);
    std::vector<std::int16_t> pcm(10, 1);
    EXPECT_FALSE(qv::media::DecodeMemory(junk[i].data(), junk[i].size(), &pcm));
    EXPECT_TRUE(pcm.empty());
  }
  qvtest::TempDir dir;
  EXPECT_FALSE(qv::media::DecodeFile(dir.file("missing.wav"), nullptr));
  EXPECT_FALSE(qv::media::DecodeFile(dir.path(), nullptr));
  EXPECT_FALSE(qv::media::DecodeMemory(nullptr, 100, nullptr));
}
