#include "qv/anigif.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>

namespace qv {
namespace {

// A frame whose picture gives it no delay, or one of 10 ms or less, shows
// for 100 ms, as browsers show it; a picture cannot make the control spin.
constexpr int kShortestDelayMs = 10;
constexpr int kDefaultDelayMs = 100;
// The reader refuses to allocate more than this for one frame (MB); a
// bounded canvas needs 8.
constexpr int kReaderAllocationLimitMb = 16;

// The canvas (logical screen) a GIF declares; empty when it is no GIF.
QSize CanvasOf(const QByteArray& d) {
  if (d.size() < 10 || !(d.startsWith("GIF87a") || d.startsWith("GIF89a"))) return {};
  auto u16 = [&d](int at) {
    return static_cast<int>(static_cast<uchar>(d[at])) | (static_cast<int>(static_cast<uchar>(d[at + 1])) << 8);
  };
  return {u16(6), u16(8)};
}

bool WithinBounds(const QSize& s) {
  return !s.isEmpty() && s.width() <= AniGif::kMaxCanvasWidth && s.height() <= AniGif::kMaxCanvasHeight;
}

}  // namespace

AniGif::AniGif(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Advance(); });
}

AniGif::~AniGif() { Clear(); }

void AniGif::Clear() {
  timer_.stop();
  playing_ = false;
  current_ = -1;
  reader_.reset();
  buffer_.reset();
  readerNext_ = 0;
  data_.clear();
  delays_.clear();
  frames_.clear();
  frames_.shrink_to_fit();
  QLabel::clear();
}

bool AniGif::RewindReader() {
  reader_.reset();
  buffer_ = std::make_unique<QBuffer>(&data_);
  if (!buffer_->open(QIODevice::ReadOnly)) return false;
  reader_ = std::make_unique<QImageReader>(buffer_.get(), QByteArray("gif"));
  reader_->setAllocationLimit(kReaderAllocationLimitMb);
  readerNext_ = 0;
  return true;
}

bool AniGif::LoadFromData(const QByteArray& data) {
  Clear();
  const QSize canvas = CanvasOf(data);
  if (!WithinBounds(canvas)) return false;
  const qint64 canvasPixels = qint64{canvas.width()} * canvas.height();
  const int maxFrames = static_cast<int>(std::clamp<qint64>(kMaxLoopPixels / canvasPixels, 1, kMaxFrames));
  data_ = data;
  if (!RewindReader() || !reader_->canRead()) {
    Clear();
    return false;
  }
  // Reads every frame once: counts them, takes their delays and keeps them
  // while they fit the cache.
  qint64 kept = 0;
  bool keep = true;
  while (static_cast<int>(delays_.size()) < maxFrames) {
    QImage image = reader_->read();
    if (image.isNull()) break;
    if (!WithinBounds(image.size())) {
      Clear();
      return false;
    }
    const int delay = reader_->nextImageDelay();
    delays_.push_back(delay > kShortestDelayMs ? delay : kDefaultDelayMs);
    kept += image.sizeInBytes();
    if (keep && kept > kFrameCacheBytes) {
      keep = false;
      frames_.clear();
      frames_.shrink_to_fit();
    }
    if (keep) frames_.push_back(QPixmap::fromImage(std::move(image)));
  }
  if (delays_.empty()) {
    Clear();
    return false;
  }
  if (keep) {
    reader_.reset();
    buffer_.reset();
  } else if (!RewindReader()) {
    Clear();
    return false;
  }
  // Held on the first frame until Play.
  if (!ShowFrame(0)) {
    Clear();
    return false;
  }
  return true;
}

bool AniGif::LoadFromFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    Clear();
    return false;
  }
  return LoadFromData(f.readAll());
}

bool AniGif::ShowFrame(int n) {
  if (!frames_.empty()) {
    setPixmap(frames_[static_cast<std::size_t>(n)]);
    current_ = n;
    return true;
  }
  if (!reader_ || n < readerNext_) {
    if (!RewindReader()) return false;
  }
  QImage image;
  while (readerNext_ <= n) {
    image = reader_->read();
    if (image.isNull()) return false;
    ++readerNext_;
  }
  setPixmap(QPixmap::fromImage(std::move(image)));
  current_ = n;
  return true;
}

void AniGif::ScheduleNext() {
  if (playing_ && current_ >= 0) timer_.start(delays_[static_cast<std::size_t>(current_)]);
}

void AniGif::Advance() {
  if (!playing_ || delays_.empty()) return;
  const int next = (current_ + 1) % FrameCount();
  // The picture loops regardless of what it says about repeating.
  if (!ShowFrame(next) && !ShowFrame(0)) {
    playing_ = false;
    return;
  }
  ScheduleNext();
}

void AniGif::Play() {
  if (delays_.empty()) return;
  if (playing_ && timer_.isActive()) return;
  playing_ = true;
  ScheduleNext();
}

void AniGif::Stop() {
  playing_ = false;
  timer_.stop();
}

void AniGif::SetFrame(int n) {
  if (n < 0 || n >= FrameCount()) return;
  if (!ShowFrame(n)) return;
  if (playing_) ScheduleNext();
}

int AniGif::CurrentFrame() const { return current_; }

int AniGif::FrameCount() const { return static_cast<int>(delays_.size()); }

}  // namespace qv
