#include "qv/anigif.h"

#include <QFile>
#include <QImageReader>

namespace qv {
namespace {
// A bound on frames counted while checking a picture.
constexpr int kMaxFrames = 10000;

// Frames a GIF image decodes to; 0 when it is not a readable GIF.
int CountFrames(const QByteArray& data) {
  QBuffer probe;
  probe.setData(data);
  if (!probe.open(QIODevice::ReadOnly)) return 0;
  QImageReader reader(&probe, "gif");
  if (!reader.canRead()) return 0;
  int n = 0;
  while (n < kMaxFrames) {
    QImage img = reader.read();
    if (img.isNull()) break;
    ++n;
  }
  return n;
}
}  // namespace

AniGif::AniGif(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

AniGif::~AniGif() { Clear(); }

void AniGif::Clear() {
  playing_ = false;
  frameCount_ = 0;
  if (movie_) movie_->disconnect(this);
  movie_.reset();
  buffer_.reset();
  data_.clear();
  QLabel::clear();
}

bool AniGif::LoadFromData(const QByteArray& data) {
  Clear();
  int frames = CountFrames(data);
  if (frames == 0) return false;
  data_ = data;
  buffer_ = std::make_unique<QBuffer>(&data_);
  buffer_->open(QIODevice::ReadOnly);
  movie_ = std::make_unique<QMovie>(buffer_.get(), QByteArray("gif"));
  movie_->setCacheMode(QMovie::CacheAll);
  if (!movie_->isValid()) {
    Clear();
    return false;
  }
  frameCount_ = frames;
  connect(movie_.get(), &QMovie::frameChanged, this, [this] { ShowCurrent(); });
  // The picture may say to play once; the control loops regardless.
  connect(movie_.get(), &QMovie::finished, this, [this] { Restart(); }, Qt::QueuedConnection);
  // Held paused on the first frame until Play.
  movie_->start();
  movie_->setPaused(true);
  ShowCurrent();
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

void AniGif::ShowCurrent() {
  if (movie_) setPixmap(movie_->currentPixmap());
}

void AniGif::Restart() {
  if (movie_ && playing_ && movie_->state() == QMovie::NotRunning) movie_->start();
}

void AniGif::Play() {
  if (!movie_) return;
  playing_ = true;
  if (movie_->state() == QMovie::Paused)
    movie_->setPaused(false);
  else if (movie_->state() == QMovie::NotRunning)
    movie_->start();
}

void AniGif::Stop() {
  if (!movie_) return;
  playing_ = false;
  if (movie_->state() == QMovie::Running) movie_->setPaused(true);
}

void AniGif::SetFrame(int n) {
  if (!movie_ || n < 0 || n >= frameCount_) return;
  movie_->jumpToFrame(n);
  ShowCurrent();
}

int AniGif::CurrentFrame() const { return movie_ ? movie_->currentFrameNumber() : -1; }

int AniGif::FrameCount() const { return frameCount_; }

}  // namespace qv
