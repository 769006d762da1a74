// The movie player control: reads a movie file whole, plays it on the
// stream sound's clock (or the frame rate), starts its event sounds, and
// draws the current frame when the widget is painted.
#include "qv/flash.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <cerrno>
#include <cmath>
#include <mutex>

#include "swf_movie.h"
#include "swf_sound.h"
#include "swf_stage.h"

namespace qv {

// ---- the movie without a clock ---------------------------------------------

struct SwfMovie::Impl {
  explicit Impl(std::shared_ptr<const swf::MovieData> movie) : data(movie), stage(std::move(movie)) {}
  std::shared_ptr<const swf::MovieData> data;
  swf::Stage stage;
  swf::StepResult first;  // what entering the first frame did
};

SwfMovie::SwfMovie(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SwfMovie::~SwfMovie() = default;

std::unique_ptr<SwfMovie> SwfMovie::Load(const QByteArray& bytes) {
  auto data = swf::ParseMovie(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              static_cast<std::size_t>(bytes.size()));
  if (!data) return nullptr;
  auto impl = std::make_unique<Impl>(std::move(data));
  impl->first = impl->stage.Start();
  return std::unique_ptr<SwfMovie>(new SwfMovie(std::move(impl)));
}

int SwfMovie::Version() const { return impl_->data->version; }
bool SwfMovie::Compressed() const { return impl_->data->compressed; }

QRectF SwfMovie::FrameRect() const {
  const QRectF& f = impl_->data->frame;
  return QRectF(f.x() / 20, f.y() / 20, f.width() / 20, f.height() / 20);
}

double SwfMovie::FrameRate() const { return impl_->data->FramesPerSecond(); }

int SwfMovie::TotalFrames() const {
  return impl_->data->declaredFrames > 0 ? impl_->data->declaredFrames : LoadedFrames();
}

int SwfMovie::LoadedFrames() const { return impl_->stage.LoadedFrames(); }
int SwfMovie::CurrentFrame() const { return impl_->stage.CurrentFrame(); }
bool SwfMovie::Playing() const { return impl_->stage.Playing(); }
bool SwfMovie::HasStreamSound() const { return impl_->data->hasStream; }

void SwfMovie::Step(bool loop) { impl_->stage.Step(loop); }

void SwfMovie::Render(QPainter& painter, const QRectF& box) { impl_->stage.Render(painter, box); }

std::vector<std::int16_t> SwfMovie::StreamSound(int frame, std::size_t maxFrames) const {
  return swf::DecodeStream(*impl_->data, frame, maxFrames);
}

// ---- the control -------------------------------------------------------------

namespace {

constexpr int kTickMs = 10;
constexpr int kMaxStepsPerTick = 30;  // catching up is spread over ticks
constexpr qint64 kStallMs = 2000;     // a sound output that stands still this long is left

// The whole of a regular file, at most the largest movie we read.
bool ReadMovieFile(const QString& path, QByteArray* out) {
  if (path.isEmpty()) return false;
  const QByteArray name = QFile::encodeName(path);
  int fd;
  do {
    fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 8 &&
            static_cast<std::uint64_t>(st.st_size) <= swf::kMaxFileBytes;
  if (ok) {
    try {
      out->resize(static_cast<qsizetype>(st.st_size));
      qsizetype done = 0;
      while (done < out->size()) {
        const ssize_t r = ::read(fd, out->data() + done, static_cast<std::size_t>(out->size() - done));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += r;
      }
      out->resize(done);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  ::close(fd);
  return ok && out->size() >= 8;
}

// A movie is parsed into many blocks that are freed together when the next
// one replaces it. The heap keeps up to kKeptHeapBytes of them for that
// next movie instead of giving them back to the system, which would fault
// every page in again while the title change waits; pictures stay on the
// heap up to kHeapPictureBytes rather than in mappings of their own.
constexpr int kKeptHeapBytes = 16 << 20;
constexpr int kHeapPictureBytes = 8 << 20;

void KeepFreedMovieHeap() {
  static std::once_flag once;
  std::call_once(once, [] {
    mallopt(M_TRIM_THRESHOLD, kKeptHeapBytes);
    mallopt(M_MMAP_THRESHOLD, kHeapPictureBytes);
  });
}

}  // namespace

struct FlashPlayer::State {
  QString movie;
  bool loop = true;
  std::unique_ptr<SwfMovie> doc;
  std::unique_ptr<swf::EventSounds> events;
  QTimer timer;

  // The current stretch of playing: the frames stepped since it began,
  // and its clock (the stream sound, else the wall clock from an offset).
  std::int64_t stepped = 0;
  std::unique_ptr<swf::StreamVoice> stream;
  std::uint64_t lastPlayed = 0;
  QElapsedTimer stall;
  double wallOffset = 0;  // seconds of the stretch before the wall clock took over
  QElapsedTimer wall;
  QElapsedTimer spriteClock;  // sprites playing on while the main timeline stands
  std::int64_t spriteSteps = 0;

  swf::Stage& stage() { return doc->impl_->stage; }
  const swf::MovieData& data() { return *doc->impl_->data; }

  void Unload() {
    timer.stop();
    stream.reset();
    events.reset();
    doc.reset();
  }

  void StartSounds(const std::vector<swf::SoundStart>& sounds) {
    if (!events) return;
    for (const swf::SoundStart& s : sounds) events->Start(s);
  }

  // Whether `frame` has a block of a stream sound we play.
  bool BlockAt(int frame) {
    if (!data().hasStream || !swf::CanDecode(data().stream)) return false;
    const auto& blocks = data().streamBlocks;
    return frame >= 0 && static_cast<std::size_t>(frame) < blocks.size() &&
           blocks[static_cast<std::size_t>(frame)].size > 0;
  }

  // A new stretch from the frame shown: on the stream sound when the
  // movie has a block here, else on the wall clock. A sound given up
  // (its output stood still) comes back only after a gap in its blocks.
  void StartStretch() {
    stepped = 0;
    stream.reset();
    wallOffset = 0;
    wall.restart();
    stall.restart();
    lastPlayed = 0;
    spriteSteps = 0;
    spriteClock.restart();
    if (stage().Playing() && BlockAt(stage().CurrentFrame()))
      stream = std::make_unique<swf::StreamVoice>(doc->impl_->data, stage().CurrentFrame());
  }

  // The wall clock takes over from the sound, where the sound was.
  void LeaveSound(std::uint64_t played) {
    stream.reset();
    wallOffset = static_cast<double>(played) / swf::kEngineRate;
    wall.restart();
  }

  // Seconds into the stretch.
  double Clock() {
    if (stream) {
      const swf::StreamVoice::Progress p = stream->Poll();
      if (!p.inEngine || p.ended) {
        LeaveSound(p.inEngine ? p.played : lastPlayed);
      } else {
        if (p.played != lastPlayed || p.waiting) {
          // Moving, or waiting for its decoder: the movie waits with it.
          lastPlayed = p.played;
          stall.restart();
        } else if (stall.elapsed() > kStallMs) {
          LeaveSound(lastPlayed);  // the output stands still: go on without the sound
        }
        if (stream) return static_cast<double>(p.played) / swf::kEngineRate;
      }
    }
    return wallOffset + wall.elapsed() / 1000.0;
  }

  // Runs the steps the clock asks for; true when the picture changed.
  bool Tick() {
    if (!doc) return false;
    swf::Stage& st = stage();
    const double fps = data().FramesPerSecond();
    bool changed = false;
    if (st.Playing()) {
      const auto due = static_cast<std::int64_t>(std::floor(Clock() * fps));
      for (int n = 0; n < kMaxStepsPerTick && st.Playing() && stepped < due; ++n) {
        const swf::StepResult r = st.Step(loop);
        ++stepped;
        changed = true;
        StartSounds(r.sounds);
        const int f = st.CurrentFrame();
        if (r.jumped || r.stopped || (!stream && BlockAt(f) && !BlockAt(f - 1))) {
          StartStretch();
          break;
        }
      }
    } else if (st.HasSprites()) {
      const auto due = static_cast<std::int64_t>(std::floor(spriteClock.elapsed() / 1000.0 * fps));
      for (int n = 0; n < kMaxStepsPerTick && spriteSteps < due; ++n) {
        StartSounds(st.Step(loop).sounds);
        ++spriteSteps;
        changed = true;
      }
    }
    if (events) events->Tidy();
    if (!st.Playing() && !st.HasSprites()) timer.stop();
    return changed;
  }
};

FlashPlayer::FlashPlayer(QWidget* parent) : QWidget(parent), d_(std::make_unique<State>()) {
  KeepFreedMovieHeap();
  // Drawn over the container, and no input of its own.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
  d_->timer.setTimerType(Qt::PreciseTimer);
  d_->timer.setInterval(kTickMs);
  connect(&d_->timer, &QTimer::timeout, this, [this] {
    if (d_->Tick()) update();
  });
}

FlashPlayer::~FlashPlayer() { d_->Unload(); }

QString FlashPlayer::Movie() const { return d_->movie; }

void FlashPlayer::SetMovie(const QString& path) {
  State& d = *d_;
  d.movie = path;
  d.Unload();
  QByteArray bytes;
  if (ReadMovieFile(path, &bytes)) d.doc = SwfMovie::Load(bytes);
  if (d.doc) {
    d.events = std::make_unique<swf::EventSounds>(d.doc->impl_->data);
    d.StartSounds(d.doc->impl_->first.sounds);
    d.StartStretch();
    if (d.stage().Playing() || d.stage().HasSprites()) d.timer.start();
  }
  update();
}

bool FlashPlayer::Loop() const { return d_->loop; }
void FlashPlayer::SetLoop(bool loop) { d_->loop = loop; }
bool FlashPlayer::Playing() const { return d_->doc && d_->doc->Playing(); }
int FlashPlayer::CurrentFrame() const { return d_->doc ? d_->doc->CurrentFrame() : 0; }
int FlashPlayer::TotalFrames() const { return d_->doc ? d_->doc->TotalFrames() : 0; }

qint64 FlashPlayer::SoundFramesPlayed() const {
  if (!d_->stream) return -1;
  const swf::StreamVoice::Progress p = d_->stream->Poll();
  return p.inEngine ? static_cast<qint64>(p.played) : -1;
}

void FlashPlayer::paintEvent(QPaintEvent*) {
  if (!d_->doc) return;
  QPainter p(this);
  d_->doc->Render(p, QRectF(rect()));
}

}  // namespace qv
