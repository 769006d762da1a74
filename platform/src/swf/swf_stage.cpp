// Playing a parsed movie: display lists built frame by frame from the
// timelines' controls, the stop, play and go-to-frame actions, sprites
// with timelines of their own, and the drawing of the current frame.
#include "swf_stage.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPen>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

#include "swf_bitmap.h"

namespace qv::swf {

TimelineState::TimelineState(const Timeline* t, int lvl, int* liveCount, std::uint64_t born)
    : timeline(t), level(lvl), live(liveCount), bornAt(born) {
  if (live) ++*live;
}

TimelineState::~TimelineState() {
  list.clear();
  if (live) --*live;
}

Stage::Stage(std::shared_ptr<const MovieData> movie) : movie_(std::move(movie)) {
  root_ = std::make_unique<TimelineState>(&movie_->main, 0, nullptr, 0);
}

Stage::~Stage() = default;

// ---- timelines -------------------------------------------------------------

StepResult Stage::Start() {
  StepResult out;
  ++stepCount_;
  budget_ = kStepBudget;
  jumps_ = kJumpsPerStep;
  root_->list.clear();
  root_->playing = true;
  EnterFrame(*root_, 0, &out, true);
  out.moved = true;
  out.stopped = !root_->playing;
  return out;
}

StepResult Stage::Step(bool loop) {
  StepResult out;
  ++stepCount_;
  budget_ = kStepBudget;
  jumps_ = kJumpsPerStep;
  const bool was = root_->playing;
  StepTimeline(*root_, true, loop, &out);
  out.stopped = was && !root_->playing;
  return out;
}

void Stage::EnterFrame(TimelineState& ts, int frame, StepResult* out, bool isRoot) {
  ApplyFrame(ts, frame, out);
  ts.frame = frame;
  RunActions(ts, isRoot, out);
}

void Stage::ApplyFrame(TimelineState& ts, int frame, StepResult* out) {
  const Frame& f = ts.timeline->frames[static_cast<std::size_t>(frame)];
  for (const Control& c : f.controls) Apply(ts, c, out);
  if (out) out->sounds.insert(out->sounds.end(), f.sounds.begin(), f.sounds.end());
}

void Stage::Apply(TimelineState& ts, const Control& c, StepResult* out) {
  if (budget_ == 0) return;
  --budget_;
  if (c.remove) {
    ts.list.erase(c.place.depth);
    return;
  }
  const Place& p = c.place;
  auto it = ts.list.find(p.depth);
  Instance* inst = nullptr;
  bool fresh = false;
  if (p.move) {
    if (it == ts.list.end()) {
      if (!p.hasCharacter) return;
      inst = &ts.list[p.depth];
      fresh = true;
    } else {
      inst = &it->second;
      if (p.hasCharacter && p.character != inst->character) {
        inst->sprite.reset();
        fresh = true;
      }
    }
  } else {
    if (!p.hasCharacter) return;
    inst = &ts.list[p.depth];
    *inst = Instance{};
    fresh = true;
  }
  if (fresh) inst->character = p.character;
  if (p.hasMatrix) inst->matrix = p.matrix;
  if (p.hasColor) inst->color = p.color;
  if (p.hasClip) inst->clipDepth = p.clipDepth;
  if (!fresh) return;
  const Character* ch = movie_->Find(inst->character);
  if (ch && ch->kind == Character::Kind::Sprite && ts.level + 1 < kMaxLevels &&
      live_ < kMaxSpriteInstances) {
    inst->sprite = std::make_unique<TimelineState>(&movie_->sprites[ch->index], ts.level + 1, &live_,
                                                   stepCount_);
    EnterFrame(*inst->sprite, 0, out, false);
  }
}

void Stage::JumpTo(TimelineState& ts, int frame) {
  if (frame > ts.frame) {
    for (int f = ts.frame + 1; f <= frame; ++f) ApplyFrame(ts, f, nullptr);
  } else {
    // Rebuilt from the first frame; sprites that stay where they were
    // keep playing on.
    std::map<std::uint16_t, Instance> old;
    old.swap(ts.list);
    for (int f = 0; f <= frame; ++f) ApplyFrame(ts, f, nullptr);
    for (auto& [depth, inst] : ts.list) {
      auto o = old.find(depth);
      if (o != old.end() && o->second.character == inst.character && o->second.sprite && inst.sprite)
        inst.sprite = std::move(o->second.sprite);
    }
  }
  ts.frame = frame;
}

void Stage::RunActions(TimelineState& ts, bool isRoot, StepResult* out) {
  const std::vector<Action>* actions = &ts.timeline->frames[static_cast<std::size_t>(ts.frame)].actions;
  while (actions && !actions->empty()) {
    int target = -1;
    for (const Action& a : *actions) {
      switch (a.kind) {
        case Action::Kind::Play:
          ts.playing = true;
          break;
        case Action::Kind::Stop:
          ts.playing = false;
          break;
        case Action::Kind::GotoFrame:
          target = a.frame;  // goes there and stops, unless a play follows
          ts.playing = false;
          break;
      }
    }
    actions = nullptr;
    if (target < 0 || jumps_ <= 0) break;
    --jumps_;
    const int last = static_cast<int>(ts.timeline->frames.size()) - 1;
    target = std::min(target, last);
    if (target == ts.frame) break;
    JumpTo(ts, target);
    const Frame& f = ts.timeline->frames[static_cast<std::size_t>(target)];
    if (out) out->sounds.insert(out->sounds.end(), f.sounds.begin(), f.sounds.end());
    if (isRoot && out) out->moved = out->jumped = true;
    actions = &f.actions;
  }
}

void Stage::StepTimeline(TimelineState& ts, bool isRoot, bool loop, StepResult* out) {
  if (ts.playing) {
    const int n = static_cast<int>(ts.timeline->frames.size());
    const int next = ts.frame + 1;
    if (next < n) {
      EnterFrame(ts, next, out, isRoot);
      if (isRoot) out->moved = true;
    } else if (isRoot && !loop) {
      ts.playing = false;
    } else if (n > 1) {
      JumpTo(ts, 0);
      const Frame& f = ts.timeline->frames.front();
      out->sounds.insert(out->sounds.end(), f.sounds.begin(), f.sounds.end());
      if (isRoot) out->moved = out->jumped = true;
      RunActions(ts, isRoot, out);
    }
  }
  // Sprites placed before this step go one frame on too.
  for (auto& [depth, inst] : ts.list) {
    if (inst.sprite && inst.sprite->bornAt < stepCount_) StepTimeline(*inst.sprite, false, true, out);
  }
}

// ---- drawing ---------------------------------------------------------------

namespace {

constexpr double kMaxDeviceExtent = 1e6;  // pixels: larger objects are not drawn
constexpr double kMaxPenWidth = 1e4;

bool Finite(const QRectF& r) {
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height());
}

}  // namespace

