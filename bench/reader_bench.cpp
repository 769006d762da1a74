#include "reader_bench.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QPointer>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

#include "jmenu.h"
#include "qv/forms.h"
#include "pump.h"
#include "support.h"

namespace bench {
namespace {

// How long a recitation plays before the next entry is chosen, so that
// its position is well past the new one's first period.
constexpr int kListenMs = 150;
constexpr int kTimeoutMs = 5000;

// The first paint of a page picture (the widget of that object name)
// after Arm.
struct PagePaint {
  QString name;  // empty: not armed
  std::optional<Clock::time_point> at;
  void Arm(const QString& widget) {
    at.reset();
    name = widget;
  }
} gPaint;

const QString kReaderPage = QStringLiteral("Pic1");
const QString kBarePage = QStringLiteral("BarePage");

// A bare reader: a borderless full-screen window and the page picture on it.
class BareReader : public QWidget {
 public:
  explicit BareReader(const QString& pagePath) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Qiravo"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setGeometry(QGuiApplication::primaryScreen()->geometry());
    page_ = new QLabel(this);
    page_->setObjectName(kBarePage);
    page_->setPixmap(QPixmap(pagePath));
    page_->setGeometry(QRect(QPoint(60, 40), page_->pixmap().size()));
  }
  bool HasPage() const { return !page_->pixmap().isNull(); }

 private:
  QLabel* page_;
};

// The menu of a program folder holding a registered copy of pupilcode.so.
class ReaderRig {
 public:
  ReaderRig() {
    folder_ = NewFolder("reader");
    const std::string so = folder_ + "/pupilcode.so";
    std::filesystem::copy_file(StageDir() + "/pupilcode.so", so);
    void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    auto reg = reinterpret_cast<int (*)()>(dlsym(h, "DllRegisterServer"));
    if (!reg || reg() != 0) throw std::runtime_error("pupilcode.so did not register");

    menu_ = new Jmenu();
    menu_->Show();
    button_ = menu_->findChild<qv::CommandButton*>(QStringLiteral("Command6"));
    if (!button_) throw std::runtime_error("the menu has no Command6");
    Pump(100);

    // A first opening outside the figures: the component's code is loaded
    // once per process, and the caches fill.
    RecitationWatch watch(AudioFile());
    bool started = false;
    Open([&](qv::Form*) { started = PumpUntil([&] { return watch.Started().has_value(); }, kTimeoutMs); },
         [&] { watch.Arm(); });
    if (!started) throw std::runtime_error("the reader opened no recitation at " + AudioFile());
  }

  ~ReaderRig() {
    if (menu_) menu_->Unload();
    Pump(50);
  }

  std::string AudioFile() const { return folder_ + "/temp.wma"; }

  // Clicks the 弟子规 button with the pointer resting on it; `scenario`
  // runs once the reader shows, and the reader is closed after it.
  // `arm` runs just before the click. False when no reader showed.
  bool Open(const std::function<void(qv::Form*)>& scenario, const std::function<void()>& arm) {
    button_->setFocus(Qt::MouseFocusReason);
    bool shown = false;
    qv::Form::SetModalHook([&](qv::Form* f) {
      shown = true;
      QPointer<qv::Form> w(f);
      scenario(f);
      if (w && w->isVisible()) w->close();
    });
    arm();
    QTest::mouseClick(button_, Qt::LeftButton, {}, QPoint(3, 3));
    qv::Form::SetModalHook({});
    Pump(20);  // the closed reader goes, the menu repaints
    return shown;
  }

 private:
  std::string folder_;
  QPointer<Jmenu> menu_;
  qv::CommandButton* button_ = nullptr;
};

std::unique_ptr<ReaderRig> gRig;
std::string gRigError;

ReaderRig* Rig(benchmark::State& state) {
  if (!gRig && gRigError.empty()) {
    try {
      gRig = std::make_unique<ReaderRig>();
    } catch (const std::exception& e) {
      gRigError = e.what();
    }
  }
  if (!gRig) state.SkipWithError(gRigError.c_str());
  return gRig.get();
}

// The classic's content as the reader stores it: pages and recitations of
// entries 0 and 1.
struct Content {
  std::string page[2] = {ReadBytes(ClassicFile("page101.jpg")), ReadBytes(ClassicFile("page102.jpg"))};
  std::string audio[2] = {ReadBytes(ClassicFile("audio115.wma")), ReadBytes(ClassicFile("audio116.wma"))};
};

const Content& Classic() {
  static const Content c;
  return c;
}

}  // namespace

void NotePaint(QObject* receiver) {
  if (gPaint.name.isEmpty() || receiver->objectName() != gPaint.name) return;
  auto* p = qobject_cast<qv::PictureBox*>(receiver);
  auto* l = qobject_cast<QLabel*>(receiver);
  if ((p && p->HasPicture()) || (l && !l->pixmap().isNull())) {
    gPaint.at = Clock::now();
    gPaint.name.clear();
  }
}

void ShutdownReaderRig() { gRig.reset(); }

