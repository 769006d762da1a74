#include "swf_fixture.h"

#include <zlib.h>

#include <QBuffer>
#include <algorithm>
#include <cmath>

namespace swftest {

void Bits::UB(std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) {
    if (used_ == 0) out_.append('\0');
    if ((v >> i) & 1u) out_.back() = static_cast<char>(out_.back() | (0x80 >> used_));
    used_ = (used_ + 1) % 8;
  }
}

void Bits::SB(std::int32_t v, int n) { UB(static_cast<std::uint32_t>(v) & ((n >= 32) ? ~0u : ((1u << n) - 1)), n); }

void Bits::Align() { used_ = 0; }

QByteArray Bits::bytes() {
  Align();
  return out_;
}

int SignedBits(std::initializer_list<std::int32_t> values) {
  int n = 1;
  for (std::int32_t v : values) {
    while (n < 32 && (v < -(1 << (n - 1)) || v >= (1 << (n - 1)))) ++n;
  }
  return n;
}

QByteArray U16(int v) {
  QByteArray b(2, '\0');
  b[0] = static_cast<char>(v & 0xFF);
  b[1] = static_cast<char>((v >> 8) & 0xFF);
  return b;
}

QByteArray U32(std::uint32_t v) { return U16(static_cast<int>(v & 0xFFFF)) + U16(static_cast<int>(v >> 16)); }

QByteArray Rect(int x0, int x1, int y0, int y1) {
  Bits b;
  const int n = SignedBits({x0, x1, y0, y1});
  b.UB(static_cast<std::uint32_t>(n), 5);
  b.SB(x0, n);
  b.SB(x1, n);
  b.SB(y0, n);
  b.SB(y1, n);
  return b.bytes();
}

QByteArray Matrix(double sx, double sy, int tx, int ty) {
  Bits b;
  const bool scale = sx != 1.0 || sy != 1.0;
  b.UB(scale ? 1 : 0, 1);
  if (scale) {
    const auto fx = static_cast<std::int32_t>(std::lround(sx * 65536));
    const auto fy = static_cast<std::int32_t>(std::lround(sy * 65536));
    const int n = SignedBits({fx, fy});
    b.UB(static_cast<std::uint32_t>(n), 5);
    b.SB(fx, n);
    b.SB(fy, n);
  }
  b.UB(0, 1);  // no rotation
  const int n = (tx == 0 && ty == 0) ? 0 : SignedBits({tx, ty});
  b.UB(static_cast<std::uint32_t>(n), 5);
  if (n) {
    b.SB(tx, n);
    b.SB(ty, n);
  }
  return b.bytes();
}

QByteArray Tag(int code, const QByteArray& body, bool longForm) {
  if (!longForm && body.size() < 63) return U16((code << 6) | static_cast<int>(body.size())) + body;
  return U16((code << 6) | 0x3F) + U32(static_cast<std::uint32_t>(body.size())) + body;
}

QByteArray ShowFrame() { return Tag(1, {}); }
QByteArray End() { return Tag(0, {}); }

QByteArray Background(QColor c) {
  QByteArray b;
  b.append(static_cast<char>(c.red()));
  b.append(static_cast<char>(c.green()));
  b.append(static_cast<char>(c.blue()));
  return Tag(9, b);
}

