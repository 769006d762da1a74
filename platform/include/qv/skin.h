#pragma once
// The skin engine control: loads a skin file (a packed Qt style sheet) and
// applies it to a window's panel. A missing or damaged skin leaves the
// window unskinned.
//
// File layout (little-endian):
//   "QVSKIN01", uint32 entry count N (1..64), then N entries of
//   uint16 name length L (1..255), L bytes UTF-8 name, uint32 stored size S,
//   uint32 raw size R (<= 16 MiB), uint32 CRC-32 of the raw bytes,
//   S bytes zlib stream of the raw bytes.
// The entry "style.qss" holds the style sheet; other entries are ignored.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

#include "qv/export.h"

class QWidget;

namespace qv {

constexpr int kSkinMaxEntries = 64;
constexpr quint32 kSkinMaxRawSize = 16u * 1024u * 1024u;
// Larger files are refused without being read.
constexpr qint64 kSkinMaxFileSize = 64 * 1024 * 1024;

// The style sheet of a skin image, or nullopt when the image is damaged in
// any way (every entry is inflated and checked, not only the style sheet).
QV_EXPORT std::optional<QString> ParseSkin(const QByteArray& bytes);

struct SkinEntry {
  QString name;
  QByteArray data;  // raw bytes
};

// Writes a skin image holding the given entries, in order.
QV_EXPORT QByteArray BuildSkinEntries(const std::vector<SkinEntry>& entries);
// Writes a skin image whose only entry is "style.qss".
QV_EXPORT QByteArray BuildSkin(const QString& qss);

class QV_EXPORT SkinControl {
 public:
  // Reads and checks a skin file (full path). On any damage returns false
  // and drops whatever was loaded before.
  bool LoadSkinFile(const QString& path);
  // Sets the loaded style sheet on `w` (and so on its children). False,
  // leaving `w` as it is, when nothing is loaded or `w` is null.
  bool ApplySkin(QWidget* w) const;

  bool IsLoaded() const { return qss_.has_value(); }
  const std::optional<QString>& StyleSheet() const { return qss_; }

 private:
  std::optional<QString> qss_;
};

}  // namespace qv
