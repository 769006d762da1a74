// Cursor handles and the system's normal arrow: desktop-wide on X11, on the
// program's own windows elsewhere.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>
#include <mutex>

#include "qv/cursor.h"
#include "x11.h"

namespace qv {
namespace {

constexpr CursorHandle kShownCursor = 1;  // GetCursor's handle
constexpr qint64 kMaxCursorFile = 16 * 1024 * 1024;

struct Entry {
  bool platformArrow = false;  // the platform's own arrow, no images
  std::vector<CursorStepImage> steps;
};

std::mutex gMutex;
std::map<CursorHandle, Entry> gHandles;
CursorHandle gNext = 0x100;
std::vector<CursorStepImage> gArrow;  // the arrow as last set; empty: the platform's own

CursorHandle Add(Entry e) {
  std::lock_guard<std::mutex> lock(gMutex);
  const CursorHandle h = gNext++;
  gHandles.emplace(h, std::move(e));
  return h;
}

std::optional<QByteArray> ReadSmallFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxCursorFile) {
    close(fd);
    return std::nullopt;
  }
  QByteArray data;
  char buf[65536];
  for (;;) {
    const ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0 || data.size() + r > kMaxCursorFile) {
      close(fd);
      if (r == 0) return data;
      return std::nullopt;
    }
    data.append(buf, r);
  }
}

// The arrow on the program's own windows: every top-level window that sets
// no pointer of its own shows the current step.
class WindowArrow : public QObject {
 public:
  static WindowArrow* Get() {
    static QPointer<WindowArrow> instance;
    if (!instance && qApp) instance = new WindowArrow(qApp);
    return instance;
  }

  void Show(const std::vector<CursorStepImage>& steps) {
    timer_.stop();
    cursors_.clear();
    delays_.clear();
    step_ = 0;
    for (const CursorStepImage& s : steps) {
      cursors_.emplace_back(QPixmap::fromImage(s.image), s.hotspot.x(), s.hotspot.y());
      delays_.push_back(qMax(s.delayMs, 16));
    }
    if (cursors_.empty()) qApp->removeEventFilter(this);
    else qApp->installEventFilter(this);
    ApplyAll();
    if (cursors_.size() > 1) timer_.start(delays_[0]);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show && o->isWidgetType()) {
      auto* w = static_cast<QWidget*>(o);
      if (w->isWindow()) Apply(w);
    }
    return false;
  }

 private:
  explicit WindowArrow(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this]() {
      step_ = (step_ + 1) % cursors_.size();
      ApplyAll();
      timer_.start(delays_[step_]);
    });
  }

  void ApplyAll() {
    for (QWidget* w : QApplication::topLevelWidgets()) Apply(w);
  }

  void Apply(QWidget* w) {
    static const char* kMark = "qvSystemArrow";
    const bool ours = w->property(kMark).toBool();
    if (w->testAttribute(Qt::WA_SetCursor) && !ours) return;  // a pointer of its own
    if (cursors_.empty()) {
      if (ours) {
        w->unsetCursor();
        w->setProperty(kMark, QVariant());
      }
      return;
    }
    w->setCursor(cursors_[step_]);
    w->setProperty(kMark, true);
  }

  std::vector<QCursor> cursors_;
  std::vector<int> delays_;
  std::size_t step_ = 0;
  QTimer timer_;
};

}  // namespace

CursorHandle LoadCursorFromFileA(const std::string& path) {
  auto bytes = ReadSmallFile(path);
  if (!bytes) return 0;
  Entry e;
  if (bytes->startsWith("RIFF")) {
    auto ani = ParseAniCursor(*bytes);
    if (!ani) return 0;
    for (const AniCursor::Step& s : ani->steps) {
      const CursorImage& f = ani->frames[static_cast<std::size_t>(s.frame)];
      e.steps.push_back({f.image, f.hotspot, s.jiffies * 1000 / 60});
    }
  } else {
    auto still = ParseCursorFile(*bytes);
    if (!still) return 0;
    e.steps.push_back({still->image, still->hotspot, 0});
  }
  return Add(std::move(e));
}

bool SetSystemCursor(CursorHandle cursor, int id) {
  if (id != OCR_NORMAL) return false;
  Entry e;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandles.find(cursor);
    if (it == gHandles.end()) return false;
    e = it->second;
  }
  if (x11cursor::Available()) {
    if (e.platformArrow || !x11cursor::ReplaceArrow(e.steps)) return false;
  } else if (WindowArrow* w = WindowArrow::Get()) {
    w->Show(e.platformArrow ? std::vector<CursorStepImage>{} : e.steps);
  }
  // The system owns the cursor now.
  std::lock_guard<std::mutex> lock(gMutex);
  gHandles.erase(cursor);
  gArrow = e.platformArrow ? std::vector<CursorStepImage>{} : std::move(e.steps);
  return true;
}

CursorHandle GetCursor() { return kShownCursor; }

CursorHandle CopyIcon(CursorHandle cursor) {
  Entry e;
  if (cursor == kShownCursor) {
    if (x11cursor::Available()) {
      auto shown = x11cursor::ShownImage();
      if (!shown) return 0;
      e.steps.push_back(*shown);
    } else {
      std::lock_guard<std::mutex> lock(gMutex);
      e.steps = gArrow;
      e.platformArrow = gArrow.empty();
    }
  } else {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = gHandles.find(cursor);
    if (it == gHandles.end()) return 0;
    e = it->second;
  }
  return Add(std::move(e));
}

bool DestroyCursor(CursorHandle cursor) {
  std::lock_guard<std::mutex> lock(gMutex);
  return gHandles.erase(cursor) > 0;
}

std::vector<CursorStepImage> SystemArrowSteps() {
  std::lock_guard<std::mutex> lock(gMutex);
  return gArrow;
}

bool SystemCursorOnX11() { return x11cursor::Available(); }

}  // namespace qv