bool Stage::Visible(const QRectF& device) const {
  if (!Finite(device) || device.width() > kMaxDeviceExtent || device.height() > kMaxDeviceExtent)
    return false;
  return device.intersects(viewport_);
}

void Stage::Render(QPainter& p, const QRectF& box) {
  const QRectF f = movie_->frame;
  if (!(box.width() > 0) || !(box.height() > 0)) return;
  const double s = std::min(box.width() / f.width(), box.height() / f.height());
  if (!(s > 0) || !std::isfinite(s)) return;
  const QSizeF size(f.width() * s, f.height() * s);
  const QPointF origin(box.x() + (box.width() - size.width()) / 2,
                       box.y() + (box.height() - size.height()) / 2);
  const QTransform world = p.worldTransform();
  const QTransform base = QTransform::fromTranslate(-f.x(), -f.y()) * QTransform::fromScale(s, s) *
                          QTransform::fromTranslate(origin.x(), origin.y()) * world;
  p.save();
  p.setClipRect(QRectF(origin, size), Qt::IntersectClip);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
  viewport_ = world.mapRect(QRectF(origin, size));
  drawBudget_ = kDrawBudget;
  RenderList(p, root_->list, base, ColorTransform(), 0);
  p.restore();
}

void Stage::RenderList(QPainter& p, const std::map<std::uint16_t, Instance>& list,
                       const QTransform& parent, const ColorTransform& parentColor, int level) {
  std::vector<std::uint16_t> clips;  // open clip layers: the depth each reaches
  for (const auto& [depth, inst] : list) {
    while (!clips.empty() && depth > clips.back()) {
      p.restore();
      clips.pop_back();
    }
    if (drawBudget_ == 0) break;
    const QTransform t = inst.matrix * parent;
    const ColorTransform cx = inst.color.Then(parentColor);
    if (inst.clipDepth > 0) {
      QPainterPath clip;
      clip.setFillRule(Qt::WindingFill);
      CollectClip(inst, t, &clip, level);
      p.save();
      p.setTransform(QTransform());
      p.setClipPath(clip, Qt::IntersectClip);
      clips.push_back(inst.clipDepth);
      continue;
    }
    Draw(p, inst, t, cx, level);
  }
  while (!clips.empty()) {
    p.restore();
    clips.pop_back();
  }
}

