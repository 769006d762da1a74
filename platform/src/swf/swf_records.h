#pragma once
// The movie's common records (rectangles, matrices, colours, colour
// transforms) and its shapes.
#include <QColor>
#include <QRectF>
#include <QTransform>
#include <cstddef>

#include "swf_movie.h"
#include "swf_reader.h"

namespace qv::swf {

QRectF ReadRect(Reader& r);
QTransform ReadMatrix(Reader& r);
ColorTransform ReadColorTransform(Reader& r, bool withAlpha);
QColor ReadRgb(Reader& r);
QColor ReadRgba(Reader& r);

// Parses the rest of a DefineShape tag (after its id); `version` 1 to 4.
// Takes path elements from `*budget` and stops when it runs out. False
// when nothing usable came out.
bool ParseShape(Reader& r, int version, Shape* out, std::size_t* budget);

}  // namespace qv::swf
