// The wave-sound slot: one sound at a time, played from memory or a file.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "qv/media.h"
#include "sound_images.h"
#include "testing.h"

using namespace mediatest;
using qv::media::GetWaveStatus;

namespace {

constexpr unsigned kAsyncMemory = qv::SND_ASYNC | qv::SND_MEMORY | qv::SND_NODEFAULT;

bool Play(const std::string& image) { return qv::sndPlaySoundA(image.data(), kAsyncMemory, image.size()); }

bool WaitUntilQuiet(int timeoutMs) {
  return qvtest::PumpUntil([] { return !GetWaveStatus().playing; }, timeoutMs);
}

class WaveSound : public ::testing::Test {
 protected:
  void TearDown() override { qv::sndPlaySoundA(nullptr, qv::SND_SYNC); }
};

}  // namespace

TEST_F(WaveSound, PlaysForItsLengthThenStops) {
  const std::string image = ToneWave(0.3, 22050, 1);
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(Play(image));
  qv::media::WaveStatus s = GetWaveStatus();
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.sourceCrc, Crc32(image));
  EXPECT_NEAR(static_cast<double>(s.totalFrames), 0.3 * qv::media::SampleRate(), 2.0);

  ASSERT_TRUE(WaitUntilQuiet(5000));
  EXPECT_GE(timer.elapsed(), 250);  // played in real time, not dropped
  s = GetWaveStatus();
  EXPECT_EQ(s.framesPlayed, s.totalFrames);
  EXPECT_EQ(s.sourceCrc, Crc32(image));
}

TEST_F(WaveSound, NewSoundCutsTheOldOneOffAndNullStops) {
  const std::string first = ToneWave(3.0);
  const std::string second = AdpcmWave(22050, 1, 512, Sine(22050, 1, 2.0));
  ASSERT_TRUE(Play(first));
  QThread::msleep(50);
  ASSERT_TRUE(Play(second));
  qv::media::WaveStatus s = GetWaveStatus();
  EXPECT_TRUE(s.playing);
  EXPECT_EQ(s.sourceCrc, Crc32(second));
  EXPECT_LT(s.framesPlayed, s.totalFrames / 2);

  ASSERT_TRUE(qvtest::PumpUntil([] { return GetWaveStatus().framesPlayed > 0; }, 2000));
  EXPECT_TRUE(qv::sndPlaySoundA(nullptr, qv::SND_SYNC | qv::SND_NODEFAULT));
  s = GetWaveStatus();
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.sourceCrc, Crc32(second));
  const std::uint64_t at = s.framesPlayed;
  EXPECT_GT(at, 0u);
  EXPECT_LT(at, s.totalFrames);
  QThread::msleep(50);
  EXPECT_EQ(GetWaveStatus().framesPlayed, at);
}

TEST_F(WaveSound, UnplayableImageFailsAndStopsWhatPlayed) {
  const std::string good = ToneWave(2.0);
  const std::string adpcm = AdpcmWave(22050, 1, 512, Sine(22050, 1, 0.5));
  std::string badPredictor = adpcm;
  // Every block names predictor 0x7f, which does not exist.
  const std::size_t data = adpcm.find("data") + 8;
  for (std::size_t at = data; at < badPredictor.size(); at += 512) badPredictor[at] = 0x7f;
  std::string unknownFormat = ToneWave(0.2);
  unknownFormat[20] = 0x34;
  unknownFormat[21] = 0x12;

  const std::string bad[] = {
      RandomBytes(9, 10),
      RandomBytes(3000, 11),
      "RIFF" + RandomBytes(2000, 12),
      std::string("RIFF\x10\0\0\0WAVE", 12) + RandomBytes(500, 13),
      good.substr(0, 12),
      good.substr(0, 40),
      unknownFormat,
      badPredictor,
  };
  for (std::size_t i = 0; i < std::size(bad); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(Play(good));
    EXPECT_FALSE(Play(bad[i]));
    qv::media::WaveStatus s = GetWaveStatus();
    EXPECT_FALSE(s.playing);
    EXPECT_EQ(s.sourceCrc, Crc32(good));
  }
  ASSERT_TRUE(Play(good));
  EXPECT_FALSE(qv::sndPlaySoundA(good.data(), kAsyncMemory, 0));
  EXPECT_FALSE(GetWaveStatus().playing);
}

TEST_F(WaveSound, ImageCutShortPlaysWhatItHolds) {
  const std::string image = ToneWave(0.5, 22050, 1);
  const std::size_t data = image.find("data") + 8;
  std::uint64_t lastTotal = 0;
  for (std::size_t keep : {data + 200, data + 1001, data + 10000}) {
    SCOPED_TRACE(keep);
    const std::string cut = image.substr(0, keep);
    ASSERT_TRUE(Play(cut));
    qv::media::WaveStatus s = GetWaveStatus();
    EXPECT_EQ(s.sourceCrc, Crc32(cut));
    EXPECT_GT(s.totalFrames, lastTotal);
    EXPECT_LT(s.totalFrames, 0.5 * qv::media::SampleRate());
    lastTotal = s.totalFrames;
  }
}

TEST_F(WaveSound, RandomDamageNeverCrashes) {
  const std::string sources[] = {ToneWave(0.2, 11025, 1), AdpcmWave(22050, 2, 1024, Sine(22050, 2, 0.3))};
  unsigned seed = 100;
  for (const std::string& src : sources) {
    for (int round = 0; round < 40; ++round) {
      std::string damaged = src;
      const std::string noise = RandomBytes(8, ++seed);
      for (int k = 0; k < 8; ++k) {
        std::size_t at = static_cast<unsigned char>(noise[k]) * 997u % damaged.size();
        damaged[at] = static_cast<char>(damaged[at] ^ (1 + (noise[(k + 1) % 8] & 0x7f)));
      }
      if (round % 3 == 0) damaged.resize(damaged.size() * (round + 1) / 41);
      Play(damaged);  // either outcome; it must just not crash
    }
  }
}

TEST_F(WaveSound, SyncCallReturnsWhenTheSoundHasEnded) {
  const std::string image = ToneWave(0.15);
  ASSERT_TRUE(qv::sndPlaySoundA(image.data(), qv::SND_SYNC | qv::SND_MEMORY, image.size()));
  qv::media::WaveStatus s = GetWaveStatus();
  EXPECT_FALSE(s.playing);
  EXPECT_EQ(s.framesPlayed, s.totalFrames);
}

TEST_F(WaveSound, PlaysAWaveFileByPath) {
  qvtest::TempDir dir;
  const std::string image = AdpcmWave(11025, 1, 256, Sine(11025, 1, 1.0));
  qvtest::WriteFile(dir.file("chime.wav"), image);
  ASSERT_TRUE(qv::sndPlaySoundA(dir.file("chime.wav").c_str(), qv::SND_ASYNC | qv::SND_NODEFAULT));
  EXPECT_TRUE(GetWaveStatus().playing);
  EXPECT_EQ(GetWaveStatus().sourceCrc, Crc32(image));

  EXPECT_FALSE(qv::sndPlaySoundA(dir.file("none.wav").c_str(), qv::SND_ASYNC | qv::SND_NODEFAULT));
  EXPECT_FALSE(GetWaveStatus().playing);
}
