/*
 * Reads and writes a skin container: an 8-byte magic, a little-endian entry count, then per entry
 * a name length and name, the compressed size, raw size and CRC-32, and the zlib-compressed bytes.
 * ParseSkin walks this layout through Reader, inflating and checking every entry, and keeps only
 * the text of the entry named style.qss. BuildSkinEntries writes the same layout, and BuildSkin
 * wraps a single style sheet in it. SkinControl::LoadSkinFile parses a file into qss_, which
 * ApplySkin then sets on a widget.
 */
#include "qv/skin.h"

#include <QFile>
#include <QWidget>
#include <zlib.h>

#include <cstring>

namespace qv {
namespace {

constexpr char kMagic[8] = {'Q', 'V', 'S', 'K', 'I', 'N', '0', '1'};
const QString kStyleEntry = QStringLiteral("style.qss");

// Reads little-endian fields from a byte range, failing past its end.
class Reader {
 public:
  // Keeps a cursor and a count of bytes left; Take fails without moving when fewer than n bytes
  // remain.
  explicit Reader(const QByteArray& b) : p_(b.constData()), left_(size_t(b.size())) {}
  bool Take(size_t n, const char** out) {
    if (n > left_) return false;
    *out = p_;
    p_ += n;
    left_ -= n;
    return true;
  }
  template <typename T>
  bool Le(T* v) {
    const char* b;
    if (!Take(sizeof(T), &b)) return false;
    T r = 0;
    // Byte i is shifted left by 8*i, so the bytes 0x34 0x12 read as a quint16 give 0x1234.
    for (size_t i = 0; i < sizeof(T); ++i) r |= T(T(static_cast<unsigned char>(b[i])) << (8 * i));
    *v = r;
    return true;
  }
  size_t left() const { return left_; }

 private:
  const char* p_;
  size_t left_;
};

template <typename T>
void PutLe(QByteArray& out, T v) {
  // Writes the low byte first, the inverse of Reader::Le.
  for (size_t i = 0; i < sizeof(T); ++i) out.append(char((v >> (8 * i)) & 0xff));
}

// Inflates exactly `raw` bytes whose CRC-32 is `crc`.
std::optional<QByteArray> Inflate(const char* src, quint32 stored, quint32 raw, quint32 crc) {
  // Deflate cannot expand more than about 1032:1; a bigger claim is a lie
  // and is refused before allocating for it.
  if (quint64(raw) > quint64(stored) * 1032u + 64u) return std::nullopt;
  // With one spare byte, a stream that inflates to even one byte more than raw makes len differ
  // from raw, and it is refused.
  QByteArray out(qsizetype(raw) + 1, Qt::Uninitialized);  // +1: room to see excess
  uLongf len = uLongf(out.size());
  int rc = uncompress(reinterpret_cast<Bytef*>(out.data()), &len,
                      reinterpret_cast<const Bytef*>(src), uLong(stored));
  if (rc != Z_OK || len != raw) return std::nullopt;
  out.truncate(qsizetype(raw));
  // The CRC covers the inflated bytes, starting from crc32's initial value.
  uLong c = crc32(0L, Z_NULL, 0);
  c = crc32(c, reinterpret_cast<const Bytef*>(out.constData()), uInt(raw));
  if (quint32(c) != crc) return std::nullopt;
  return out;
}

}  // namespace

std::optional<QString> ParseSkin(const QByteArray& bytes) {
  Reader r(bytes);
  const char* magic;
  if (!r.Take(sizeof kMagic, &magic) || memcmp(magic, kMagic, sizeof kMagic) != 0)
    return std::nullopt;
  quint32 count;
  // The count must be between 1 and kSkinMaxEntries.
  if (!r.Le(&count) || count < 1 || count > quint32(kSkinMaxEntries)) return std::nullopt;

  std::optional<QString> qss;
  for (quint32 i = 0; i < count; ++i) {
    quint16 nameLen;
    const char* name;
    quint32 stored, raw, crc;
    const char* data;
    // Fields are read in file order; a raw size over kSkinMaxRawSize fails before anything is
    // inflated.
    if (!r.Le(&nameLen) || nameLen < 1 || nameLen > 255 || !r.Take(nameLen, &name) ||
        !r.Le(&stored) || !r.Le(&raw) || !r.Le(&crc) || raw > kSkinMaxRawSize ||
        !r.Take(stored, &data))
      return std::nullopt;
    // Every entry is inflated and checked, not only the style sheet, so one damaged entry fails
    // the whole skin.
    std::optional<QByteArray> content = Inflate(data, stored, raw, crc);
    if (!content) return std::nullopt;
    if (QString::fromUtf8(name, nameLen) == kStyleEntry) {
      if (qss) return std::nullopt;  // two style sheets: ambiguous
      qss = QString::fromUtf8(*content);
    }
  }
  // The entries must use up the input exactly.
  if (r.left() != 0) return std::nullopt;  // trailing bytes
  // Stays empty when no entry is named style.qss.
  return qss;
}

QByteArray BuildSkinEntries(const std::vector<SkinEntry>& entries) {
  QByteArray out(kMagic, sizeof kMagic);
  PutLe(out, quint32(entries.size()));
  for (const SkinEntry& e : entries) {
    QByteArray name = e.name.toUtf8();
    // Sized by compressBound for the worst case; compress2 then lowers len to the real size.
    uLongf len = compressBound(uLong(e.data.size()));
    QByteArray packed(qsizetype(len), Qt::Uninitialized);
    compress2(reinterpret_cast<Bytef*>(packed.data()), &len,
              reinterpret_cast<const Bytef*>(e.data.constData()), uLong(e.data.size()),
              Z_BEST_COMPRESSION);
    packed.truncate(qsizetype(len));
    uLong crc = crc32(crc32(0L, Z_NULL, 0),
                      reinterpret_cast<const Bytef*>(e.data.constData()), uInt(e.data.size()));
    PutLe(out, quint16(name.size()));
    out.append(name);
    PutLe(out, quint32(packed.size()));
    PutLe(out, quint32(e.data.size()));
    PutLe(out, quint32(crc));
    out.append(packed);
  }
  return out;
}

QByteArray BuildSkin(const QString& qss) {
  return BuildSkinEntries({{kStyleEntry, qss.toUtf8()}});
}

bool SkinControl::LoadSkinFile(const QString& path) {
  // Cleared first, so a failed load leaves no earlier style sheet behind.
  qss_.reset();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  if (f.size() > kSkinMaxFileSize) return false;
  // Reads one byte past the limit, so a file that grew after the size check is still refused.
  QByteArray bytes = f.read(kSkinMaxFileSize + 1);
  if (bytes.size() > kSkinMaxFileSize) return false;
  qss_ = ParseSkin(bytes);
  return qss_.has_value();
}

bool SkinControl::ApplySkin(QWidget* w) const {
  if (!w || !qss_) return false;
  w->setStyleSheet(*qss_);
  return true;
}

}  // namespace qv