void Stage::Draw(QPainter& p, const Instance& inst, const QTransform& t, const ColorTransform& cx,
                 int level) {
  const Character* ch = movie_->Find(inst.character);
  if (!ch) return;
  switch (ch->kind) {
    case Character::Kind::Shape:
      DrawShape(p, movie_->shapes[ch->index], t, cx);
      return;
    case Character::Kind::Bitmap: {
      const QImage image = BitmapImage(inst.character, cx);
      if (image.isNull()) return;
      const QTransform bt = QTransform::fromScale(20, 20) * t;  // a pixel is 20 twips
      if (!bt.isInvertible() || !Visible(bt.mapRect(QRectF(image.rect())))) return;
      --drawBudget_;
      p.setTransform(bt);
      p.drawImage(QPointF(0, 0), image);
      return;
    }
    case Character::Kind::Sprite:
      if (inst.sprite && level + 1 < kMaxLevels) RenderList(p, inst.sprite->list, t, cx, level + 1);
      return;
    case Character::Kind::Sound:
      return;
  }
}

QBrush Stage::FillBrush(const FillStyle& f, const ColorTransform& cx) {
  switch (f.kind) {
    case FillStyle::Kind::Solid:
      return QBrush(cx.Apply(f.color));
    case FillStyle::Kind::Linear:
    case FillStyle::Kind::Radial: {
      if (!f.matrix.isInvertible()) return QBrush(cx.Apply(f.stops.first().second));
      QGradientStops stops;
      for (const QGradientStop& s : f.stops) stops.append({s.first, cx.Apply(s.second)});
      QBrush brush;
      if (f.kind == FillStyle::Kind::Linear) {
        QLinearGradient g(-16384, 0, 16384, 0);
        g.setStops(stops);
        g.setSpread(f.spread);
        brush = QBrush(g);
      } else {
        QRadialGradient g(QPointF(0, 0), 16384, QPointF(f.focal * 16384, 0));
        g.setStops(stops);
        g.setSpread(f.spread);
        brush = QBrush(g);
      }
      brush.setTransform(f.matrix);
      return brush;
    }
    case FillStyle::Kind::Bitmap: {
      const QImage image = BitmapImage(f.bitmap, cx);
      if (image.isNull() || !f.matrix.isInvertible()) return QBrush(Qt::NoBrush);
      QBrush brush(image);
      brush.setTransform(f.matrix);
      return brush;
    }
    case FillStyle::Kind::None:
      break;
  }
  return QBrush(Qt::NoBrush);
}

