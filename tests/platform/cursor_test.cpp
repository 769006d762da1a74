// Cursor files read by us.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "qv/cursor.h"
#include "testing.h"

namespace {

void Put16(QByteArray& b, std::uint16_t v) {
  b.append(static_cast<char>(v & 0xFF));
  b.append(static_cast<char>(v >> 8));
}
void Put32(QByteArray& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A 32 x 32 monochrome cursor: a black square (rows 0-7, columns 0-7) on a
// transparent ground, hot spot (6, 2).
QByteArray MonoCursor() {
  QByteArray dib;
  Put32(dib, 40);
  Put32(dib, 32);
  Put32(dib, 64);
  Put16(dib, 1);
  Put16(dib, 1);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  Put32(dib, 0x00000000);  // palette: black
  Put32(dib, 0x00FFFFFF);  // white
  QByteArray xorMask(32 * 4, '\0');
  QByteArray andMask;
  for (int row = 31; row >= 0; --row) {  // bottom-up
    std::uint32_t bits = row < 8 ? 0xFFFFFF00u : 0xFFFFFFFFu;  // first byte 0x00: opaque
    for (int i = 0; i < 4; ++i) andMask.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
  }
  dib += xorMask + andMask;
  QByteArray file;
  Put16(file, 0);
  Put16(file, 2);
  Put16(file, 1);
  file.append(static_cast<char>(32));
  file.append(static_cast<char>(32));
  file.append('\0');
  file.append('\0');
  Put16(file, 6);
  Put16(file, 2);
  Put32(file, static_cast<std::uint32_t>(dib.size()));
  Put32(file, 22);
  return file + dib;
}

TEST(CursorFile, ReadsAMonochromeCursorWithItsHotSpot) {
  auto c = qv::ParseCursorFile(MonoCursor());
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->image.size(), QSize(32, 32));
  EXPECT_EQ(c->hotspot, QPoint(6, 2));
  EXPECT_EQ(qAlpha(c->image.pixel(0, 0)), 255);
  EXPECT_EQ(c->image.pixel(0, 0) & 0xFFFFFF, 0u);
  EXPECT_EQ(qAlpha(c->image.pixel(20, 20)), 0);
}

TEST(CursorFile, DamagedFilesGiveNothingAndNeverCrash) {
  const QByteArray good = MonoCursor();
  for (int len = 0; len < good.size(); len += 7) {
    auto c = qv::ParseCursorFile(good.left(len));
    if (len < 22 + 40 + 8 + 128) {
      EXPECT_FALSE(c.has_value()) << len;
    }
  }
  for (int pos = 0; pos < 62; ++pos) {
    QByteArray bad = good;
    bad[pos] = static_cast<char>(bad[pos] ^ 0xA5);
    (void)qv::ParseCursorFile(bad);  // must not crash
  }
  EXPECT_EQ(qv::CursorFromBytes(QByteArray("junk")).shape(), Qt::ArrowCursor);
}

// ---- animated cursor files ----

// A cursor file of one w x h image in 32-bit colour, filled with `argb`.
QByteArray ColourCursor(QRgb argb, QPoint hot, int w = 8, int h = 8) {
  QByteArray dib;
  Put32(dib, 40);
  Put32(dib, static_cast<std::uint32_t>(w));
  Put32(dib, static_cast<std::uint32_t>(h * 2));
  Put16(dib, 1);
  Put16(dib, 32);
  for (int i = 0; i < 6; ++i) Put32(dib, 0);
  for (int i = 0; i < w * h; ++i) Put32(dib, argb);
  dib += QByteArray(((w + 31) / 32) * 4 * h, '\0');
  QByteArray file;
  Put16(file, 0);
  Put16(file, 2);
  Put16(file, 1);
  file.append(static_cast<char>(w));
  file.append(static_cast<char>(h));
  file.append('\0');
  file.append('\0');
  Put16(file, static_cast<std::uint16_t>(hot.x()));
  Put16(file, static_cast<std::uint16_t>(hot.y()));
  Put32(file, static_cast<std::uint32_t>(dib.size()));
  Put32(file, 22);
  return file + dib;
}

QByteArray Chunk(const char* tag, const QByteArray& body) {
  QByteArray c(tag, 4);
  Put32(c, static_cast<std::uint32_t>(body.size()));
  c += body;
  if (body.size() % 2) c.append('\0');
  return c;
}

QByteArray Words(std::initializer_list<std::uint32_t> words) {
  QByteArray b;
  for (std::uint32_t w : words) Put32(b, w);
  return b;
}

QByteArray Header(std::uint32_t frames, std::uint32_t steps, std::uint32_t rate, std::uint32_t flags) {
  return Chunk("anih", Words({36, frames, steps, 0, 0, 0, 0, rate, flags}));
}

QByteArray Frames(const std::vector<QByteArray>& icons) {
  QByteArray body("fram");
  for (const QByteArray& i : icons) body += Chunk("icon", i);
  return Chunk("LIST", body);
}

QByteArray Riff(const QByteArray& chunks) {
  QByteArray f("RIFF");
  Put32(f, static_cast<std::uint32_t>(chunks.size() + 4));
  return f + "ACON" + chunks;
}

const QRgb kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kGreen = 0xFF00FF00u;

// Two frames shown in three steps: red, blue, red, for 2, 3 and 4 jiffies.
QByteArray TwoFrameCursor() {
  return Riff(Chunk("LIST", QByteArray("INFOINAM") + QByteArray("\x05\0\0\0stars\0", 10)) + Header(2, 3, 9, 3) +
              Chunk("rate", Words({2, 3, 4})) + Chunk("seq ", Words({0, 1, 0})) +
              Frames({ColourCursor(kRed, {3, 4}), ColourCursor(kBlue, {1, 2})}));
}

TEST(AniCursor, ReadsFramesStepsRatesAndHotSpots) {
  auto c = qv::ParseAniCursor(TwoFrameCursor());
  ASSERT_TRUE(c.has_value());
  ASSERT_EQ(c->frames.size(), 2u);
  EXPECT_EQ(c->frames[0].image.pixel(0, 0), kRed);
  EXPECT_EQ(c->frames[1].image.pixel(7, 7), kBlue);
  EXPECT_EQ(c->frames[0].hotspot, QPoint(3, 4));
  EXPECT_EQ(c->frames[1].hotspot, QPoint(1, 2));
  ASSERT_EQ(c->steps.size(), 3u);
  EXPECT_EQ(c->steps[0].frame, 0);
  EXPECT_EQ(c->steps[1].frame, 1);
  EXPECT_EQ(c->steps[2].frame, 0);
  EXPECT_EQ(c->steps[0].jiffies, 2);
  EXPECT_EQ(c->steps[2].jiffies, 4);

  // Without "seq " and "rate": every frame once, at the header's rate; an
  // odd-sized chunk of no interest is skipped with its pad byte; bytes after
  // the RIFF chunk (an older, longer file written over) are ignored.
  const QByteArray plain = Riff(Header(3, 3, 7, 1) + Chunk("junk", QByteArray("abc")) +
                                Frames({ColourCursor(kRed, {}), ColourCursor(kGreen, {}), ColourCursor(kBlue, {})}));
  auto p = qv::ParseAniCursor(plain + QByteArray(5000, 'x'));
  ASSERT_TRUE(p.has_value());
  ASSERT_EQ(p->steps.size(), 3u);
  EXPECT_EQ(p->steps[2].frame, 2);
  EXPECT_EQ(p->steps[1].jiffies, 7);
  EXPECT_EQ(p->frames[1].image.pixel(2, 2), kGreen);
}

TEST(AniCursor, DamagedFilesGiveNoCursorAndNeverCrash) {
  const QByteArray red = ColourCursor(kRed, {});
  const QByteArray frames2 = Frames({red, ColourCursor(kBlue, {})});
  QByteArray hugeDib = ColourCursor(kRed, {});
  hugeDib[22 + 4] = static_cast<char>(0xE8);  // width 1000
  hugeDib[22 + 5] = static_cast<char>(0x03);
  // A PNG frame whose header claims 100000 x 100000 pixels.
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png += QByteArray("\0\0\0\x0dIHDR", 8);
  png += QByteArray("\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0", 13);
  png += QByteArray(4, '\0');
  QByteArray pngCursor;
  Put16(pngCursor, 0);
  Put16(pngCursor, 2);
  Put16(pngCursor, 1);
  pngCursor += QByteArray(4, '\0');
  Put16(pngCursor, 0);
  Put16(pngCursor, 0);
  Put32(pngCursor, static_cast<std::uint32_t>(png.size()));
  Put32(pngCursor, 22);
  pngCursor += png;

  QByteArray lyingRiff = TwoFrameCursor();
  lyingRiff[4] = static_cast<char>(lyingRiff[4] + 40);  // RIFF size past the end
  QByteArray lyingList = TwoFrameCursor();
  const qsizetype list = lyingList.lastIndexOf("LIST");
  lyingList[list + 4] = static_cast<char>(0x7F);        // list size past the end
  lyingList[list + 7] = static_cast<char>(0x7F);

  struct Case {
    const char* what;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"empty", QByteArray()},
      {"not a cursor", QByteArray("RIFF\x04\0\0\0WAVE", 12)},
      {"no header", Riff(frames2)},
      {"short header", Riff(Chunk("anih", Words({36, 2, 2})) + frames2)},
      {"header size below 36", Riff(Chunk("anih", Words({20, 2, 2, 0, 0, 0, 0, 9, 1})) + frames2)},
      {"no frames", Riff(Header(1, 1, 9, 1))},
      {"empty frame list", Riff(Header(1, 1, 9, 1) + Frames({}))},
      {"zero frames", Riff(Header(0, 1, 9, 1) + frames2)},
      {"more frames than icons", Riff(Header(3, 3, 9, 1) + frames2)},
      {"frame count past the limit", Riff(Header(100000, 1, 9, 1) + frames2)},
      {"zero steps", Riff(Header(2, 0, 9, 1) + frames2)},
      {"step count past the limit", Riff(Header(2, 0x7FFFFFFF, 9, 3) + Chunk("seq ", Words({0, 1})) + frames2)},
      {"more steps than frames without seq", Riff(Header(2, 3, 9, 1) + frames2)},
      {"seq flag without seq", Riff(Header(2, 2, 9, 3) + frames2)},
      {"seq shorter than the steps", Riff(Header(2, 3, 9, 3) + Chunk("seq ", Words({0, 1})) + frames2)},
      {"seq names a missing frame", Riff(Header(2, 2, 9, 3) + Chunk("seq ", Words({0, 7})) + frames2)},
      {"rate shorter than the steps", Riff(Header(2, 2, 9, 1) + Chunk("rate", Words({4})) + frames2)},
      {"frames are no icons", Riff(Header(2, 2, 9, 0) + frames2)},
      {"damaged frame", Riff(Header(2, 2, 9, 1) + Frames({red, QByteArray("junkjunkjunk")}))},
      {"huge bitmap frame", Riff(Header(1, 1, 9, 1) + Frames({hugeDib}))},
      {"huge PNG frame", Riff(Header(1, 1, 9, 1) + Frames({pngCursor}))},
      {"RIFF size past the end", lyingRiff},
      {"list size past the end", lyingList},
  };
  for (const Case& c : cases) EXPECT_FALSE(qv::ParseAniCursor(c.bytes).has_value()) << c.what;

