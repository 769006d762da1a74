// Records shared by the tags, and shapes: style arrays and edge records
// turned into one filled path per fill style and one stroked path per line
// style.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>

#include "swf_records.h"

namespace qv::swf {

// ---- colour transforms ---------------------------------------------------

bool ColorTransform::IsIdentity() const {
  for (int i = 0; i < 4; ++i)
    if (mul[i] != 1.0f || add[i] != 0.0f) return false;
  return true;
}

bool ColorTransform::OnlyAlpha() const {
  for (int i = 0; i < 3; ++i)
    if (mul[i] != 1.0f || add[i] != 0.0f) return false;
  return add[3] == 0.0f;
}

ColorTransform ColorTransform::Then(const ColorTransform& outer) const {
  ColorTransform t;
  for (int i = 0; i < 4; ++i) {
    t.mul[i] = mul[i] * outer.mul[i];
    t.add[i] = add[i] * outer.mul[i] + outer.add[i];
  }
  return t;
}

QColor ColorTransform::Apply(const QColor& c) const {
  const float in[4] = {static_cast<float>(c.red()), static_cast<float>(c.green()),
                       static_cast<float>(c.blue()), static_cast<float>(c.alpha())};
  int out[4];
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<int>(std::clamp(in[i] * mul[i] + add[i], 0.0f, 255.0f));
  return QColor(out[0], out[1], out[2], out[3]);
}

bool ColorTransform::operator==(const ColorTransform& o) const {
  return std::equal(mul, mul + 4, o.mul) && std::equal(add, add + 4, o.add);
}

// ---- records -------------------------------------------------------------

QRectF ReadRect(Reader& r) {
  r.Align();
  const int n = static_cast<int>(r.UB(5));
  const double x0 = r.SB(n), x1 = r.SB(n), y0 = r.SB(n), y1 = r.SB(n);
  r.Align();
  return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}

QTransform ReadMatrix(Reader& r) {
  r.Align();
  double sx = 1, sy = 1, r0 = 0, r1 = 0;
  if (r.UB(1)) {
    const int n = static_cast<int>(r.UB(5));
    sx = r.FB(n);
    sy = r.FB(n);
  }
  if (r.UB(1)) {
    const int n = static_cast<int>(r.UB(5));
    r0 = r.FB(n);
    r1 = r.FB(n);
  }
  const int n = static_cast<int>(r.UB(5));
  const double tx = r.SB(n), ty = r.SB(n);
  r.Align();
  return QTransform(sx, r0, r1, sy, tx, ty);
}

ColorTransform ReadColorTransform(Reader& r, bool withAlpha) {
  r.Align();
  ColorTransform t;
  const bool hasAdd = r.UB(1) != 0;
  const bool hasMul = r.UB(1) != 0;
  const int n = static_cast<int>(r.UB(4));
  const int channels = withAlpha ? 4 : 3;
  if (hasMul)
    for (int i = 0; i < channels; ++i) t.mul[i] = static_cast<float>(r.SB(n)) / 256.0f;
  if (hasAdd)
    for (int i = 0; i < channels; ++i) t.add[i] = static_cast<float>(r.SB(n));
  r.Align();
  return t;
}

QColor ReadRgb(Reader& r) {
  const int red = r.U8(), green = r.U8(), blue = r.U8();
  return QColor(red, green, blue);
}

QColor ReadRgba(Reader& r) {
  const int red = r.U8(), green = r.U8(), blue = r.U8(), alpha = r.U8();
  return QColor(red, green, blue, alpha);
}

// ---- shapes --------------------------------------------------------------

namespace {

struct Pt {
  std::int64_t x = 0, y = 0;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pt& o) const { return !(*this == o); }
  QPointF F() const { return QPointF(static_cast<double>(x), static_cast<double>(y)); }
};

struct PtHash {
  std::size_t operator()(const Pt& p) const {
    return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(p.x) * 1000003u +
                                       static_cast<std::uint64_t>(p.y));
  }
};

struct Seg {
  Pt a, c, b;
  bool curve = false;
  Seg Reversed() const { return Seg{b, c, a, curve}; }
};

void AddSeg(QPainterPath& path, const Seg& s) {
  if (s.curve) path.quadTo(s.c.F(), s.b.F());
  else path.lineTo(s.b.F());
}

