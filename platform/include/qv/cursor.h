#pragma once
// Cursor files (ICO/CUR images) read by us.
#include <QByteArray>
#include <QCursor>
#include <QImage>
#include <QPoint>
#include <optional>

#include "qv/export.h"

namespace qv {

struct CursorImage {
  QImage image;    // ARGB32, transparent where the mask says so
  QPoint hotspot;  // (0, 0) for icons
};

// Parses the first image of an icon or cursor file: BMP images of 1, 4, 8,
// 24 or 32 bits with their AND mask, or PNG images. Returns nullopt for
// anything damaged; never reads outside `bytes`.
QV_EXPORT std::optional<CursorImage> ParseCursorFile(const QByteArray& bytes);

// A pointer made from a cursor file's bytes; the arrow when they are damaged.
QV_EXPORT QCursor CursorFromBytes(const QByteArray& bytes);

}  // namespace qv