  // Cut anywhere, or with any byte changed: no crash, and a cut file is no
  // cursor.
  const QByteArray good = TwoFrameCursor();
  for (qsizetype len = 0; len < good.size(); ++len)
    EXPECT_FALSE(qv::ParseAniCursor(good.left(len)).has_value()) << len;
  for (qsizetype pos = 0; pos < good.size(); ++pos) {
    for (unsigned char x : {0x01, 0x80, 0xFF}) {
      QByteArray bad = good;
      bad[pos] = static_cast<char>(bad[pos] ^ x);
      (void)qv::ParseAniCursor(bad);
    }
  }
}

// ---- cursor handles and the normal arrow of the program's windows ----

class SystemArrow : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qv::SystemCursorOnX11());
    // Whatever an earlier test left: the platform's own arrow again.
    const qv::CursorHandle arrow = PlatformArrow();
    if (arrow) qv::SetSystemCursor(arrow, qv::OCR_NORMAL);
  }
  void TearDown() override { SetUp(); }

  static qv::CursorHandle PlatformArrow() {
    // A copy taken while nothing is installed is the platform's arrow; keep
    // one from the first test on.
    static qv::CursorHandle first = qv::CopyIcon(qv::GetCursor());
    return first ? qv::CopyIcon(first) : 0;
  }

  std::string Write(const QByteArray& bytes, const char* name) {
    const std::string path = dir.file(name);
    qvtest::WriteFile(path, bytes.toStdString());
    return path;
  }

  static QRgb Shown(QWidget* w) { return w->cursor().pixmap().toImage().pixel(0, 0); }

  qvtest::TempDir dir;
};

