// Bitmaps of a movie decoded into premultiplied ARGB images: JPEG (with
// the movie's shared tables merged in, and an alpha plane), PNG and GIF
// through Qt's readers; the lossless kinds inflated by us.
#include <QBuffer>
#include <QImageReader>
#include <algorithm>

#include "swf_bitmap.h"

namespace qv::swf {
namespace {

bool StartsWith(const QByteArray& b, const char* magic, int n) {
  return b.size() >= n && std::equal(magic, magic + n, b.constData());
}

// One JPEG stream from what a movie stores: the tables' and the image's
// streams joined, stray start and end markers before the scan dropped.
QByteArray MergeJpeg(const QByteArray& in) {
  const auto* d = reinterpret_cast<const std::uint8_t*>(in.constData());
  const std::size_t n = static_cast<std::size_t>(in.size());
  QByteArray out("\xFF\xD8", 2);
  std::size_t pos = 0;
  while (pos + 1 < n) {
    if (d[pos] != 0xFF) {
      ++pos;
      continue;
    }
    const std::uint8_t m = d[pos + 1];
    if (m == 0xFF) {
      ++pos;
      continue;
    }
    if (m == 0xD8 || m == 0xD9) {
      pos += 2;
      continue;
    }
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7) || m == 0x00) {
      pos += 2;
      continue;
    }
    if (pos + 4 > n) break;
    const std::size_t len = (static_cast<std::size_t>(d[pos + 2]) << 8) | d[pos + 3];
    if (len < 2) break;
    const std::size_t end = std::min(n, pos + 2 + len);
    out.append(reinterpret_cast<const char*>(d + pos), static_cast<qsizetype>(end - pos));
    if (m == 0xDA) {  // the scan: the rest is the image's data
      out.append(reinterpret_cast<const char*>(d + end), static_cast<qsizetype>(n - end));
      return out;
    }
    pos = end;
  }
  return out;
}

QImage ReadImage(const QByteArray& bytes, const char* format) {
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  if (!buffer.open(QIODevice::ReadOnly)) return {};
  QImageReader reader(&buffer, format);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty() ||
      static_cast<qint64>(size.width()) * size.height() > kMaxBitmapPixels) {
    return {};
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return {};
  return image;
}

QImage DecodeJpeg(const MovieData& m, const Bitmap& b) {
  QByteArray bytes(reinterpret_cast<const char*>(m.Bytes(b.data)), static_cast<qsizetype>(b.data.size));
  if (StartsWith(bytes, "\x89PNG", 4)) return ReadImage(bytes, "png");
  if (StartsWith(bytes, "GIF8", 4)) return ReadImage(bytes, "gif");
  if (b.usesTables && m.jpegTables.size > 0) {
    bytes.prepend(reinterpret_cast<const char*>(m.Bytes(m.jpegTables)),
                  static_cast<qsizetype>(m.jpegTables.size));
  }
  QImage image = ReadImage(MergeJpeg(bytes), "jpeg");
  if (image.isNull() || b.alpha.size == 0) return image;
  const qsizetype pixels = static_cast<qsizetype>(image.width()) * image.height();
  QByteArray alpha;
  if (!Inflate(m.Bytes(b.alpha), b.alpha.size, static_cast<std::size_t>(pixels), &alpha)) return image;
  image = image.convertToFormat(QImage::Format_ARGB32);
  const auto* a = reinterpret_cast<const std::uint8_t*>(alpha.constData());
  qsizetype i = 0;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x, ++i) {
      const int av = i < alpha.size() ? a[i] : 255;
      row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), av);
    }
  }
  return image;
}

QImage DecodeLossless(const MovieData& m, const Bitmap& b) {
  const int w = b.width, h = b.height;
  if (w <= 0 || h <= 0 || static_cast<qint64>(w) * h > kMaxBitmapPixels) return {};
  std::size_t table = 0, row = 0;
  if (b.format == 3) {
    table = static_cast<std::size_t>(b.tableSize) * (b.hasAlpha ? 4 : 3);
    row = (static_cast<std::size_t>(w) + 3) & ~std::size_t{3};
  } else if (b.format == 4 && !b.hasAlpha) {
    row = (static_cast<std::size_t>(w) * 2 + 3) & ~std::size_t{3};
  } else if (b.format == 5) {
    row = static_cast<std::size_t>(w) * 4;
  } else {
    return {};
  }
  const std::size_t want = table + row * static_cast<std::size_t>(h);
  QByteArray raw;
  if (!Inflate(m.Bytes(b.data), b.data.size, want, &raw)) return {};
  const auto* d = reinterpret_cast<const std::uint8_t*>(raw.constData());
  const std::size_t have = static_cast<std::size_t>(raw.size());

  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return {};
  image.fill(Qt::transparent);
  // Premultiplied colour: no channel above the alpha.
  auto pm = [](int r, int g, int bl, int a) {
    return qRgba(std::min(r, a), std::min(g, a), std::min(bl, a), a);
  };
  std::vector<QRgb> palette;
  if (b.format == 3) {
    const std::size_t stride = b.hasAlpha ? 4 : 3;
    for (std::size_t i = 0; i < static_cast<std::size_t>(b.tableSize); ++i) {
      const std::size_t at = i * stride;
      if (at + stride > have) {
        palette.push_back(0);
        continue;
      }
      palette.push_back(b.hasAlpha ? pm(d[at], d[at + 1], d[at + 2], d[at + 3])
                                   : qRgb(d[at], d[at + 1], d[at + 2]));
    }
  }
  for (int y = 0; y < h; ++y) {
    const std::size_t start = table + row * static_cast<std::size_t>(y);
    if (start + row > have) break;  // rows past what inflated stay clear
    const std::uint8_t* s = d + start;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      if (b.format == 3) {
        const std::size_t index = s[x];
        out[x] = index < palette.size() ? palette[index] : 0;
      } else if (b.format == 4) {
        const int v = (s[2 * x] << 8) | s[2 * x + 1];
        const int r5 = (v >> 10) & 31, g5 = (v >> 5) & 31, b5 = v & 31;
        out[x] = qRgb((r5 << 3) | (r5 >> 2), (g5 << 3) | (g5 >> 2), (b5 << 3) | (b5 >> 2));
      } else {
        const std::uint8_t* p = s + 4 * static_cast<std::size_t>(x);
        out[x] = b.hasAlpha ? pm(p[1], p[2], p[3], p[0]) : qRgb(p[1], p[2], p[3]);
      }
    }
  }
  return image;
}

}  // namespace

QImage DecodeBitmap(const MovieData& m, const Bitmap& b) {
  QImage image;
  try {
    image = b.kind == Bitmap::Kind::Jpeg ? DecodeJpeg(m, b) : DecodeLossless(m, b);
  } catch (const std::bad_alloc&) {
    return {};
  }
  if (image.isNull()) return image;
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage TintBitmap(const QImage& premultiplied, const ColorTransform& cx) {
  QImage out = premultiplied.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < out.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      const QColor c = cx.Apply(QColor::fromRgba(row[x]));
      row[x] = c.rgba();
    }
  }
  return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace qv::swf
