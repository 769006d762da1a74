// The animated picture control with a 3-frame GIF (red, green, blue; 30 ms
// each; the file itself says to play once).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <set>

#include "qv/anigif.h"
#include "testing.h"

namespace {

const QString kFixture = QStringLiteral(QV_SKIN_ANIGIF_FIXTURES "/three.gif");
const QColor kFrameColors[] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255)};

QByteArray FixtureBytes() {
  QFile f(kFixture);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << kFixture.toStdString();
  return f.readAll();
}

// The colour the control shows.
QColor Shown(const qv::AniGif& gif) {
  QImage img = gif.pixmap().toImage();
  return img.isNull() ? QColor() : img.pixelColor(4, 4);
}

class AniGifTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(gif.LoadFromFile(kFixture)); }
  // Pumps until the control shows a frame other than `frame`.
  bool LeavesFrame(int frame) {
    return qvtest::PumpUntil([&] { return gif.CurrentFrame() != frame; }, 2000);
  }
  qv::AniGif gif;
};

TEST_F(AniGifTest, ShowsFirstFrameWithoutPlaying) {
  EXPECT_EQ(gif.FrameCount(), 3);
  EXPECT_EQ(gif.CurrentFrame(), 0);
  EXPECT_EQ(Shown(gif), kFrameColors[0]);
  EXPECT_FALSE(gif.IsPlaying());
  qvtest::Pump(150);
  EXPECT_EQ(gif.CurrentFrame(), 0);
}

TEST_F(AniGifTest, PlayLoopsWithoutEnd) {
  QBuffer file;
  file.setData(FixtureBytes());
  file.open(QIODevice::ReadOnly);
  ASSERT_EQ(QImageReader(&file, "gif").loopCount(), 0) << "fixture should say: play once";

  gif.Play();
  EXPECT_TRUE(gif.IsPlaying());
  // Passes the last frame twice; each frame shown is the one numbered.
  int wraps = 0;
  int last = gif.CurrentFrame();
  bool colorsMatch = true;
  qvtest::PumpUntil([&] {
    int f = gif.CurrentFrame();
    if (f >= 0 && f < 3 && Shown(gif) != kFrameColors[f]) colorsMatch = false;
    if (f < last) ++wraps;
    last = f;
    return wraps >= 2;
  }, 3000);
  EXPECT_GE(wraps, 2);
  EXPECT_TRUE(colorsMatch);
  EXPECT_TRUE(gif.IsPlaying());
}

TEST_F(AniGifTest, StopHoldsTheCurrentFrameAndPlayResumes) {
  gif.Play();
  ASSERT_TRUE(LeavesFrame(0));
  gif.Stop();
  EXPECT_FALSE(gif.IsPlaying());
  const int held = gif.CurrentFrame();
  qvtest::Pump(200);
  EXPECT_EQ(gif.CurrentFrame(), held);
  EXPECT_EQ(Shown(gif), kFrameColors[held]);

  gif.Play();
  ASSERT_TRUE(LeavesFrame(held));
  EXPECT_EQ(gif.CurrentFrame(), (held + 1) % 3) << "resumes after the held frame";
}

TEST_F(AniGifTest, SetFrameShowsThatFrame) {
  for (int n : {2, 0, 1, 0}) {
    gif.SetFrame(n);
    EXPECT_EQ(gif.CurrentFrame(), n);
    EXPECT_EQ(Shown(gif), kFrameColors[n]) << "frame " << n;
  }
  for (int n : {-1, 3, 100}) {  // not frames: nothing changes
    gif.SetFrame(n);
    EXPECT_EQ(gif.CurrentFrame(), 0);
    EXPECT_EQ(Shown(gif), kFrameColors[0]);
  }
  EXPECT_FALSE(gif.IsPlaying()) << "jumping does not start the animation";

  gif.Play();
  ASSERT_TRUE(LeavesFrame(0));
  gif.SetFrame(0);
  EXPECT_EQ(gif.CurrentFrame(), 0);
  EXPECT_EQ(Shown(gif), kFrameColors[0]);
  EXPECT_TRUE(gif.IsPlaying());
  EXPECT_TRUE(LeavesFrame(0)) << "keeps playing after the jump";
}

TEST_F(AniGifTest, BadDataShowsNothingAndCallsAreHarmless) {
  const QByteArray gifBytes = FixtureBytes();
  QImage png(4, 4, QImage::Format_RGB32);
  png.fill(Qt::red);
  QByteArray pngBytes;
  QBuffer pngBuf(&pngBytes);
  pngBuf.open(QIODevice::WriteOnly);
  png.save(&pngBuf, "PNG");

  const QByteArray cases[] = {
      {}, "GIF89a", gifBytes.left(13), QByteArray(500, '\xff'), "GIF89a" + QByteArray(200, 'x'),
      pngBytes};
  for (const QByteArray& bad : cases) {
    ASSERT_TRUE(gif.LoadFromData(gifBytes));
    gif.Play();
    EXPECT_FALSE(gif.LoadFromData(bad)) << bad.left(16).toHex().toStdString();
    EXPECT_TRUE(gif.pixmap().isNull());
    EXPECT_EQ(gif.FrameCount(), 0);
    gif.Play();
    gif.SetFrame(0);
    gif.Stop();
    EXPECT_FALSE(gif.IsPlaying());
    EXPECT_EQ(gif.CurrentFrame(), -1);
  }
  EXPECT_FALSE(gif.LoadFromFile(kFixture + ".missing"));
  qvtest::Pump(50);
}

TEST(AniGif, MouseGoesToWhatLiesUnder) {
  QWidget form;
  form.resize(200, 200);
  auto* under = new QWidget(&form);
  under->setGeometry(0, 0, 100, 100);
  auto* gif = new qv::AniGif(&form);
  gif->setGeometry(20, 20, 40, 40);
  ASSERT_TRUE(gif->LoadFromFile(kFixture));
  form.show();
  EXPECT_EQ(form.childAt(30, 30), under);
}

}  // namespace
