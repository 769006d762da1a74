// The command-string interpreter: devices on files, modes, positions, errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QThread>
#include <cstring>
#include <filesystem>

#include "qv/media.h"
#include "sound_images.h"
#include "testing.h"

using namespace mediatest;
using namespace qv::media;

namespace {

class Commands : public ::testing::Test {
 protected:
  // Closes every device after each test, even one that failed midway, so no device or open file
  // carries into the next test.
  void TearDown() override { Mci("close all"); }

  // A PCM wave file of `seconds` in the scratch folder.
  std::string Wave(const std::string& name, double seconds) {
    std::string path = dir_.file(name);
    qvtest::WriteFile(path, ToneWave(seconds, 22050, 1));
    return path;
  }
  std::string Status(const std::string& dev, const std::string& item) {
    // A failing status is recorded with its device and item, and its empty reply is returned
    // anyway.
    MciResult r = Mci("status " + dev + " " + item);
    EXPECT_EQ(r.error, 0u) << dev << " " << item;
    return r.reply;
  }
  // std::stol throws on an empty reply, so a failed status makes the test fail with an exception
  // rather than read a position of 0.
  long Position(const std::string& dev) { return std::stol(Status(dev, "position")); }

  qvtest::TempDir dir_;
};

// Whether the process holds a descriptor open on `path`.
bool HeldOpen(const std::string& path) {
  std::error_code ec;
  // The error_code overloads make a missing /proc, or a descriptor closed mid-scan, yield false
  // instead of throwing. Each entry in /proc/self/fd is a link to the file it holds open.
  for (auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code ec2;
    if (std::filesystem::read_symlink(e.path(), ec2) == path) return true;
  }
  return false;
}

}  // namespace

TEST_F(Commands, OpenPlayStatusClose) {
  const std::string dev = Q(Wave("a.wav", 1.0));
  MciResult r = Mci("open " + dev + " type waveaudio");
  ASSERT_EQ(r.error, 0u);
  EXPECT_EQ(r.reply, "");
  EXPECT_EQ(Status(dev, "mode"), "stopped");
  EXPECT_EQ(Status(dev, "position"), "0");
  // Positions and lengths are in milliseconds by default: a 1-second wave reads 1000.
  EXPECT_EQ(Status(dev, "length"), "1000");
  EXPECT_EQ(Status(dev, "ready"), "true");

  ASSERT_EQ(Mci("play " + dev).error, 0u);
  EXPECT_EQ(Status(dev, "mode"), "playing");
  // After 150 ms the position must have moved but stayed short of the end.
  QThread::msleep(150);
  const long pos = Position(dev);
  EXPECT_GT(pos, 0);
  EXPECT_LT(pos, 1000);
  EXPECT_EQ(Status(dev, "mode"), "playing");

  EXPECT_EQ(Mci("close " + dev).error, 0u);
  EXPECT_EQ(Mci("status " + dev + " mode").error, kMciBadDevice);
}

TEST_F(Commands, VerbsAndKeywordsInAnyCase) {
  const std::string path = Wave("b.wav", 1.0);
  // Verbs and keywords match in any case, and so does the alias: "REC" and "rec" name the same
  // device.
  ASSERT_EQ(Mci("Open " + Q(path) + " Alias Rec").error, 0u);
  EXPECT_EQ(Mci("Play rec").error, 0u);
  EXPECT_EQ(Status("REC", "Mode"), "playing");
  EXPECT_EQ(Mci("pause Rec").error, 0u);
  EXPECT_EQ(Mci("Status rec MODE").reply, "paused");
  EXPECT_EQ(Mci("RESUME rec").error, 0u);
  EXPECT_EQ(Status(Q(path), "mode"), "playing");  // the path names it too
  EXPECT_EQ(Mci("Set rec Time Format MS").error, 0u);
  // With "wait" the stop completes before the call returns, so mode reads "stopped" at once.
  EXPECT_EQ(Mci("Stop REC Wait").error, 0u);
  EXPECT_EQ(Status("rec", "mode"), "stopped");
  EXPECT_EQ(Mci("Close Rec").error, 0u);
  EXPECT_EQ(Mci("status rec mode").error, kMciBadDevice);
}

