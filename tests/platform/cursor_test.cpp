// Cursor files read by us.
#include <gtest/gtest.h>

#include <QByteArray>
#include <cstdint>

#include "qv/cursor.h"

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
    if (len < 22 + 40 + 8 + 128) EXPECT_FALSE(c.has_value()) << len;
  }
  for (int pos = 0; pos < 62; ++pos) {
    QByteArray bad = good;
    bad[pos] = static_cast<char>(bad[pos] ^ 0xA5);
    (void)qv::ParseCursorFile(bad);  // must not crash
  }
  EXPECT_EQ(qv::CursorFromBytes(QByteArray("junk")).shape(), Qt::ArrowCursor);
}

}  // namespace