// Joins a fill's edges, each with the fill on its right, into closed
// contours by matching ends to starts.
QPainterPath LinkFill(const std::vector<Seg>& segs) {
  QPainterPath path;
  path.setFillRule(Qt::WindingFill);
  std::unordered_multimap<Pt, std::size_t, PtHash> starts;
  starts.reserve(segs.size());
  for (std::size_t i = 0; i < segs.size(); ++i) starts.emplace(segs[i].a, i);
  std::vector<char> used(segs.size(), 0);
  for (std::size_t i = 0; i < segs.size(); ++i) {
    if (used[i]) continue;
    used[i] = 1;
    const Pt first = segs[i].a;
    path.moveTo(first.F());
    AddSeg(path, segs[i]);
    Pt end = segs[i].b;
    while (end != first) {
      auto range = starts.equal_range(end);
      std::size_t next = segs.size();
      for (auto it = range.first; it != range.second;) {
        const std::size_t j = it->second;
        it = starts.erase(it);  // each entry goes once: linking stays linear
        if (!used[j]) {
          next = j;
          break;
        }
      }
      if (next == segs.size()) break;
      used[next] = 1;
      AddSeg(path, segs[next]);
      end = segs[next].b;
    }
    path.closeSubpath();
  }
  return path;
}

bool ReadFillStyle(Reader& r, int version, FillStyle* f) {
  const int type = r.U8();
  if (type == 0x00) {
    f->kind = FillStyle::Kind::Solid;
    f->color = version >= 3 ? ReadRgba(r) : ReadRgb(r);
  } else if (type == 0x10 || type == 0x12 || type == 0x13) {
    f->kind = type == 0x10 ? FillStyle::Kind::Linear : FillStyle::Kind::Radial;
    f->matrix = ReadMatrix(r);
    const int head = r.U8();
    const int spread = head >> 6;
    f->spread = spread == 1 ? QGradient::ReflectSpread
                            : spread == 2 ? QGradient::RepeatSpread : QGradient::PadSpread;
    const int count = std::min(head & 0x0F, kMaxGradientStops);
    for (int i = 0; i < count; ++i) {
      const double at = r.U8() / 255.0;
      const QColor c = version >= 3 ? ReadRgba(r) : ReadRgb(r);
      f->stops.append({at, c});
    }
    std::stable_sort(f->stops.begin(), f->stops.end(),
                     [](const QGradientStop& a, const QGradientStop& b) { return a.first < b.first; });
    if (type == 0x13) f->focal = std::clamp(r.S16() / 256.0, -1.0, 1.0);
    if (f->stops.isEmpty()) f->kind = FillStyle::Kind::None;
  } else if (type >= 0x40 && type <= 0x43) {
    f->kind = FillStyle::Kind::Bitmap;
    f->bitmap = r.U16();
    f->matrix = ReadMatrix(r);
    f->clipped = (type & 1) != 0;
    f->smooth = (type & 2) == 0;
  } else {
    return false;  // unknown style: its length is unknown too
  }
  return r.ok();
}

bool ReadLineStyle(Reader& r, int version, LineStyle* l) {
  l->width = r.U16();
  if (version < 4) {
    l->fill.kind = FillStyle::Kind::Solid;
    l->fill.color = version >= 3 ? ReadRgba(r) : ReadRgb(r);
    return r.ok();
  }
  const int a = r.U8();
  const int b = r.U8();
  auto cap = [](int v) {
    return v == 1 ? Qt::FlatCap : v == 2 ? Qt::SquareCap : Qt::RoundCap;
  };
  l->cap = cap(a >> 6);
  const int join = (a >> 4) & 3;
  l->join = join == 1 ? Qt::BevelJoin : join == 2 ? Qt::MiterJoin : Qt::RoundJoin;
  const bool hasFill = (a >> 3) & 1;
  (void)b;  // no-close flag and end cap: the start cap serves both ends
  if (join == 2) l->miter = std::clamp(r.U16() / 256.0, 1.0, 100.0);
  if (!hasFill) {
    l->fill.kind = FillStyle::Kind::Solid;
    l->fill.color = ReadRgba(r);
  } else if (!ReadFillStyle(r, 4, &l->fill)) {
    return false;
  }
  return r.ok();
}

bool ReadStyles(Reader& r, int version, std::vector<FillStyle>* fills, std::vector<LineStyle>* lines) {
  fills->clear();
  lines->clear();
  int count = r.U8();
  if (count == 0xFF && version >= 2) count = r.U16();
  for (int i = 0; i < count; ++i) {
    FillStyle f;
    if (!ReadFillStyle(r, version, &f)) return false;
    fills->push_back(f);
  }
  count = r.U8();
  if (count == 0xFF) count = r.U16();
  for (int i = 0; i < count; ++i) {
    LineStyle l;
    if (!ReadLineStyle(r, version, &l)) return false;
    lines->push_back(l);
  }
  return r.ok();
}