TEST_F(Commands, QuotedPathWithSpacesAndNonAsciiNamesTheDevice) {
  // The second name is raw UTF-8 bytes with a space inside.
  for (const char* name : {"my recitation 1.wav", "\xe8\xaf\x97 \xe6\x9c\x97\xe8\xaf\xbb.wav"}) {
    SCOPED_TRACE(name);
    const std::string dev = Q(Wave(name, 0.5));
    ASSERT_EQ(Mci("open " + dev).error, 0u);
    EXPECT_EQ(Mci("play " + dev).error, 0u);
    EXPECT_EQ(Status(dev, "mode"), "playing");
    EXPECT_EQ(Mci("close " + dev).error, 0u);
  }
}

TEST_F(Commands, PauseHoldsThePositionAndPlayGoesOnFromIt) {
  const std::string dev = Q(Wave("c.wav", 3.0));
  ASSERT_EQ(Mci("open " + dev).error, 0u);
  ASSERT_EQ(Mci("play " + dev).error, 0u);
  QThread::msleep(300);
  ASSERT_EQ(Mci("pause " + dev).error, 0u);
  const long paused = Position(dev);
  // 300 ms of play with 150 ms slack, so a slow start does not fail the test.
  EXPECT_GT(paused, 150);
  QThread::msleep(200);
  EXPECT_EQ(Status(dev, "mode"), "paused");
  EXPECT_EQ(Position(dev), paused);

  ASSERT_EQ(Mci("play " + dev).error, 0u);
  EXPECT_EQ(Status(dev, "mode"), "playing");
  QThread::msleep(150);
  const long later = Position(dev);
  EXPECT_GT(later, paused);
  // Had play restarted from 0, later would be about 150, which is below paused (above 150). The
  // upper bound keeps it from jumping far ahead.
  EXPECT_LT(later, paused + 1000);

  // A play to a device that plays goes on from where it is.
  ASSERT_EQ(Mci("play " + dev).error, 0u);
  // A second play keeps the position instead of rewinding.
  EXPECT_GE(Position(dev), later);
  EXPECT_EQ(Mci("pause " + dev).error, 0u);
  EXPECT_EQ(Mci("resume " + dev).error, 0u);
  EXPECT_EQ(Status(dev, "mode"), "playing");
}

TEST_F(Commands, ShortFileIsStoppedAtItsEndAndNeverBefore) {
  const std::string dev = Q(Wave("short.wav", 0.3));
  ASSERT_EQ(Mci("open " + dev).error, 0u);
  const std::string length = Status(dev, "length");
  EXPECT_EQ(length, "300");
  QElapsedTimer timer;
  timer.start();
  ASSERT_EQ(Mci("play " + dev).error, 0u);
  std::string mode;
  while ((mode = Status(dev, "mode")) == "playing" && timer.elapsed() < 5000) QThread::msleep(1);
  EXPECT_EQ(mode, "stopped");
  // With 50 ms of slack the 300 ms file must not report "stopped" early, and it ends with the
  // position equal to the length.
  EXPECT_GE(timer.elapsed(), 250);
  EXPECT_EQ(Status(dev, "position"), length);

  // Nothing is left to play at the end.
  ASSERT_EQ(Mci("play " + dev).error, 0u);
  EXPECT_EQ(Status(dev, "mode"), "stopped");
  EXPECT_EQ(Status(dev, "position"), length);
}

