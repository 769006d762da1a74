// A bare QtWebEngine view of the translation window's size loading a page
// file, twice in one process: the reference for the translation window.
// Prints its figures as NAME=value lines.
#include <unistd.h>

#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "web_probe.h"

namespace {

bench::PaintProbe gProbe;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvbench_bareweb PAGE\n");
    return 2;
  }
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
  bench::ProbeApp app(argc, argv, gProbe);
  std::map<std::string, double> figures;
  figures["start_mb"] = bench::ReadMemory().selfRssMb;
  QWebEngineProfile* profile = nullptr;
  for (const char* name : {"first_ms", "again_ms"}) {
    gProbe.Arm();
    const auto t0 = bench::Clock::now();
    // Off the record, as the window's; the engine starts with it.
    if (!profile) profile = new QWebEngineProfile();
    auto* top = new QWidget;
    top->setFixedSize(533, 471);
    auto* view = new QWebEngineView(top);
    view->setPage(new QWebEnginePage(profile, view));
    view->setGeometry(0, 0, 533, 433);
    top->show();
    view->load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    if (!bench::PumpUntil([] { return gProbe.Painted(); }, 120000)) {
      std::printf("error=the bare view's page was not painted\n");
      std::fflush(stdout);
      std::_Exit(1);
    }
    figures[name] = std::chrono::duration<double, std::milli>(*gProbe.At() - t0).count();
    if (std::string(name) == "first_ms") {
      bench::Pump(500);
      const bench::Memory m = bench::ReadMemory();
      figures["self_mb"] = m.selfRssMb;
      figures["helpers_mb"] = m.helpersPssMb;
      figures["total_mb"] = m.selfPssMb + m.helpersPssMb;
      figures["growth_mb"] = m.selfRssMb - figures["start_mb"];
      figures["dirty_mb"] = m.selfDirtyMb;
      figures["helpers_dirty_mb"] = m.helpersDirtyMb;
    }
    delete top;
    bench::Pump(200);
  }
  for (const auto& [k, v] : figures) std::printf("%s=%.3f\n", k.c_str(), v);
  std::fflush(stdout);
  std::_Exit(0);
}
