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

// Streams no sound could be are refused on every path before any decoding:
// a wave whose format block says 1 sample per second once made 647 MB of
// PCM from 602 bytes.
TEST(MediaDecode, RatesAndChannelsOutsideTheBoundsAreRefusedEverywhere) {
  struct Case {
    int rate, channels, bits;
    std::size_t frames;
    bool playable;
  };
  const Case cases[] = {
      {1, 1, 8, 558, false},   // 602 bytes
      {1, 1, 8, 4096, false},  // 4,140 bytes
      {3, 1, 16, 400, false},
      // A second each, so that what plays is still playing when asked.
      {qv::media::kMinSourceRate - 1, 1, 16, qv::media::kMinSourceRate - 1, false},
      {qv::media::kMinSourceRate, 1, 16, qv::media::kMinSourceRate, true},
      {qv::media::kMaxSourceRate, 2, 16, qv::media::kMaxSourceRate, true},
      {qv::media::kMaxSourceRate + 1, 2, 16, qv::media::kMaxSourceRate + 1, false},
      {8000, qv::media::kMaxSourceChannels, 16, 8000, true},
      {8000, qv::media::kMaxSourceChannels + 1, 16, 8000, false},
  };
  qvtest::TempDir dir;
  const std::string other = ToneWave(2.0);
  constexpr unsigned kAsyncMemory = qv::SND_ASYNC | qv::SND_MEMORY | qv::SND_NODEFAULT;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bits << " bit");
    const std::vector<std::int16_t> samples(c.frames * c.channels, 1000);
    const std::string image = PcmWave(c.rate, c.channels, c.bits, samples);
    if (c.rate == 1) {
      EXPECT_EQ(image.size(), c.frames == 558 ? 602u : 4140u);
    }

    std::vector<std::int16_t> pcm;
    EXPECT_EQ(qv::media::DecodeMemory(image.data(), image.size(), &pcm), c.playable);
    if (c.playable) {
      const double want = static_cast<double>(c.frames) * qv::media::SampleRate() / c.rate;
      EXPECT_NEAR(static_cast<double>(pcm.size()) / 2, want, 4.0);
    } else {
      EXPECT_TRUE(pcm.empty());
    }

    ASSERT_TRUE(qv::sndPlaySoundA(other.data(), kAsyncMemory, other.size()));
    EXPECT_EQ(qv::sndPlaySoundA(image.data(), kAsyncMemory, image.size()), c.playable);
    EXPECT_EQ(qv::media::GetWaveStatus().playing, c.playable);
    EXPECT_LE(qv::media::FramesHeld(), qv::media::GetWaveStatus().totalFrames + 2 * 16384 + 2 * 44100)
        << "only the sound that plays and the one it cut off are held";

    const std::string path = dir.file("sound.wav");
    qvtest::WriteFile(path, image);
    const MciResult r = Mci("open " + Q(path));
    EXPECT_EQ(r.error, c.playable ? 0u : static_cast<std::uint32_t>(qv::media::kMciCannotOpen));
    Mci("close " + Q(path));
  }
  qv::sndPlaySoundA(nullptr, qv::SND_SYNC);
}

// A whole decode stops at its cap: a small image that would decode longer
// is refused, one just inside plays whole.
TEST(MediaDecode, WholeDecodesStopAtTheirCap) {
  constexpr unsigned kAsyncMemory = qv::SND_ASYNC | qv::SND_MEMORY | qv::SND_NODEFAULT;
  const std::uint64_t cap = static_cast<std::uint64_t>(qv::media::kMaxWholeSeconds) * qv::media::SampleRate();
  for (int seconds : {qv::media::kMaxWholeSeconds - 1, qv::media::kMaxWholeSeconds + 1}) {
    SCOPED_TRACE(seconds);
    const bool fits = seconds < qv::media::kMaxWholeSeconds;
    const int rate = qv::media::kMinSourceRate;
    const std::string image =
        PcmWave(rate, 1, 8, std::vector<std::int16_t>(static_cast<std::size_t>(rate) * seconds, 2000));
    std::vector<std::int16_t> pcm;
    EXPECT_EQ(qv::media::DecodeMemory(image.data(), image.size(), &pcm), fits);
    EXPECT_LE(pcm.size() / 2, cap);
    pcm = {};
    EXPECT_EQ(qv::sndPlaySoundA(image.data(), kAsyncMemory, image.size()), fits);
    EXPECT_LE(qv::media::FramesHeld(), 2 * cap);
    if (fits) {
      EXPECT_NEAR(static_cast<double>(qv::media::GetWaveStatus().totalFrames),
                  static_cast<double>(seconds) * qv::media::SampleRate(), 8.0);
    }
  }
  qv::sndPlaySoundA(nullptr, qv::SND_SYNC);
}
