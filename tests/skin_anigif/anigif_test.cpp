// The animated picture control with a 3-frame GIF (red, green, blue; 30 ms
// each; the file itself says to play once).
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <set>

#include "qv/anigif.h"
#include "testing.h"

#if defined(__SANITIZE_ADDRESS__)
#define QV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_TEST_ASAN 1
#endif
#endif
#ifdef QV_TEST_ASAN
// From the AddressSanitizer runtime (gcc ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Bytes the heap holds now (what is freed does not count).
std::size_t LiveHeapBytes() {
#ifdef QV_TEST_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

void Put16(QByteArray* b, int v) {
  b->append(static_cast<char>(v & 0xff));
  b->append(static_cast<char>((v >> 8) & 0xff));
}

// A looping GIF of `frames` one-pixel frames, 20 ms each, on a canvas of
// `width` x `height`: 2,339 bytes for 100 frames.
QByteArray OnePixelFrames(int width, int height, int frames) {
  QByteArray g("GIF89a");
  Put16(&g, width);
  Put16(&g, height);
  g.append("\x80\x00\x00", 3);                      // two colours, no background
  g.append("\xff\x00\x00\x00\x00\xff", 6);            // red, blue
  g.append("\x21\xff\x0bNETSCAPE2.0\x03\x01\x00\x00\x00", 19);  // loop forever
  for (int i = 0; i < frames; ++i) {
    g.append("\x21\xf9\x04\x00\x02\x00\x00\x00", 8);  // 2/100 s
    g.append(',');
    Put16(&g, i * 7 % std::max(width, 1));
    Put16(&g, i * 3 % std::max(height, 1));
    Put16(&g, 1);
    Put16(&g, 1);
    g.append('\0');
    g.append("\x02\x02\x4c\x01\x00", 5);  // one blue pixel
  }
  g.append(';');
  return g;
}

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

// Frames are decoded when they are due, so a damaged frame is found while
// the picture plays: the frames before it keep playing, in a loop.
TEST(AniGif, AFrameThatCannotBeDecodedEndsTheAnimationBeforeIt) {
  QByteArray g = OnePixelFrames(16, 16, 2);
  g.chop(1);  // the trailer
  g.append("\x21\xf9\x04\x00\x02\x00\x00\x00,", 9);
  Put16(&g, 0);
  Put16(&g, 0);
  Put16(&g, 1);
  Put16(&g, 1);
  g.append('\0');
  g.append("\x02\x03\xff\xff\xff\x00;", 7);  // no LZW data a decoder takes

  qv::AniGif gif;
  ASSERT_TRUE(gif.LoadFromData(g));
  EXPECT_EQ(gif.CurrentFrame(), 0);
  gif.Play();
  int wraps = 0, last = 0;
  bool sawDamaged = false;
  qvtest::PumpUntil([&] {
    const int f = gif.CurrentFrame();
    sawDamaged = sawDamaged || f >= 2;
    if (f < last) ++wraps;
    last = f;
    return wraps >= 2;
  }, 5000);
  EXPECT_GE(wraps, 2);
  EXPECT_FALSE(sawDamaged);
  EXPECT_TRUE(gif.IsPlaying());
  EXPECT_EQ(gif.FrameCount(), 2);
  gif.SetFrame(2);  // no longer a frame
  EXPECT_LT(gif.CurrentFrame(), 2);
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

// Many tiny frames on a huge canvas once cost a full canvas per frame shown
// (1.57 GB after 100 frames of 2000 x 2000). Canvases far beyond the panel
// are refused; one at the bound plays in bounded memory.
TEST(AniGif, HugeCanvasesAreRefusedAndTheBoundPlaysInLittleMemory) {
  qv::AniGif gif;
  ASSERT_EQ(OnePixelFrames(2000, 2000, 100).size(), 2339);
  const QSize refused[] = {{2000, 2000},
                           {5000, 5000},
                           {qv::AniGif::kMaxCanvasWidth + 1, 10},
                           {10, qv::AniGif::kMaxCanvasHeight + 1},
                           {0, 10}};
  for (const QSize& s : refused) {
    SCOPED_TRACE(testing::Message() << s.width() << " x " << s.height());
    ASSERT_TRUE(gif.LoadFromFile(kFixture));
    gif.Play();
    EXPECT_FALSE(gif.LoadFromData(OnePixelFrames(s.width(), s.height(), 100)));
    EXPECT_TRUE(gif.pixmap().isNull());
    EXPECT_EQ(gif.FrameCount(), 0);
    EXPECT_FALSE(gif.IsPlaying());
  }

  // 24 frames of 7.7 MB each: 184 MB if every frame were kept.
  constexpr int kFrames = 24;
  constexpr std::size_t kBudget = 64u << 20;
  const std::size_t before = LiveHeapBytes();
  std::size_t most = 0;
  ASSERT_TRUE(gif.LoadFromData(
      OnePixelFrames(qv::AniGif::kMaxCanvasWidth, qv::AniGif::kMaxCanvasHeight, kFrames)));
  EXPECT_EQ(gif.FrameCount(), kFrames);
  EXPECT_EQ(gif.CurrentFrame(), 0);
  gif.Play();
  int last = 0;
  bool wrapped = false;
  qvtest::PumpUntil([&] {
    const std::size_t now = LiveHeapBytes();
    most = std::max(most, now > before ? now - before : 0);
    const int f = gif.CurrentFrame();
    wrapped = wrapped || f < last;
    last = f;
    return wrapped && f >= 2;
  }, 20000);
  EXPECT_TRUE(wrapped) << "played through every frame and on from the first";
  EXPECT_LT(most, kBudget);
  const QImage shown = gif.pixmap().toImage();
  EXPECT_EQ(shown.size(), QSize(qv::AniGif::kMaxCanvasWidth, qv::AniGif::kMaxCanvasHeight));

  // Still usable, and jumping back shows the first frame.
  gif.Stop();
  gif.SetFrame(0);
  EXPECT_EQ(gif.CurrentFrame(), 0);

  // Only so many frames play: no more than fill the decoding bound, and
  // never more than the frame bound.
  ASSERT_TRUE(gif.LoadFromData(
      OnePixelFrames(qv::AniGif::kMaxCanvasWidth, qv::AniGif::kMaxCanvasHeight, 100)));
  EXPECT_EQ(gif.FrameCount(), qv::AniGif::kMaxLoopPixels /
                                  (qv::AniGif::kMaxCanvasWidth * qv::AniGif::kMaxCanvasHeight));
  ASSERT_TRUE(gif.LoadFromData(OnePixelFrames(16, 16, qv::AniGif::kMaxFrames + 40)));
  EXPECT_EQ(gif.FrameCount(), qv::AniGif::kMaxFrames);
  ASSERT_TRUE(gif.LoadFromFile(kFixture));
  EXPECT_EQ(Shown(gif), kFrameColors[0]);
}

}  // namespace
