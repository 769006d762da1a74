#pragma once
// A movie's bitmaps as images.
#include <QImage>

#include "swf_movie.h"

namespace qv::swf {

// Largest bitmap decoded, in pixels.
constexpr qint64 kMaxBitmapPixels = qint64{4096} * 4096;

// The bitmap as a premultiplied ARGB image; null when it cannot be read.
QImage DecodeBitmap(const MovieData& m, const Bitmap& b);

// A copy with a colour transform applied to every pixel.
QImage TintBitmap(const QImage& premultiplied, const ColorTransform& cx);

}  // namespace qv::swf