void ReaderOpen(benchmark::State& state) {
  ReaderRig* rig = Rig(state);
  if (!rig) return;
  for (auto _ : state) {
    RecitationWatch watch(rig->AudioFile());
    Clock::time_point t0;
    std::optional<Clock::time_point> page, audio;
    const bool shown = rig->Open(
        [&](qv::Form*) {
          PumpUntil([&] { return gPaint.at && watch.Started(); }, kTimeoutMs);
          page = gPaint.at;
          audio = watch.Started();
        },
        [&] {
          gPaint.Arm(kReaderPage);
          t0 = watch.Arm();
        });
    gPaint.name.clear();
    if (!shown || !page || !audio) {
      state.SkipWithError(!shown  ? "no reader showed"
                          : !page ? "the page was not painted"
                                  : "no recitation started");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*audio - t0).count());
    state.counters["page_ms"] = Ms(*page - t0);
    state.counters["audio_ms"] = Ms(*audio - t0);
  }
}

void BareReaderOpen(benchmark::State& state) {
  const std::string folder = NewFolder("bare-open");
  const std::string jpg = folder + "/page101.jpg", wma = folder + "/audio115.wma";
  WriteBytes(jpg, Classic().page[0]);
  WriteBytes(wma, Classic().audio[0]);
  for (auto _ : state) {
    // What the reader's opening shows and plays, without the reader: its
    // window, the page loaded from its file, the recitation opened to its
    // first samples (as the reader's load does before it shows), the
    // window shown and painted.
    gPaint.Arm(kBarePage);
    const auto t0 = Clock::now();
    auto window = std::make_unique<BareReader>(QString::fromStdString(jpg));
    const bool decoded = DecodeFirstSamples(wma);
    const auto audio = Clock::now();
    window->showFullScreen();
    PumpUntil([] { return gPaint.at.has_value(); }, kTimeoutMs);
    gPaint.name.clear();
    const bool shown = window->HasPage() && gPaint.at;
    window.reset();
    Pump(20);  // as the reader's rig does after its window closes
    // The same page and recitation alone.
    const auto t1 = Clock::now();
    QImage page;
    const bool loaded = page.load(QString::fromStdString(jpg));
    const auto t2 = Clock::now();
    const bool again = DecodeFirstSamples(wma);
    const auto t3 = Clock::now();
    if (!decoded || !shown || !loaded || !again) {
      state.SkipWithError("the page or the recitation did not load");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(audio - t0).count());
    state.counters["page_ms"] = Ms(*gPaint.at - t0);
    state.counters["audio_ms"] = Ms(audio - t0);
    state.counters["jpeg_ms"] = Ms(t2 - t1);
    state.counters["decode_ms"] = Ms(t3 - t2);
  }
  std::filesystem::remove_all(folder);
}

void EntryChange(benchmark::State& state) {
  ReaderRig* rig = Rig(state);
  if (!rig) return;
  for (auto _ : state) {
    RecitationWatch watch(rig->AudioFile());
    std::optional<double> to[2];
    const char* failure = "no reader showed";
    rig->Open(
        [&](qv::Form* w) {
          failure = "the first recitation did not start";
          if (!PumpUntil([&] { return watch.Started().has_value(); }, kTimeoutMs)) return;
          auto* list3 = w->findChild<qv::ListBox*>(QStringLiteral("List3"));
          failure = "the reader has no List3 of two entries or more";
          if (!list3 || list3->ListCount() < 2) return;
          failure = "a selected entry's recitation did not start";
          for (int target : {1, 0}) {
            Pump(kListenMs);
            const auto t0 = watch.Arm();
            list3->SetListIndex(target);
            if (!PumpUntil([&] { return watch.Started().has_value(); }, kTimeoutMs)) return;
            to[target] = Ms(*watch.Started() - t0);
          }
        },
        [&] { watch.Arm(); });
    if (!to[0] || !to[1]) {
      state.SkipWithError(failure);
      break;
    }
    state.SetIterationTime(*to[1] / 1000.0);
    state.counters["to1_ms"] = *to[1];
    state.counters["to0_ms"] = *to[0];
  }
}

void BareEntryChange(benchmark::State& state) {
  const std::string folder = NewFolder("bare-entry");
  const std::string wma = folder + "/temp.wma", picture = folder + "/~rs0001.tmp";
  WriteBytes(wma, Classic().audio[0]);
  for (auto _ : state) {
    double to[2] = {};
    bool ok = true;
    for (int target : {1, 0}) {
      // What a selection does, without the reader around it: the old
      // recitation's file goes, the page passes through a file into a
      // picture, the new recitation is written and opened to its first samples.
      const auto t0 = Clock::now();
      std::filesystem::remove(wma);
      WriteBytes(picture, Classic().page[target]);
      QImage page;
      ok = page.load(QString::fromStdString(picture)) && ok;
      std::filesystem::remove(picture);
      WriteBytes(wma, Classic().audio[target]);
      ok = DecodeFirstSamples(wma) && ok;
      to[target] = Ms(Clock::now() - t0);
    }
    if (!ok) {
      state.SkipWithError("a page or a recitation did not load");
      break;
    }
    state.SetIterationTime(to[1] / 1000.0);
    state.counters["to1_ms"] = to[1];
    state.counters["to0_ms"] = to[0];
  }
  std::filesystem::remove_all(folder);
}

}  // namespace bench
