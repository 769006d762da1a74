// Icon and cursor file images.
#include "qv/cursor.h"

#include <QPixmap>
#include <cstdint>
#include <cstring>

namespace qv {
namespace {

struct Reader {
  const unsigned char* p;
  std::size_t n;
  bool has(std::size_t off, std::size_t len) const { return off <= n && len <= n - off; }
  std::uint16_t u16(std::size_t off) const { return static_cast<std::uint16_t>(p[off] | (p[off + 1] << 8)); }
  std::uint32_t u32(std::size_t off) const {
    return static_cast<std::uint32_t>(p[off]) | (static_cast<std::uint32_t>(p[off + 1]) << 8) |
           (static_cast<std::uint32_t>(p[off + 2]) << 16) | (static_cast<std::uint32_t>(p[off + 3]) << 24);
  }
};

std::optional<QImage> DecodeDib(const Reader& src, std::size_t off, std::size_t size) {
  if (!src.has(off, size) || size < 40) return std::nullopt;
  Reader d{src.p + off, size};
  std::uint32_t hdr = d.u32(0);
  if (hdr < 40 || hdr > size) return std::nullopt;
  auto width = static_cast<std::int32_t>(d.u32(4));
  auto height2 = static_cast<std::int32_t>(d.u32(8));
  std::uint16_t bpp = d.u16(14);
  std::uint32_t compression = d.u32(16);
  if (width <= 0 || width > 256 || height2 <= 0 || height2 > 512 || compression != 0) return std::nullopt;
  int height = height2 / 2;
  if (height <= 0) return std::nullopt;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return std::nullopt;
  std::uint32_t colors = d.u32(32);
  if (bpp <= 8 && (colors == 0 || colors > (1u << bpp))) colors = 1u << bpp;
  if (bpp > 8) colors = 0;
  std::size_t palOff = hdr;
  if (!d.has(palOff, colors * 4)) return std::nullopt;
  std::size_t xorStride = ((static_cast<std::size_t>(width) * bpp + 31) / 32) * 4;
  std::size_t andStride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  std::size_t xorOff = palOff + colors * 4;
  std::size_t andOff = xorOff + xorStride * height;
  if (!d.has(xorOff, xorStride * height)) return std::nullopt;
  bool hasMask = d.has(andOff, andStride * height);

  QImage img(width, height, QImage::Format_ARGB32);
  bool anyAlpha = false;
  if (bpp == 32) {
    for (int y = 0; y < height && !anyAlpha; ++y)
      for (int x = 0; x < width; ++x)
        if (d.p[xorOff + (height - 1 - y) * xorStride + x * 4 + 3] != 0) {
          anyAlpha = true;
          break;
        }
  }
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = d.p + xorOff + static_cast<std::size_t>(height - 1 - y) * xorStride;
    const unsigned char* mrow =
        hasMask ? d.p + andOff + static_cast<std::size_t>(height - 1 - y) * andStride : nullptr;
    auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      int r = 0, g = 0, b = 0, a = 255;
      if (bpp <= 8) {
        unsigned idx;
        if (bpp == 8) idx = row[x];
        else if (bpp == 4) idx = (row[x / 2] >> ((1 - x % 2) * 4)) & 0x0F;
        else idx = (row[x / 8] >> (7 - x % 8)) & 1;
        if (idx >= colors) idx = 0;
        const unsigned char* c = d.p + palOff + idx * 4;
        b = c[0]; g = c[1]; r = c[2];
      } else if (bpp == 24) {
        b = row[x * 3]; g = row[x * 3 + 1]; r = row[x * 3 + 2];
      } else {
        b = row[x * 4]; g = row[x * 4 + 1]; r = row[x * 4 + 2];
        if (anyAlpha) a = row[x * 4 + 3];
      }
      bool masked = mrow && ((mrow[x / 8] >> (7 - x % 8)) & 1);
      if (masked && !(bpp == 32 && anyAlpha)) {
        // A masked black pixel is transparent; a masked coloured one inverts
        // the screen, shown here as black so it stays visible.
        if (r == 0 && g == 0 && b == 0) a = 0;
        else { r = g = b = 0; a = 255; }
      }
      out[x] = qRgba(r, g, b, a);
    }
  }
  return img;
}

}  // namespace

std::optional<CursorImage> ParseCursorFile(const QByteArray& bytes) {
  Reader r{reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
  if (!r.has(0, 6)) return std::nullopt;
  std::uint16_t type = r.u16(2);
  std::uint16_t count = r.u16(4);
  if (r.u16(0) != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
  if (!r.has(6, 16)) return std::nullopt;
  std::size_t e = 6;
  CursorImage out;
  if (type == 2) out.hotspot = QPoint(r.u16(e + 4), r.u16(e + 6));
  std::uint32_t size = r.u32(e + 8);
  std::uint32_t off = r.u32(e + 12);
  if (!r.has(off, size) || size < 8) return std::nullopt;
  static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(r.p + off, kPng, 8) == 0) {
    // The size in the header chunk is checked before anything is decoded.
    if (size < 24 || std::memcmp(r.p + off + 12, "IHDR", 4) != 0) return std::nullopt;
    auto be32 = [&](std::size_t at) {
      return (static_cast<std::uint32_t>(r.p[at]) << 24) | (static_cast<std::uint32_t>(r.p[at + 1]) << 16) |
             (static_cast<std::uint32_t>(r.p[at + 2]) << 8) | static_cast<std::uint32_t>(r.p[at + 3]);
    };
    const std::uint32_t pw = be32(off + 16), ph = be32(off + 20);
    if (pw == 0 || ph == 0 || pw > 256 || ph > 256) return std::nullopt;
    QImage img;
    if (!img.loadFromData(r.p + off, static_cast<int>(size), "PNG")) return std::nullopt;
    if (img.width() > 256 || img.height() > 256) return std::nullopt;
    out.image = img.convertToFormat(QImage::Format_ARGB32);
  } else {
    auto img = DecodeDib(r, off, size);
    if (!img) return std::nullopt;
    out.image = *img;
  }
  if (out.hotspot.x() >= out.image.width() || out.hotspot.y() >= out.image.height())
    out.hotspot = QPoint(0, 0);
  return out;
}

QCursor CursorFromBytes(const QByteArray& bytes) {
  auto c = ParseCursorFile(bytes);
  if (!c) return QCursor(Qt::ArrowCursor);
  return QCursor(QPixmap::fromImage(c->image), c->hotspot.x(), c->hotspot.y());
}

}  // namespace qv
