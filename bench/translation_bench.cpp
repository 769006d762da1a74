// qvbench_translation: the translation window, from the click on
// 弟子规's label "译文详解" to its page painted, and the memory while it is
// open; beside a bare QtWebEngine view (qvbench_bareweb) loading the same
// page file. The web engine starts once per process, so every run is a
// process of its own: the first opening includes the engine's start, the
// second is the same window opened again in that process.
//
// Runs offscreen without a sound device, in a scratch folder under $TMPDIR
// with a registry of its own holding pupilcode.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>

#include "qv/com.h"
#include "qv/forms.h"
#include "qv/media.h"
#include "qv/web.h"
#include "support.h"
#include "table.h"
#include "web_probe.h"

namespace {

using bench::Clock;
using bench::Ms;

constexpr int kChildTimeoutMs = 180000;

// ---- the child: one process, the reader and its translation window ----

// The page painted in the window's web view: see web_probe.h.
bench::PaintProbe gProbe;

// Opens pupilcode's reader, clicks its label twice and prints the figures.
int RunWindowChild(int argc, char** argv, const std::string& folder) {
  bench::ProbeApp app(argc, argv, gProbe);
  qv::media::SetOutput(qv::media::Output::Clock);
  const std::string so = folder + "/pupilcode.so";
  std::filesystem::copy_file(bench::StageDir() + "/pupilcode.so", so);
  void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto reg = h ? reinterpret_cast<int (*)()>(dlsym(h, "DllRegisterServer")) : nullptr;
  if (!reg || reg() != 0) {
    std::printf("error=pupilcode.so did not register\n");
    return 1;
  }

  std::map<std::string, double> figures;
  std::string failure;
  int opening = 0;
  qv::Form::SetModalHook([&](qv::Form* f) {
    QPointer<qv::Form> w(f);
    if (f->objectName() == QStringLiteral("yw")) {
      auto* web = f->findChild<qv::WebBrowser*>(QStringLiteral("Web"));
      if (!web || !bench::PumpUntil([&] { return gProbe.Painted(); }, kChildTimeoutMs)) {
        failure = "the translation page was not painted";
      } else if (opening == 1) {
        // Settled, then read with the window still open.
        bench::Pump(500);
        const bench::Memory m = bench::ReadMemory();
        figures["self_mb"] = m.selfRssMb;
        figures["helpers_mb"] = m.helpersPssMb;
        figures["total_mb"] = m.selfPssMb + m.helpersPssMb;
        figures["growth_mb"] = m.selfRssMb - figures["reader_mb"];
      }
      if (w) w->close();
      return;
    }
    // The reader: its first page shown, then the label clicked twice.
    bench::Pump(300);
    figures["reader_mb"] = bench::ReadMemory().selfRssMb;
    auto* label = f->findChild<QWidget*>(QStringLiteral("Label2"));
    if (!label) {
      failure = "the reader has no Label2";
    } else {
      for (const char* name : {"first_ms", "again_ms"}) {
        ++opening;
        gProbe.Arm();
        const auto t0 = Clock::now();
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
        if (!failure.empty()) break;
        if (!gProbe.At()) {
          failure = "no translation window opened";
          break;
        }
        figures[name] = Ms(*gProbe.At() - t0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        bench::Pump(200);
      }
    }
    if (w) w->close();
  });
  try {
    qv::com::ObjectRef reader = qv::com::CreateObject(QStringLiteral("pupilcode1.pupilcode"));
    qv::com::CallByName(reader, "ShowpupilcodeForm");
  } catch (const std::exception& e) {
    failure = e.what();
  }
  qv::Form::SetModalHook({});
  qv::media::Shutdown();
  if (!failure.empty() || figures.count("again_ms") == 0) {
    std::printf("error=%s\n", failure.empty() ? "no translation window opened" : failure.c_str());
    return 1;
  }
  for (const auto& [k, v] : figures) std::printf("%s=%.3f\n", k.c_str(), v);
  std::fflush(stdout);
  std::_Exit(0);  // the engine's helpers go with the process
}

// ---- the parent: spawns the children and reads their figures ----

void OnSignal(int sig) {
  bench::KillTrackedChildren();
  signal(sig, SIG_DFL);
  raise(sig);
}

std::string gSelf;

void Report(benchmark::State& state, const std::vector<std::string>& args) {
  for (auto _ : state) {
    std::map<std::string, double> f;
    try {
      f = bench::RunForFigures(args);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      break;
    }
    state.SetIterationTime(f["first_ms"] / 1000.0);
    for (const auto& [k, v] : f) state.counters[k] = v;
  }
}

void TranslationOpen(benchmark::State& state) {
  Report(state, {gSelf, "--window", bench::NewFolder("yw")});
}

void BareTranslationOpen(benchmark::State& state) {
  const std::string folder = bench::NewFolder("bare");
  bench::WriteBytes(folder + "/temp.htm", bench::ReadBytes(bench::ClassicFile("yw101.htm")));
  Report(state, {QVBENCH_BAREWEB, folder + "/temp.htm"});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--window") == 0) {
    const std::string folder = argv[2];
    setenv("QIRAVO_REGISTRY", (folder + "/registry").c_str(), 1);
    return RunWindowChild(1, argv, folder);
  }

  const std::string root = bench::MakeRoot("qvbench-translation");
  if (root.empty()) return 1;
  gSelf = std::filesystem::canonical("/proc/self/exe").string();
  mkdir((root + "/xdg-runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root + "/xdg-runtime").c_str(), 1);
  setenv("QIRAVO_AUDIO", "clock", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, OnSignal);

  int rc = 0;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    rc = 1;
  } else {
    bench::RegisterRuns("TranslationOpen", TranslationOpen, 6);
    bench::RegisterRuns("Bare/TranslationOpen", BareTranslationOpen, 6);
    using Row = bench::TableReporter::Row;
    bench::TableReporter table({
        Row{"translation: click -> page painted",
            {"TranslationOpen", "first_ms"},
            "bare view: create+load -> painted",
            {"Bare/TranslationOpen", "first_ms"}},
        Row{"  opened again in the same process",
            {"TranslationOpen", "again_ms"},
            "bare view: a second view",
            {"Bare/TranslationOpen", "again_ms"}},
        Row{"window open: program resident MB",
            {"TranslationOpen", "self_mb"},
            "bare view shown: resident MB",
            {"Bare/TranslationOpen", "self_mb"}},
        Row{"window open: web helpers' PSS MB",
            {"TranslationOpen", "helpers_mb"},
            "bare view shown: helpers' PSS MB",
            {"Bare/TranslationOpen", "helpers_mb"}},
        Row{"window open: program + helpers PSS MB",
            {"TranslationOpen", "total_mb"},
            "bare view shown: PSS MB",
            {"Bare/TranslationOpen", "total_mb"}},
        Row{"program resident MB, growth at opening",
            {"TranslationOpen", "growth_mb"},
            "bare program, growth with its view",
            {"Bare/TranslationOpen", "growth_mb"}},
    });
    benchmark::RunSpecifiedBenchmarks(&table);
    std::printf(
        "\nEach run is a process of its own; the first opening includes loading and starting the web\n"
        "engine (the bare program links it, so its libraries are loaded before the figure starts).\n"
        "Memory rows are in MB: resident set of the program, proportional set of the engine's helper\n"
        "processes; read 0.5 s after the page was painted.\n");
  }
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