namespace {

QByteArray Rgb(QColor c, bool alpha) {
  QByteArray b;
  b.append(static_cast<char>(c.red()));
  b.append(static_cast<char>(c.green()));
  b.append(static_cast<char>(c.blue()));
  if (alpha) b.append(static_cast<char>(c.alpha()));
  return b;
}

// The edges of a rectangle, clockwise, filled on their right with style 1
// and drawn with line style 1 when `outlined`.
QByteArray RectRecords(QRect r, bool outlined = false) {
  Bits b;
  b.UB(1, 4);  // fill bits
  b.UB(outlined ? 1 : 0, 4);  // line bits
  b.UB(0, 1);  // style change
  b.UB(outlined ? 0x0D : 0x05, 5);  // fill style 1, a move, the line style
  const int m = SignedBits({r.left(), r.top()});
  b.UB(static_cast<std::uint32_t>(m), 5);
  b.SB(r.left(), m);
  b.SB(r.top(), m);
  b.UB(1, 1);  // fill style 1
  if (outlined) b.UB(1, 1);  // line style 1
  const int w = r.width(), h = r.height();
  const int n = std::max(2, SignedBits({w, h, -w, -h}));
  auto edge = [&](bool vertical, int d) {
    b.UB(1, 1);  // edge
    b.UB(1, 1);  // straight
    b.UB(static_cast<std::uint32_t>(n - 2), 4);
    b.UB(0, 1);  // not general
    b.UB(vertical ? 1 : 0, 1);
    b.SB(d, n);
  };
  edge(false, w);
  edge(true, h);
  edge(false, -w);
  edge(true, -h);
  b.UB(0, 6);  // end
  return b.bytes();
}

}  // namespace

QByteArray RectShape(int id, QRect r, QColor fill) {
  QByteArray body = U16(id) + Rect(r.left(), r.left() + r.width(), r.top(), r.top() + r.height());
  body += QByteArray("\x01\x00", 2) + Rgb(fill, true);  // one solid fill
  body += QByteArray(1, '\0');                          // no line styles
  body += RectRecords(QRect(r.left(), r.top(), r.width(), r.height()));
  return Tag(32, body);
}

QByteArray OutlinedRect(int id, QRect r, QColor fill, int lineWidth, QColor line, int version) {
  const QByteArray bounds = Rect(r.left(), r.left() + r.width(), r.top(), r.top() + r.height());
  QByteArray body = U16(id) + bounds;
  if (version == 4) body += bounds + QByteArray(1, '\0');  // edge bounds, flags
  const bool alpha = version >= 3;
  body += QByteArray("\x01\x00", 2) + Rgb(fill, alpha);
  body += QByteArray(1, '\x01') + U16(lineWidth);
  if (version == 4) body += QByteArray(2, '\0');  // round caps and joins, a colour
  body += Rgb(line, alpha);
  body += RectRecords(r, true);
  static const int kCodes[] = {0, 2, 22, 32, 83};
  return Tag(kCodes[version], body);
}

QByteArray BitmapShape(int id, int bitmap, int width, int height, bool clipped) {
  const QRect r(0, 0, width * 20, height * 20);
  QByteArray body = U16(id) + Rect(0, r.width(), 0, r.height());
  body += QByteArray(1, '\x01');
  body += QByteArray(1, static_cast<char>(clipped ? 0x41 : 0x40)) + U16(bitmap) + Matrix(20, 20, 0, 0);
  body += QByteArray(1, '\0');
  body += RectRecords(r);
  return Tag(32, body);
}

QByteArray GradientShape(int id, QRect r, QColor from, QColor to) {
  QByteArray body = U16(id) + Rect(r.left(), r.left() + r.width(), r.top(), r.top() + r.height());
  body += QByteArray(1, '\x01');
  body += QByteArray(1, '\x10');
  body += Matrix(r.width() / 32768.0, r.height() / 32768.0, r.left() + r.width() / 2,
                 r.top() + r.height() / 2);
  body += QByteArray(1, '\x02');
  body += QByteArray(1, '\0') + Rgb(from, false);
  body += QByteArray(1, '\xFF') + Rgb(to, false);
  body += QByteArray(1, '\0');
  body += RectRecords(r);
  return Tag(22, body);
}

QByteArray Lossless2(int id, const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QByteArray raw;
  for (int y = 0; y < img.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      raw.append(static_cast<char>(qAlpha(row[x])));
      raw.append(static_cast<char>(qRed(row[x])));
      raw.append(static_cast<char>(qGreen(row[x])));
      raw.append(static_cast<char>(qBlue(row[x])));
    }
  }
  QByteArray z = qCompress(raw).mid(4);  // zlib stream without Qt's length prefix
  return Tag(36, U16(id) + QByteArray(1, '\x05') + U16(img.width()) + U16(img.height()) + z, true);
}

QByteArray Jpeg2(int id, const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 95);
  return Tag(21, U16(id) + jpeg, true);
}

