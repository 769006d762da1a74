#pragma once
// A movie being played: the main timeline and every placed sprite with
// their display lists, frame by frame, and drawing of the current frame.
#include <QImage>
#include <QPainter>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "swf_movie.h"

namespace qv::swf {

// Bounds on the work of one step and one drawing.
constexpr int kMaxLevels = 8;                    // sprites within sprites
constexpr int kMaxSpriteInstances = 1024;        // live at once
constexpr std::size_t kStepBudget = 200000;      // controls applied per step
constexpr int kJumpsPerStep = 8;                 // go-to-frame chains per step
constexpr std::size_t kDrawBudget = 50000;       // paths drawn per frame
constexpr std::size_t kBitmapCacheBytes = std::size_t{192} << 20;

struct TimelineState;

// One placed character.
struct Instance {
  std::uint16_t character = 0;
  QTransform matrix;
  ColorTransform color;
  std::uint16_t clipDepth = 0;
  std::unique_ptr<TimelineState> sprite;  // for a sprite
};

struct TimelineState {
  TimelineState(const Timeline* t, int lvl, int* liveCount, std::uint64_t born);
  ~TimelineState();
  TimelineState(const TimelineState&) = delete;
  TimelineState& operator=(const TimelineState&) = delete;

  const Timeline* timeline;
  int level;
  int* live;
  std::uint64_t bornAt;  // the step that made it
  int frame = 0;
  bool playing = true;
  std::map<std::uint16_t, Instance> list;  // by depth
};

// What a step did to the main timeline, and the sounds it started.
struct StepResult {
  bool moved = false;   // the main timeline's frame changed
  bool jumped = false;  // not to the next frame: back to the first, or a go-to
  bool stopped = false;  // it stopped (an action, or its end without loop)
  std::vector<SoundStart> sounds;
};

class Stage {
 public:
  explicit Stage(std::shared_ptr<const MovieData> movie);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  const MovieData& movie() const { return *movie_; }
  const std::shared_ptr<const MovieData>& shared() const { return movie_; }

  // Enters the first frame; its sounds and actions run.
  StepResult Start();
  // One frame on for every playing timeline; the main timeline goes back
  // to its first frame at its end with `loop`, and stops there without.
  StepResult Step(bool loop);

  int CurrentFrame() const { return root_->frame; }
  bool Playing() const { return root_->playing; }
  int LoadedFrames() const { return static_cast<int>(movie_->main.frames.size()); }
  bool HasSprites() const { return live_ > 0; }

  // Draws the current frame into `box`, whole, its proportions kept,
  // centred, clipped to the movie's frame. No background is painted.
  void Render(QPainter& p, const QRectF& box);

 private:
  void EnterFrame(TimelineState& ts, int frame, StepResult* out, bool isRoot);
  void StepTimeline(TimelineState& ts, bool isRoot, bool loop, StepResult* out);
  void RunActions(TimelineState& ts, bool isRoot, StepResult* out);
  void JumpTo(TimelineState& ts, int frame);
  void Apply(TimelineState& ts, const Control& c, StepResult* sounds);
  void ApplyFrame(TimelineState& ts, int frame, StepResult* sounds);

  void RenderList(QPainter& p, const std::map<std::uint16_t, Instance>& list,
                  const QTransform& parent, const ColorTransform& parentColor, int level);
  void Draw(QPainter& p, const Instance& inst, const QTransform& t, const ColorTransform& cx,
            int level);
  void DrawShape(QPainter& p, const Shape& shape, const QTransform& t, const ColorTransform& cx);
  QBrush FillBrush(const FillStyle& f, const ColorTransform& cx);
  void CollectClip(const Instance& inst, const QTransform& t, QPainterPath* out, int level);
  QImage BitmapImage(std::uint16_t id, const ColorTransform& cx);
  bool Visible(const QRectF& device) const;

  std::shared_ptr<const MovieData> movie_;
  int live_ = 0;
  std::uint64_t stepCount_ = 0;
  std::size_t budget_ = 0;  // controls left in this step
  int jumps_ = 0;           // go-to-frames left in this step
  std::unique_ptr<TimelineState> root_;

  struct CachedBitmap {
    bool tried = false;
    QImage image;
    ColorTransform tint;
    QImage tinted;
  };
  std::unordered_map<std::uint16_t, CachedBitmap> bitmaps_;
  std::size_t cacheBytes_ = 0;
  std::size_t drawBudget_ = 0;
  QRectF viewport_;
};

}  // namespace qv::swf
