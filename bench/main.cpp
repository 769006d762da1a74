// qvbench: the reader's opening and entry change, and recitor's cold start,
// each beside a bare reference measured in the same run.
//
// Runs without a sound device (the engine's clock output) and offscreen;
// the cold start uses an Xvfb of its own. Every file goes to one scratch
// folder under $TMPDIR, removed at the end, with a registry and runtime
// folder of its own.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "cold_start.h"
#include "qv/media.h"
#include "reader_bench.h"
#include "support.h"
#include "table.h"

namespace {

// Sees every event delivered, to time the reader's first page paint.
class BenchApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint;
    const bool done = QApplication::notify(receiver, event);
    if (paint) bench::NotePaint(receiver);
    return done;
  }
};

QtMessageHandler gQtMessages = nullptr;

// The offscreen platform cannot raise windows, and says so at every show.
void QuietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message == QLatin1String("This plugin does not support raise()")) return;
  gQtMessages(type, context, message);
}

void OnSignal(int sig) {
  bench::KillTrackedChildren();
  signal(sig, SIG_DFL);
  raise(sig);
}

double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

void Register(const char* name, void (*fn)(benchmark::State&), int runs) {
  benchmark::RegisterBenchmark(name, fn)
      ->UseManualTime()
      ->Iterations(1)
      ->Repetitions(runs)
      ->ReportAggregatesOnly(true)
      ->Unit(benchmark::kMillisecond)
      ->ComputeStatistics("min", Min)
      ->ComputeStatistics("max", Max);
}

}  // namespace

int main(int argc, char** argv) {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = std::filesystem::canonical(tmp && *tmp ? tmp : "/tmp").string() + "/qvbench-XXXXXX";
  if (!mkdtemp(root.data())) {
    std::perror("qvbench: scratch folder");
    return 1;
  }
  bench::SetRoot(root);
  // Nothing of the user's: registry and runtime folder are the run's own.
  setenv("QIRAVO_REGISTRY", (root + "/registry").c_str(), 1);
  setenv("QIRAVO_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  mkdir((root + "/xdg-runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root + "/xdg-runtime").c_str(), 1);
  setenv("QIRAVO_AUDIO", "clock", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, OnSignal);

  gQtMessages = qInstallMessageHandler(QuietOffscreen);

  int rc = 0;
  {
    BenchApp app(argc, argv);
    qv::media::SetOutput(qv::media::Output::Clock);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      rc = 1;
    } else {
      Register("ReaderOpen", bench::ReaderOpen, 15);
      Register("Bare/ReaderOpen", bench::BareReaderOpen, 30);
      Register("EntryChange", bench::EntryChange, 12);
      Register("Bare/EntryChange", bench::BareEntryChange, 30);
      Register("ColdStart/recitor", bench::ColdStartRecitor, 8);
      Register("ColdStart/barewindow", bench::ColdStartBareWindow, 8);

      using Row = bench::TableReporter::Row;
      bench::TableReporter table({
          Row{"reader open: click -> page painted",
              {"ReaderOpen", "page_ms"},
              "QImage loads page101.jpg",
              {"Bare/ReaderOpen", "jpeg_ms"}},
          Row{"reader open: click -> first samples out",
              {"ReaderOpen", "audio_ms"},
              "FFmpeg: audio115.wma to first samples",
              {"Bare/ReaderOpen", "decode_ms"}},
          Row{"entry 0 -> 1: select -> first samples",
              {"EntryChange", "to1_ms"},
              "bare files+QImage+FFmpeg (102, 116)",
              {"Bare/EntryChange", "to1_ms"}},
          Row{"entry 1 -> 0: select -> first samples",
              {"EntryChange", "to0_ms"},
              "bare files+QImage+FFmpeg (101, 115)",
              {"Bare/EntryChange", "to0_ms"}},
          Row{"recitor cold start: menu mapped",
              {"ColdStart/recitor", "mapped_ms"},
              "bare Qt window: mapped",
              {"ColdStart/barewindow", "mapped_ms"}},
          Row{"recitor cold start: menu painted",
              {"ColdStart/recitor", "painted_ms"},
              "bare Qt window: painted",
              {"ColdStart/barewindow", "painted_ms"}},
      });
      benchmark::RunSpecifiedBenchmarks(&table);
      std::printf(
          "\nAudio figures end when the recitation's first samples are handed to the output; the clock\n"
          "output takes PCM every 10 ms, so up to 10 ms of each is the wait for its next period.\n"
          "Cold starts run on a private Xvfb, from the spawn to the window's map and first content.\n");
    }
    bench::ShutdownReaderRig();
    bench::StopXServer();
    qv::media::Shutdown();
  }
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