void Stage::DrawShape(QPainter& p, const Shape& shape, const QTransform& t, const ColorTransform& cx) {
  if (!t.isInvertible()) return;
  if (!Visible(t.mapRect(shape.bounds).adjusted(-2, -2, 2, 2))) return;
  for (const ShapeLayer& layer : shape.layers) {
    for (const auto& [fill, path] : layer.fills) {
      if (drawBudget_ == 0) return;
      --drawBudget_;
      p.setTransform(t);
      if (fill.kind == FillStyle::Kind::Bitmap && fill.clipped) {
        const QImage image = BitmapImage(fill.bitmap, cx);
        const QTransform bt = fill.matrix * t;
        if (image.isNull() || !bt.isInvertible()) continue;
        p.save();
        p.setClipPath(path, Qt::IntersectClip);
        p.setRenderHint(QPainter::SmoothPixmapTransform, fill.smooth);
        p.setTransform(bt);
        p.drawImage(QPointF(0, 0), image);
        p.restore();
        continue;
      }
      const QBrush brush = FillBrush(fill, cx);
      if (brush.style() == Qt::NoBrush) continue;
      p.setRenderHint(QPainter::SmoothPixmapTransform, fill.smooth);
      p.fillPath(path, brush);
    }
    const double scale = std::sqrt(std::abs(t.determinant()));
    for (const auto& [line, path] : layer.lines) {
      if (drawBudget_ == 0) return;
      --drawBudget_;
      const double deviceWidth = line.width * scale;
      if (!(deviceWidth <= kMaxPenWidth)) continue;
      const QBrush brush = FillBrush(line.fill, cx);
      if (brush.style() == Qt::NoBrush) continue;
      QPen pen(brush, deviceWidth < 1.0 ? 0.0 : line.width, Qt::SolidLine, line.cap, line.join);
      pen.setMiterLimit(line.miter);
      if (deviceWidth < 1.0) pen.setCosmetic(true);  // a hairline stays one pixel wide
      p.setTransform(t);
      p.strokePath(path, pen);
    }
  }
}

void Stage::CollectClip(const Instance& inst, const QTransform& t, QPainterPath* out, int level) {
  const Character* ch = movie_->Find(inst.character);
  if (!ch || !t.isInvertible()) return;
  if (ch->kind == Character::Kind::Shape) {
    const Shape& shape = movie_->shapes[ch->index];
    if (!Visible(t.mapRect(shape.bounds).adjusted(-2, -2, 2, 2))) return;
    for (const ShapeLayer& layer : shape.layers)
      for (const auto& fill : layer.fills) out->addPath(t.map(fill.second));
  } else if (ch->kind == Character::Kind::Bitmap) {
    const QImage image = BitmapImage(inst.character, ColorTransform());
    if (!image.isNull()) {
      QPainterPath r;
      r.addRect(QRectF(image.rect()));
      out->addPath((QTransform::fromScale(20, 20) * t).map(r));
    }
  } else if (ch->kind == Character::Kind::Sprite && inst.sprite && level + 1 < kMaxLevels) {
    for (const auto& [depth, child] : inst.sprite->list) CollectClip(child, child.matrix * t, out, level + 1);
  }
}

QImage Stage::BitmapImage(std::uint16_t id, const ColorTransform& cx) {
  const Character* ch = movie_->Find(id);
  if (!ch || ch->kind != Character::Kind::Bitmap) return {};
  CachedBitmap& c = bitmaps_[id];
  if (!c.tried) {
    c.tried = true;
    c.image = DecodeBitmap(*movie_, movie_->bitmaps[ch->index]);
    const std::size_t bytes = static_cast<std::size_t>(c.image.sizeInBytes());
    if (cacheBytes_ + bytes > kBitmapCacheBytes) {
      // Over the budget: the others are decoded again when next needed.
      for (auto& [other, entry] : bitmaps_) {
        if (&entry == &c) continue;
        entry = CachedBitmap{};
      }
      cacheBytes_ = 0;
    }
    cacheBytes_ += bytes;
  }
  if (c.image.isNull() || cx.IsIdentity()) return c.image;
  if (!c.tinted.isNull() && c.tint == cx) return c.tinted;
  c.tinted = TintBitmap(c.image, cx);
  c.tint = cx;
  return c.tinted;
}

}  // namespace qv::swf