QByteArray Lossless1(int id, const QImage& image, bool colourMapped) {
  const QImage img = image.convertToFormat(QImage::Format_RGB32);
  QByteArray raw;
  if (colourMapped) {
    QList<QRgb> colours;
    QByteArray indices;
    for (int y = 0; y < img.height(); ++y) {
      for (int x = 0; x < img.width(); ++x) {
        const QRgb c = img.pixel(x, y) | 0xFF000000u;
        qsizetype i = colours.indexOf(c);
        if (i < 0) {
          i = colours.size();
          colours.append(c);
        }
        indices.append(static_cast<char>(i));
      }
      while (indices.size() % 4) indices.append('\0');  // rows padded to 32 bits
    }
    for (QRgb c : colours) raw += Rgb(QColor(c), false);
    raw += indices;
    return Tag(20, U16(id) + QByteArray(1, '\x03') + U16(img.width()) + U16(img.height()) +
                       QByteArray(1, static_cast<char>(colours.size() - 1)) + qCompress(raw).mid(4),
               true);
  }
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) raw += QByteArray(1, '\0') + Rgb(QColor(img.pixel(x, y)), false);
  return Tag(20, U16(id) + QByteArray(1, '\x05') + U16(img.width()) + U16(img.height()) + qCompress(raw).mid(4),
             true);
}

QByteArray Jpeg3(int id, const QImage& image) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 95);
  QByteArray alpha;
  const QImage a = image.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) alpha.append(static_cast<char>(qAlpha(a.pixel(x, y))));
  return Tag(35, U16(id) + U32(static_cast<std::uint32_t>(jpeg.size())) + jpeg + qCompress(alpha).mid(4), true);
}

QByteArray Place2(int depth, int character, int tx, int ty) {
  return Tag(26, QByteArray(1, '\x06') + U16(depth) + U16(character) + Matrix(1, 1, tx, ty));
}

QByteArray Move2(int depth, int tx, int ty) {
  return Tag(26, QByteArray(1, '\x05') + U16(depth) + Matrix(1, 1, tx, ty));
}

QByteArray Place1(int depth, int character, int tx, int ty) {
  return Tag(4, U16(character) + U16(depth) + Matrix(1, 1, tx, ty));
}

QByteArray Place3(int depth, int character, int tx, int ty) {
  return Tag(70, QByteArray("\x06\x00", 2) + U16(depth) + U16(character) + Matrix(1, 1, tx, ty));
}

QByteArray PlaceTinted(int depth, int character, double mul, QColor add) {
  Bits b;
  const int m = static_cast<int>(std::lround(mul * 256));
  const int n = SignedBits({m, 256, add.red(), add.green(), add.blue()});
  b.UB(1, 1);  // add terms
  b.UB(1, 1);  // multiply terms
  b.UB(static_cast<std::uint32_t>(n), 4);
  for (int v : {m, m, m, 256}) b.SB(v, n);
  for (int v : {add.red(), add.green(), add.blue(), 0}) b.SB(v, n);
  return Tag(26, QByteArray(1, '\x0E') + U16(depth) + U16(character) + Matrix(1, 1, 0, 0) + b.bytes());
}

QByteArray Remove1(int character, int depth) { return Tag(5, U16(character) + U16(depth)); }

QByteArray Remove2(int depth) { return Tag(28, U16(depth)); }

QByteArray Sprite(int id, int frames, const std::vector<QByteArray>& tags) {
  QByteArray body = U16(id) + U16(frames);
  for (const QByteArray& t : tags) body += t;
  body += End();
  return Tag(39, body, true);
}

QByteArray DoAction(std::initializer_list<int> simple) {
  QByteArray body;
  for (int a : simple) body.append(static_cast<char>(a));
  body.append('\0');
  return Tag(12, body);
}

QByteArray DoGoto(int frame, bool thenPlay) {
  QByteArray body = QByteArray(1, '\x81') + U16(2) + U16(frame);
  if (thenPlay) body.append('\x06');
  body.append('\0');
  return Tag(12, body);
}

