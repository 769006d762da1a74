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
  first_ = QPixmap();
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

QImage AniGif::ReadFrame() {
  QImage image = reader_->read();
  if (image.isNull() || !WithinBounds(image.size())) return {};
  const int delay = reader_->nextImageDelay();
  if (readerNext_ < FrameCount()) {
    delays_[static_cast<std::size_t>(readerNext_)] = delay > kShortestDelayMs ? delay : kDefaultDelayMs;
  }
  ++readerNext_;
  return image;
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
  // Counted without decoding; the frames after the first are decoded when
  // they are due.
  delays_.assign(static_cast<std::size_t>(std::clamp(reader_->imageCount(), 1, maxFrames)), 0);
  QImage image = ReadFrame();
  if (image.isNull()) {
    Clear();
    return false;
  }
  // Held on the first frame until Play.
  first_ = QPixmap::fromImage(std::move(image));
  setPixmap(first_);
  current_ = 0;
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
  if (n == 0) {
    setPixmap(first_);
    current_ = 0;
    return true;
  }
  if (!reader_ || n < readerNext_) {
    if (!RewindReader()) return false;
  }
  QImage image;
  while (readerNext_ <= n) {
    const int at = readerNext_;
    image = ReadFrame();
    if (image.isNull()) {
      // The picture ends before the frame it counted: it plays up to there.
      delays_.resize(static_cast<std::size_t>(std::max(at, 1)));
      reader_.reset();
      return false;
    }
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