TEST_F(SystemArrow, LoadsAnimatedAndStillCursorFilesAndRefusesTheRest) {
  EXPECT_NE(qv::LoadCursorFromFileA(Write(TwoFrameCursor(), "a.ani")), 0u);
  EXPECT_NE(qv::LoadCursorFromFileA(Write(ColourCursor(kGreen, {}), "b.cur")), 0u);
  EXPECT_EQ(qv::LoadCursorFromFileA(dir.file("missing.ani")), 0u);
  EXPECT_EQ(qv::LoadCursorFromFileA(Write("RIFF....ACONjunk", "c.ani")), 0u);
  EXPECT_EQ(qv::LoadCursorFromFileA(Write("not a cursor", "d.cur")), 0u);
  EXPECT_EQ(qv::LoadCursorFromFileA(dir.path()), 0u);  // a folder
}

TEST_F(SystemArrow, ReplacesTheArrowOfTheProgramsWindowsAndGivesItBack) {
  QWidget plain;
  plain.resize(50, 50);
  plain.show();
  QWidget own;
  own.setCursor(Qt::IBeamCursor);
  own.show();

  const qv::CursorHandle saved = qv::CopyIcon(qv::GetCursor());
  ASSERT_NE(saved, 0u);
  const qv::CursorHandle ani = qv::LoadCursorFromFileA(Write(TwoFrameCursor(), "a.ani"));
  ASSERT_NE(ani, 0u);
  EXPECT_FALSE(qv::SetSystemCursor(ani, 32513)) << "only the normal arrow";
  ASSERT_TRUE(qv::SetSystemCursor(ani, qv::OCR_NORMAL));
  EXPECT_FALSE(qv::SetSystemCursor(ani, qv::OCR_NORMAL)) << "the system owns the handle now";
  EXPECT_FALSE(qv::DestroyCursor(ani));

  const auto steps = qv::SystemArrowSteps();
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].image.pixel(0, 0), kBlue);
  EXPECT_EQ(steps[1].hotspot, QPoint(1, 2));
  EXPECT_EQ(steps[1].delayMs, 50);
  // The window without a pointer of its own animates; the other keeps its own.
  EXPECT_EQ(Shown(&plain), kRed);
  EXPECT_EQ(plain.cursor().hotSpot(), QPoint(3, 4));
  EXPECT_TRUE(qvtest::PumpUntil([&] { return Shown(&plain) == kBlue; }, 5000));
  EXPECT_TRUE(qvtest::PumpUntil([&] { return Shown(&plain) == kRed; }, 5000));
  EXPECT_EQ(own.cursor().shape(), Qt::IBeamCursor);
  // A window shown later shows it too.
  QWidget later;
  later.show();
  EXPECT_EQ(later.cursor().shape(), Qt::BitmapCursor);

  // A copy of the current cursor is the animated one.
  const qv::CursorHandle copy = qv::CopyIcon(qv::GetCursor());
  ASSERT_NE(copy, 0u);
  EXPECT_TRUE(qv::DestroyCursor(copy));
  EXPECT_FALSE(qv::DestroyCursor(copy));

  // The copy taken before gives the platform's arrow back.
  ASSERT_TRUE(qv::SetSystemCursor(saved, qv::OCR_NORMAL));
  EXPECT_TRUE(qv::SystemArrowSteps().empty());
  EXPECT_EQ(plain.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(later.cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(own.cursor().shape(), Qt::IBeamCursor);
  EXPECT_FALSE(qv::SetSystemCursor(0, qv::OCR_NORMAL));
}

TEST_F(SystemArrow, AStillCursorReplacesTheArrowWithoutAnimating) {
  QWidget plain;
  plain.show();
  ASSERT_TRUE(qv::SetSystemCursor(qv::LoadCursorFromFileA(Write(ColourCursor(kGreen, {5, 6}), "g.cur")),
                                  qv::OCR_NORMAL));
  ASSERT_EQ(qv::SystemArrowSteps().size(), 1u);
  EXPECT_EQ(Shown(&plain), kGreen);
  EXPECT_EQ(plain.cursor().hotSpot(), QPoint(5, 6));
  qvtest::Pump(100);
  EXPECT_EQ(Shown(&plain), kGreen);
}

}  // namespace