TEST_F(Commands, SeekAndPlayARange) {
  const std::string dev = Q(Wave("d.wav", 1.0));
  ASSERT_EQ(Mci("open " + dev + " alias d").error, 0u);
  ASSERT_EQ(Mci("play d").error, 0u);
  // Seeking a playing device stops it at the new position.
  ASSERT_EQ(Mci("seek d to 500").error, 0u);
  EXPECT_EQ(Status("d", "mode"), "stopped");
  EXPECT_EQ(Status("d", "position"), "500");
  ASSERT_EQ(Mci("seek d to end").error, 0u);
  EXPECT_EQ(Status("d", "position"), "1000");
  ASSERT_EQ(Mci("seek d to start").error, 0u);
  EXPECT_EQ(Status("d", "position"), "0");
  // A target past the end is clamped to the length instead of failing.
  ASSERT_EQ(Mci("seek d to 5000").error, 0u);  // past the end: held at the end
  EXPECT_EQ(Status("d", "position"), "1000");

  QElapsedTimer timer;
  timer.start();
  // "wait" blocks for the 200 ms range from 200 to 400. The lower bound of 150 allows for timer
  // slack.
  ASSERT_EQ(Mci("play d from 200 to 400 wait").error, 0u);
  EXPECT_GE(timer.elapsed(), 150);
  EXPECT_EQ(Status("d", "mode"), "stopped");
  EXPECT_EQ(Status("d", "position"), "400");
}

TEST_F(Commands, FailedCommandsChangeNothingAndLeaveTheReplyEmpty) {
  const std::string path = Wave("e.wav", 2.0);
  const std::string other = Wave("f.wav", 0.5);
  const std::string junk = dir_.file("junk.wav");
  qvtest::WriteFile(junk, RandomBytes(5000, 7));
  ASSERT_EQ(Mci("open " + Q(path) + " alias dev").error, 0u);
  ASSERT_EQ(Mci("play dev from 300").error, 0u);
  ASSERT_EQ(Mci("pause dev").error, 0u);
  const long held = Position("dev");

  // Each case pairs a command with the error code it must return. Together they cover parse
  // errors, unknown devices, bad numbers, missing files and duplicate names. "alias DEV" clashes
  // with "dev" because aliases compare without case.
  struct Case {
    std::string command;
    std::uint32_t error;
  };
  const Case cases[] = {
      {"", kMciUnknownCommand},
      {"   ", kMciUnknownCommand},
      {"fly dev", kMciUnknownCommand},
      {"status", kMciBadParameter},
      {"status dev", kMciBadParameter},
      {"status dev colour", kMciBadParameter},
      {"status nosuch mode", kMciBadDevice},
      {"close \"\"", kMciBadDevice},
      {"close nosuch", kMciBadDevice},
      {"play dev from abc", kMciBadNumber},
      {"play dev from", kMciBadParameter},
      {"play dev from 10 loudly", kMciBadParameter},
      {"seek dev", kMciBadParameter},
      {"set dev time format frames", kMciBadParameter},
      {"seek dev to middle", kMciBadNumber},
      {"stop dev \"unclosed", kMciBadParameter},
      {"open " + Q(dir_.file("missing.wav")), kMciFileNotFound},
      {"open " + Q(dir_.file("no/such/folder.wav")), kMciFileNotFound},
      {"open " + Q(junk), kMciCannotOpen},
      {"open " + Q(dir_.path()), kMciCannotOpen},
      {"open " + Q(path), kMciAlreadyOpen},
      {"open " + Q(other) + " alias DEV", kMciAlreadyOpen},
      {"open " + Q(other) + " alias", kMciBadParameter},
      {"open \"\"", kMciBadDevice},
  };
  // Every failure also leaves the reply empty.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    MciResult r = Mci(c.command);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.reply, "");
  }
  // A null command is treated as an unknown command.
  EXPECT_EQ(qv::mciSendStringA(nullptr, nullptr, 0, nullptr), kMciUnknownCommand);
  // The paused device keeps both its mode and its position through every failed command.
  EXPECT_EQ(Status("dev", "mode"), "paused");
  EXPECT_EQ(Position("dev"), held);
  // The failed opens left no device behind.
  EXPECT_EQ(Mci("status " + Q(other) + " mode").error, kMciBadDevice);
  EXPECT_EQ(Mci("status " + Q(junk) + " mode").error, kMciBadDevice);
}