// Edges gathered under one set of style arrays.
struct LayerBuilder {
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::vector<std::vector<Seg>> fillSegs;  // per fill style, fill on the right
  std::vector<QPainterPath> linePaths;
  std::vector<Pt> lineEnds;

  void Reset() {
    fillSegs.assign(fills.size() + 1, {});
    linePaths.assign(lines.size() + 1, QPainterPath());
    lineEnds.assign(lines.size() + 1, Pt{INT64_MIN, INT64_MIN});
  }

  void Edge(const Seg& s, std::uint32_t fill0, std::uint32_t fill1, std::uint32_t line) {
    if (fill1 > 0 && fill1 < fillSegs.size()) fillSegs[fill1].push_back(s);
    if (fill0 > 0 && fill0 < fillSegs.size() && fill0 != fill1) fillSegs[fill0].push_back(s.Reversed());
    if (line > 0 && line < linePaths.size()) {
      QPainterPath& p = linePaths[line];
      if (lineEnds[line] != s.a) p.moveTo(s.a.F());
      AddSeg(p, s);
      lineEnds[line] = s.b;
    }
  }

  void Finish(Shape* out) {
    ShapeLayer layer;
    for (std::size_t i = 1; i < fillSegs.size(); ++i) {
      if (fillSegs[i].empty() || fills[i - 1].kind == FillStyle::Kind::None) continue;
      layer.fills.emplace_back(fills[i - 1], LinkFill(fillSegs[i]));
    }
    for (std::size_t i = 1; i < linePaths.size(); ++i) {
      if (linePaths[i].isEmpty()) continue;
      layer.lines.emplace_back(lines[i - 1], linePaths[i]);
    }
    if (!layer.fills.empty() || !layer.lines.empty()) out->layers.push_back(std::move(layer));
  }
};

}  // namespace

bool ParseShape(Reader& r, int version, Shape* out, std::size_t* budget) {
  out->bounds = ReadRect(r);
  if (version >= 4) {
    ReadRect(r);  // edge bounds
    r.U8();       // stroke hints and fill rule
  }
  LayerBuilder layer;
  if (!ReadStyles(r, version, &layer.fills, &layer.lines)) return false;
  layer.Reset();
  r.Align();
  int fillBits = static_cast<int>(r.UB(4));
  int lineBits = static_cast<int>(r.UB(4));
  std::uint32_t fill0 = 0, fill1 = 0, line = 0;
  Pt pen;
  while (r.ok()) {
    if (r.UB(1) == 0) {
      const std::uint32_t flags = r.UB(5);
      if (flags == 0) break;  // end of shape
      if (flags & 0x01) {
        const int n = static_cast<int>(r.UB(5));
        pen.x = r.SB(n);
        pen.y = r.SB(n);
      }
      if (flags & 0x02) fill0 = r.UB(fillBits);
      if (flags & 0x04) fill1 = r.UB(fillBits);
      if (flags & 0x08) line = r.UB(lineBits);
      if (flags & 0x10) {
        layer.Finish(out);
        if (!ReadStyles(r, version, &layer.fills, &layer.lines)) return !out->layers.empty();
        layer.Reset();
        r.Align();
        fillBits = static_cast<int>(r.UB(4));
        lineBits = static_cast<int>(r.UB(4));
        fill0 = fill1 = line = 0;
      }
      continue;
    }
    Seg s;
    s.a = pen;
    if (r.UB(1)) {  // straight
      const int n = static_cast<int>(r.UB(4)) + 2;
      std::int64_t dx = 0, dy = 0;
      if (r.UB(1)) {
        dx = r.SB(n);
        dy = r.SB(n);
      } else if (r.UB(1)) {
        dy = r.SB(n);
      } else {
        dx = r.SB(n);
      }
      s.b = Pt{pen.x + dx, pen.y + dy};
    } else {
      const int n = static_cast<int>(r.UB(4)) + 2;
      const std::int64_t cx = r.SB(n), cy = r.SB(n), ax = r.SB(n), ay = r.SB(n);
      s.curve = true;
      s.c = Pt{pen.x + cx, pen.y + cy};
      s.b = Pt{s.c.x + ax, s.c.y + ay};
    }
    if (!r.ok()) break;
    const std::size_t cost = s.curve ? 9 : 3;
    if (*budget < cost) break;  // the movie's shapes have used up what we hold
    *budget -= cost;
    layer.Edge(s, fill0, fill1, line);
    pen = s.b;
  }
  layer.Finish(out);
  return !out->layers.empty();
}

}  // namespace qv::swf
