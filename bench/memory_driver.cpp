// qvbench_memory: recitor's menu as the program shows it, driven into one
// more state, printing the private (dirty) memory of the process at the
// menu and in that state as NAME=value lines (MB): the memory benchmark
// (memory_bench.cpp) runs it on its Xvfb from a program folder holding the
// components.
//
//   qvbench_memory reader       the 弟子规 reader open on its first entry
//   qvbench_memory movie        the verse reader playing its first movie
//   qvbench_memory translation  the 弟子规 reader's translation window open
//                               (also the web engine's helper processes)
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "qv/forms.h"
#include "qv/media.h"
#include "start.h"
#include "web_probe.h"

namespace {

// How long a state settles before it is read: the menu's timer and the
// media libraries' load after its first paint, a movie well under way.
constexpr int kSettleMs = 1500;
constexpr int kPageTimeoutMs = 120000;

bench::PaintProbe gProbe;

std::map<std::string, double> gFigures;
std::string gFailure;

void Fail(const std::string& why) {
  if (gFailure.empty()) gFailure = why;
}

// A left click in the middle of `w`, as the pointer gives it.
void Click(QWidget* w) {
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

void Read(const char* state) {
  const bench::Memory m = bench::ReadMemory();
  gFigures[std::string(state) + "_mb"] = m.selfDirtyMb;
  if (m.helpersDirtyMb > 0) gFigures[std::string(state) + "_helpers_mb"] = m.helpersDirtyMb;
}

// Runs inside every modal window the state opens.
void OnModal(qv::Form* f, const std::string& state) {
  QPointer<qv::Form> w(f);
  const QString name = f->objectName();
  if (name == QLatin1String("yw")) {
    if (!bench::PumpUntil([] { return gProbe.Painted(); }, kPageTimeoutMs)) {
      Fail("the translation page was not painted");
    } else {
      bench::Pump(kSettleMs);
      Read("translation");
    }
  } else if (name == QLatin1String("Jpoem")) {
    bench::Pump(kSettleMs);
    Read("movie");
  } else if (name == QLatin1String("Jpupilcode")) {
    bench::Pump(kSettleMs);
    if (state == "reader") {
      Read("reader");
    } else if (auto* label = f->findChild<QWidget*>(QStringLiteral("Label2"))) {
      gProbe.Arm();
      Click(label);
    } else {
      Fail("the reader has no Label2");
    }
  } else {
    Fail("an unexpected window opened: " + name.toStdString());
  }
  if (w) w->close();
}

void Drive(const std::string& state) {
  bench::Pump(kSettleMs);
  Read("menu");
  const char* button = state == "movie" ? "Command3" : "Command6";
  QWidget* menu = QApplication::activeWindow();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->objectName() == QLatin1String("Jmenu")) menu = top;
  }
  auto* b = menu ? menu->findChild<qv::CommandButton*>(QString::fromLatin1(button)) : nullptr;
  if (!b) {
    Fail(std::string("the menu has no ") + button);
  } else {
    qv::Form::SetModalHook([state](qv::Form* f) { OnModal(f, state); });
    b->click();
    qv::Form::SetModalHook({});
    const std::string want = state + "_mb";
    if (!gFigures.count(want)) Fail("no " + state + " figure was read");
  }
  if (!gFailure.empty()) {
    std::printf("error=%s\n", gFailure.c_str());
  } else {
    for (const auto& [k, v] : gFigures) std::printf("%s=%.3f\n", k.c_str(), v);
  }
  std::fflush(stdout);
  std::_Exit(gFailure.empty() ? 0 : 1);  // the engine's helpers go with the process group
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state = argc == 2 ? argv[1] : "";
  if (state != "reader" && state != "movie" && state != "translation") {
    std::fprintf(stderr, "usage: qvbench_memory reader|movie|translation\n");
    return 2;
  }
  // As recitor's main.
  bench::ProbeApp app(argc, argv, gProbe);
  QApplication::setApplicationName(QStringLiteral("recitor"));
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setFont(qv::WinFont(QString(), 9, false));
  if (!RecitorStart()) {
    std::printf("error=recitor did not start\n");
    return 1;
  }
  QTimer::singleShot(0, [state] { Drive(state); });
  return QApplication::exec();
}