TEST_F(Commands, ReplyIsCutToTheBuffer) {
  const std::string dev = Q(Wave("g.wav", 0.5));
  ASSERT_EQ(Mci("open " + dev).error, 0u);
  const std::string status = "status " + dev + " mode";
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // With a 4-byte buffer, "stopped" is cut to "sto" plus its terminator.
  EXPECT_EQ(qv::mciSendStringA(status.c_str(), buf, 4, nullptr), 0u);
  EXPECT_STREQ(buf, "sto");
  // Size 1 leaves room for the terminator only, giving an empty string.
  EXPECT_EQ(qv::mciSendStringA(status.c_str(), buf, 1, nullptr), 0u);
  EXPECT_STREQ(buf, "");
  std::memset(buf, 'x', sizeof buf);
  // Size 0 leaves the buffer untouched, and with a null buffer the command still succeeds.
  EXPECT_EQ(qv::mciSendStringA(status.c_str(), buf, 0, nullptr), 0u);
  EXPECT_EQ(buf[0], 'x');
  EXPECT_EQ(qv::mciSendStringA(status.c_str(), nullptr, 0, nullptr), 0u);
}

// The engine's stamp of a device's start, by which the benchmarks time a
// recitation: none before anything went out, the moment of its first
// samples after the play command, and a new one for a device opened again.
TEST_F(Commands, FirstSamplesOutStampsEachDevicesStart) {
  using std::chrono::steady_clock;
  const std::string path = Wave("s.wav", 1.0);
  // An unknown device has no stamp, and neither has an opened device that has not played.
  EXPECT_FALSE(FirstSamplesOut(path)) << "no such device";
  ASSERT_EQ(Mci("open " + Q(path)).error, 0u);
  QThread::msleep(50);
  EXPECT_FALSE(FirstSamplesOut(path)) << "stopped: nothing went out";
  const auto played = steady_clock::now();
  ASSERT_EQ(Mci("play " + Q(path)).error, 0u);
  ASSERT_TRUE(qvtest::PumpUntil([&] { return FirstSamplesOut(path).has_value(); }, 5000));
  const auto first = *FirstSamplesOut(path);
  EXPECT_GE(first, played);
  EXPECT_LE(first, steady_clock::now());
  QThread::msleep(30);
  // Later reads keep the first stamp instead of moving forward with playback.
  EXPECT_EQ(*FirstSamplesOut(path), first) << "the first samples' moment, not the latest";
  ASSERT_EQ(Mci("close " + Q(path)).error, 0u);
  // Closing drops the stamp. Reopening the same file under an alias gives a stamp later than the
  // first.
  EXPECT_FALSE(FirstSamplesOut(path));
  ASSERT_EQ(Mci("open " + Q(path) + " alias again").error, 0u);
  ASSERT_EQ(Mci("play again").error, 0u);
  ASSERT_TRUE(qvtest::PumpUntil([] { return FirstSamplesOut("again").has_value(); }, 5000));
  EXPECT_GT(*FirstSamplesOut("again"), first);
}

TEST_F(Commands, CloseReleasesTheFile) {
  const std::string path = Wave("h.wav", 2.0);
  ASSERT_EQ(Mci("open " + Q(path)).error, 0u);
  ASSERT_EQ(Mci("play " + Q(path)).error, 0u);
  QThread::msleep(30);
  ASSERT_EQ(Mci("close " + Q(path)).error, 0u);
  // No descriptor on the file remains once close returns, even from a device closed mid-play.
  EXPECT_FALSE(HeldOpen(path));
  ASSERT_EQ(::unlink(path.c_str()), 0);
  Wave("h.wav", 0.5);
  ASSERT_EQ(Mci("open " + Q(path)).error, 0u);
  // The rewritten 0.5-second file reads 500, so the reopened device reads the new file and keeps
  // nothing from the old device.
  EXPECT_EQ(Status(Q(path), "length"), "500");
  ASSERT_EQ(Mci("close " + Q(path)).error, 0u);
  EXPECT_FALSE(HeldOpen(path));
}