namespace {
char SoundByte(int codec, int rateCode, bool stereo) {
  return static_cast<char>((codec << 4) | (rateCode << 2) | (1 << 1) | (stereo ? 1 : 0));
}
}  // namespace

QByteArray StreamHeadPcm(int rateCode, bool stereo, int samplesPerFrame) {
  return Tag(45, QByteArray(1, SoundByte(0, rateCode, stereo)) + QByteArray(1, SoundByte(3, rateCode, stereo)) +
                     U16(samplesPerFrame));
}

QByteArray StreamHeadMp3(int rateCode, bool stereo, int samplesPerFrame) {
  return Tag(45, QByteArray(1, SoundByte(0, rateCode, stereo)) + QByteArray(1, SoundByte(2, rateCode, stereo)) +
                     U16(samplesPerFrame) + U16(0));
}

QByteArray StreamBlock(const QByteArray& data) { return Tag(19, data, true); }

QByteArray Mp3StreamBlock(int samples, int seek, const QByteArray& frames) {
  return Tag(19, U16(samples) + U16(seek) + frames, true);
}

QByteArray DefineSoundPcm(int id, int rateCode, bool stereo, const QByteArray& pcm) {
  const int frameBytes = stereo ? 4 : 2;
  return Tag(14, U16(id) + QByteArray(1, SoundByte(3, rateCode, stereo)) +
                     U32(static_cast<std::uint32_t>(pcm.size() / frameBytes)) + pcm,
             true);
}

QByteArray StartSound(int id, int loops, bool stop) {
  if (stop) return Tag(15, U16(id) + QByteArray(1, '\x20'));
  if (loops <= 1) return Tag(15, U16(id) + QByteArray(1, '\0'));
  return Tag(15, U16(id) + QByteArray(1, '\x04') + U16(loops));
}

std::vector<QByteArray> Mp3Frames(const QByteArray& file) {
  static const int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  static const int kRates[4] = {44100, 48000, 32000, 0};
  std::vector<QByteArray> frames;
  const auto* d = reinterpret_cast<const unsigned char*>(file.constData());
  qsizetype pos = 0;
  while (pos + 4 <= file.size()) {
    // MPEG-1 layer III frames only.
    if (d[pos] != 0xFF || (d[pos + 1] & 0xFE) != 0xFA) {
      ++pos;
      continue;
    }
    const int kbps = kKbps[d[pos + 2] >> 4];
    const int rate = kRates[(d[pos + 2] >> 2) & 3];
    if (!kbps || !rate) {
      ++pos;
      continue;
    }
    const int len = 144000 * kbps / rate + ((d[pos + 2] >> 1) & 1);
    if (pos + len > file.size()) break;
    frames.push_back(file.mid(pos, len));
    pos += len;
  }
  return frames;
}

Movie::Movie(int widthPx, int heightPx, double fps, int version)
    : width_(widthPx), height_(heightPx), rate88_(static_cast<int>(std::lround(fps * 256))), version_(version) {}

void Movie::Add(const QByteArray& tag) {
  tags_ += tag;
  if (tag.size() >= 2 && ((static_cast<unsigned char>(tag[0]) | (static_cast<unsigned char>(tag[1]) << 8)) >> 6) == 1)
    ++frames_;
}

void Movie::Frame(const std::vector<QByteArray>& tags) {
  for (const QByteArray& t : tags) Add(t);
  Add(ShowFrame());
}

QByteArray Movie::Body() const {
  return Rect(0, width_ * 20, 0, height_ * 20) + U16(rate88_) + U16(declared_ >= 0 ? declared_ : frames_) +
         tags_ + End();
}

QByteArray Movie::Fws() const {
  const QByteArray body = Body();
  return QByteArray("FWS") + QByteArray(1, static_cast<char>(version_)) +
         U32(static_cast<std::uint32_t>(8 + body.size())) + body;
}

QByteArray Movie::Cws() const {
  const QByteArray body = Body();
  return QByteArray("CWS") + QByteArray(1, static_cast<char>(version_)) +
         U32(static_cast<std::uint32_t>(8 + body.size())) + qCompress(body).mid(4);
}

}  // namespace swftest
