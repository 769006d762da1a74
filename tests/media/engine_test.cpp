// The engine as a whole: its output, sounds played together, shutdown.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include "qv/media.h"
#include "sound_images.h"
#include "testing.h"

using namespace mediatest;
using namespace qv::media;

namespace {

constexpr unsigned kAsyncMemory = qv::SND_ASYNC | qv::SND_MEMORY | qv::SND_NODEFAULT;

class Engine : public ::testing::Test {
 protected:
  void TearDown() override {
    SetOutput(Output::Auto);
    Shutdown();
  }
  qvtest::TempDir dir_;
};

}  // namespace

TEST_F(Engine, ClockOutputConsumesInRealTime) {
  const std::string image = ToneWave(1.0);
  ASSERT_TRUE(qv::sndPlaySoundA(image.data(), kAsyncMemory, image.size()));
  EXPECT_FALSE(UsingDevice());  // the tests run with QIRAVO_AUDIO=clock
  QElapsedTimer timer;
  timer.start();
  const std::uint64_t before = FramesDelivered();
  QThread::msleep(300);
  const std::uint64_t delivered = FramesDelivered() - before;
  const double seconds = static_cast<double>(timer.elapsed()) / 1000;
  EXPECT_GT(delivered, static_cast<std::uint64_t>(0.1 * SampleRate()));
  // Never ahead of the wall clock (the margin covers a late tick).
  EXPECT_LE(delivered, static_cast<std::uint64_t>((seconds + 0.25) * SampleRate()));
  const WaveStatus s = GetWaveStatus();
  EXPECT_GT(s.framesPlayed, 0u);
  EXPECT_LE(s.framesPlayed, FramesDelivered());
}

TEST_F(Engine, SoundsPlayTogether) {
  const std::string a = dir_.file("a.wav"), b = dir_.file("b.mp3");
  qvtest::WriteFile(a, ToneWave(2.0, 22050, 1));
  qvtest::WriteFile(b, qvtest::ReadFile(FixturePath("tone.mp3")));
  const std::string wave = ToneWave(2.0);
  ASSERT_EQ(Mci("open " + Q(a) + " alias a").error, 0u);
  ASSERT_EQ(Mci("open " + Q(b) + " alias b").error, 0u);
  ASSERT_EQ(Mci("play a").error, 0u);
  ASSERT_EQ(Mci("play b").error, 0u);
  ASSERT_TRUE(qv::sndPlaySoundA(wave.data(), kAsyncMemory, wave.size()));
  QThread::msleep(200);
  EXPECT_EQ(Mci("status a mode").reply, "playing");
  EXPECT_EQ(Mci("status b mode").reply, "playing");
  EXPECT_TRUE(GetWaveStatus().playing);
  EXPECT_GT(std::stol(Mci("status a position").reply), 100);
  EXPECT_GT(std::stol(Mci("status b position").reply), 100);
  EXPECT_GT(GetWaveStatus().framesPlayed, 0.1 * SampleRate());
}

TEST_F(Engine, ShutdownEndsEverythingAndTheEngineStartsAgain) {
  const std::string path = dir_.file("c.wav");
  qvtest::WriteFile(path, ToneWave(2.0, 22050, 1));
  const std::string wave = ToneWave(2.0);
  ASSERT_EQ(Mci("open " + Q(path)).error, 0u);
  ASSERT_EQ(Mci("play " + Q(path)).error, 0u);
  ASSERT_TRUE(qv::sndPlaySoundA(wave.data(), kAsyncMemory, wave.size()));

  Shutdown();
  Shutdown();
  EXPECT_EQ(FramesDelivered(), 0u);
  EXPECT_FALSE(GetWaveStatus().playing);
  EXPECT_EQ(Mci("status " + Q(path) + " mode").error, kMciBadDevice);

  ASSERT_EQ(Mci("open " + Q(path)).error, 0u);
  ASSERT_EQ(Mci("play " + Q(path)).error, 0u);
  EXPECT_TRUE(qvtest::PumpUntil([] { return FramesDelivered() > 0; }, 2000));
  EXPECT_EQ(Mci("status " + Q(path) + " mode").reply, "playing");
}

TEST_F(Engine, EitherOutputPlaysASoundToItsEnd) {
  // Without a sound device a device output falls back to the clock.
  for (Output out : {Output::Device, Output::Clock}) {
    SCOPED_TRACE(static_cast<int>(out));
    Shutdown();
    SetOutput(out);
    const std::string image = ToneWave(0.2);
    ASSERT_TRUE(qv::sndPlaySoundA(image.data(), kAsyncMemory, image.size()));
    if (out == Output::Clock) {
      EXPECT_FALSE(UsingDevice());
    }
    EXPECT_TRUE(qvtest::PumpUntil([] { return !GetWaveStatus().playing; }, 5000));
    const WaveStatus s = GetWaveStatus();
    EXPECT_EQ(s.framesPlayed, s.totalFrames);
  }
}