TEST_F(Commands, CloseAllClosesEveryDevice) {
  const std::string a = Q(Wave("i.wav", 1.0)), b = Q(Wave("j.wav", 1.0));
  ASSERT_EQ(Mci("open " + a).error, 0u);
  ASSERT_EQ(Mci("open " + b + " alias second").error, 0u);
  ASSERT_EQ(Mci("play second").error, 0u);
  ASSERT_EQ(Mci("close all").error, 0u);
  // "close all" removes each device, whether it is named by path or by alias.
  EXPECT_EQ(Mci("status " + a + " mode").error, kMciBadDevice);
  EXPECT_EQ(Mci("status second mode").error, kMciBadDevice);
  EXPECT_EQ(Mci("status " + b + " mode").error, kMciBadDevice);
  // A second "close all" with nothing open still succeeds.
  EXPECT_EQ(Mci("close all").error, 0u);
  // The names are free again.
  EXPECT_EQ(Mci("open " + a + " alias second").error, 0u);
}

TEST_F(Commands, CompressedFilesPlay) {
  for (const char* name : {"tone.wma", "tone.mp3"}) {
    SCOPED_TRACE(name);
    const std::string dev = Q(FixturePath(name));
    ASSERT_EQ(Mci("open " + dev).error, 0u);
    // What the container announces, or once decoded what it holds.
    const long length = std::stol(Status(dev, "length"));
    EXPECT_GE(length, 950);
    EXPECT_LE(length, 1100);
    ASSERT_EQ(Mci("play " + dev).error, 0u);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return Position(dev) > 0; }, 2000));
    EXPECT_EQ(Status(dev, "mode"), "playing");
    EXPECT_EQ(Mci("close " + dev).error, 0u);
  }
}

TEST_F(Commands, DamagedWmaFailsToOpenOrPlaysLess) {
  const std::string good = qvtest::ReadFile(FixturePath("tone.wma"));
  ASSERT_FALSE(good.empty());
  std::vector<std::int16_t> pcm;
  ASSERT_TRUE(DecodeFile(FixturePath("tone.wma"), &pcm));
  // Frames of the intact file are its decoded samples divided by 2; damaged files are measured
  // against this count.
  const std::size_t goodFrames = pcm.size() / 2;

  std::vector<std::string> variants;
  for (std::size_t keep : {0, 10, 30, 100, 500, 1200, 2000, 3500, 5000, 6000})
    variants.push_back(good.substr(0, std::min(keep, good.size() - 1)));
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::string v = good;
    const std::string noise = RandomBytes(6, seed);
    // Early seeds hit the header, later ones anywhere.
    const std::size_t span = seed <= 12 ? std::min<std::size_t>(600, v.size()) : v.size();
    for (int k = 0; k < 3; ++k) {
      // The first three noise bytes pick the positions. With seed 1 and a noise byte of 0 this
      // gives (0*131 + 977) % 600 = 377.
      std::size_t at = (static_cast<unsigned char>(noise[k]) * 131u + seed * 977u) % span;
      // The last three noise bytes are the masks. "| 1" makes each mask nonzero, so the XOR
      // changes a picked byte, unless a later pick lands on the same byte.
      v[at] = static_cast<char>(v[at] ^ (noise[k + 3] | 1));
    }
    variants.push_back(v);
  }

  int opened = 0;
  for (std::size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string path = dir_.file("damaged" + std::to_string(i) + ".wma");
    qvtest::WriteFile(path, variants[i]);
    if (DecodeFile(path, &pcm)) {
      // A damaged file may decode to fewer frames, and to at most 4096 more than the intact one.
      EXPECT_LE(pcm.size() / 2, goodFrames + 4096);
    }
    MciResult r = Mci("open " + Q(path));
    if (r.error != 0) {
      // The only failure allowed on open is kMciCannotOpen; a file that fails is not played.
      EXPECT_EQ(r.error, kMciCannotOpen);
      continue;
    }
    ++opened;
    ASSERT_EQ(Mci("play " + Q(path)).error, 0u);
    QThread::msleep(15);
    const std::string mode = Status(Q(path), "mode");
    // Damaged data may stop playback early, so "stopped" is accepted as well as "playing".
    EXPECT_TRUE(mode == "playing" || mode == "stopped") << mode;
    EXPECT_EQ(Mci("close " + Q(path)).error, 0u);
  }
  EXPECT_GT(opened, 0);  // a cut in the data still plays its first part
}

TEST_F(Commands, RandomBytesDoNotOpen) {
  for (const char* ext : {"wma", "mp3", "wav"}) {
    for (std::size_t size : {0, 1, 200, 70000}) {
      SCOPED_TRACE(testing::Message() << ext << " " << size);
      const std::string path = dir_.file("noise." + std::string(ext));
      // The seed depends on size, so each size gets different bytes. One path is rewritten for
      // each case, which works only because each open before it has failed.
      qvtest::WriteFile(path, RandomBytes(size, static_cast<unsigned>(size) + 3));
      EXPECT_EQ(Mci("open " + Q(path)).error, kMciCannotOpen);
    }
  }
}

// A long recitation streams: the device holds a few seconds of PCM however
// long the file is, answers position and length all along, seeks both ways
// and reads "stopped" only at the real end.
TEST_F(Commands, LongFileStreamsWithinItsBound) {
  const int rate = 8000;
  const std::uint64_t seconds = 600;  // 106 MB of PCM if decoded whole
  const std::string path = dir_.file("long.wav");
  // The file is 600 s of 8-bit mono at 8000 Hz.
  qvtest::WriteFile(path, PcmWave(rate, 1, 8, Sine(rate, 1, static_cast<double>(seconds))));
  const std::uint64_t bound =
      static_cast<std::uint64_t>(kStreamAheadMs + 3000) * static_cast<std::uint64_t>(SampleRate()) / 1000;
  const std::uint64_t before = FramesHeld();  // a wave sound of another test may be held
  std::uint64_t most = 0;
  auto watch = [&] {
    const std::uint64_t held = FramesHeld();
    // Peak frames held above the baseline, guarded so that a count below the baseline gives 0
    // instead of wrapping around.
    most = std::max(most, held > before ? held - before : 0);
    return most;
  };

  ASSERT_EQ(Mci("open " + Q(path) + " alias long").error, 0u);
  EXPECT_EQ(Status("long", "length"), std::to_string(seconds * 1000));
  ASSERT_EQ(Mci("play long").error, 0u);
  // Samples the frames held at every poll while playback reaches 300 ms.
  EXPECT_TRUE(qvtest::PumpUntil([&] { watch(); return Position("long") >= 300; }, 10000));
  // Given time, the decoder fills no more than its read-ahead.
  qvtest::PumpUntil([&] { return watch() > bound; }, 500);
  EXPECT_GT(most, 0u);
  EXPECT_LE(most, bound);
  EXPECT_EQ(Status("long", "mode"), "playing");

  // Far ahead: what lies between is decoded and dropped.
  ASSERT_EQ(Mci("seek long to " + std::to_string(seconds * 1000 - 300)).error, 0u);
  EXPECT_EQ(Status("long", "position"), std::to_string(seconds * 1000 - 300));
  ASSERT_EQ(Mci("play long").error, 0u);
  std::string mode;
  // The 30 s allowance covers decoding the skipped part, and the held frames are still sampled
  // throughout.
  EXPECT_TRUE(qvtest::PumpUntil([&] { watch(); return (mode = Status("long", "mode")) != "playing"; }, 30000));
  EXPECT_EQ(mode, "stopped");
  EXPECT_EQ(Status("long", "position"), std::to_string(seconds * 1000));
  EXPECT_LE(most, bound);

  // Back to what was freed long ago: decoded again from the top.
  ASSERT_EQ(Mci("play long from 1000").error, 0u);
  EXPECT_EQ(Status("long", "mode"), "playing");
  EXPECT_TRUE(qvtest::PumpUntil([&] { watch(); return Position("long") > 1100; }, 10000));
  const long pos = Position("long");
  // A position below 3000 shows playback resumed near 1000 and not from the end.
  EXPECT_LT(pos, 3000);
  EXPECT_EQ(Status("long", "mode"), "playing");
  EXPECT_EQ(Status("long", "length"), std::to_string(seconds * 1000));
  EXPECT_LE(most, bound);

  ASSERT_EQ(Mci("close long").error, 0u);
  // Closing the streaming device releases its file like any other.
  EXPECT_FALSE(HeldOpen(path));
}
