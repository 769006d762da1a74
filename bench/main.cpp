// qvbench: the reader's opening and entry change, recitor's cold start and
// its memory, each beside a bare reference measured in the same run.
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
#include "memory_bench.h"
#include "pump.h"
#include "qv/media.h"
#include "reader_bench.h"
#include "support.h"
#include "table.h"

namespace {

// Sees every event delivered, to time the reader's first page paint.
class BenchApp : public QApplication {
 public:
  using QApplication::QApplication;
  // NotePaint runs after the paint has been delivered, so the moment noted is when the widget
  // finished painting; the base result is returned unchanged.
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint;
    const bool done = QApplication::notify(receiver, event);
    if (paint) bench::NotePaint(receiver);
    return done;
  }
};

// Kills the spawned children so Xvfb and the programs do not outlive the run. The default action
// is then restored and the signal raised again, so the process ends with that signal's status.
void OnSignal(int sig) {
  bench::KillTrackedChildren();
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
  // An empty root means no scratch folder could be made, and the run stops.
  const std::string root = bench::MakeRoot("qvbench");
  if (root.empty()) return 1;
  // Nothing of the user's: registry and runtime folder are the run's own.
  setenv("QIRAVO_REGISTRY", (root + "/registry").c_str(), 1);
  setenv("QIRAVO_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  // The XDG runtime folder must be private to its owner, hence mode 0700.
  mkdir((root + "/xdg-runtime").c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", (root + "/xdg-runtime").c_str(), 1);
  setenv("QIRAVO_AUDIO", "clock", 1);
  // The last argument 0 keeps a platform already set in the environment; the variables above are
  // always overwritten.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, OnSignal);

  // Installed before the QApplication exists, so messages from its own start are filtered too.
  bench::QuietOffscreenMessages();

  int rc = 0;
  {
    // The application lives in this block, so it is destroyed before benchmark::Shutdown and
    // before the scratch folder is removed.
    BenchApp app(argc, argv);
    qv::media::SetOutput(qv::media::Output::Clock);
    // Initialize takes out the flags it knows; any argument left over is reported and makes the
    // exit status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      rc = 1;
    } else {
      bench::RegisterRuns("ReaderOpen", bench::ReaderOpen, 15);
      bench::RegisterRuns("Bare/ReaderOpen", bench::BareReaderOpen, 30);
      bench::RegisterRuns("EntryChange", bench::EntryChange, 12);
      bench::RegisterRuns("Bare/EntryChange", bench::BareEntryChange, 30);
      bench::RegisterRuns("ColdStart/recitor", bench::ColdStartRecitor, 8);
      bench::RegisterRuns("ColdStart/barewindow", bench::ColdStartBareWindow, 8);
      bench::RegisterRuns("Memory/recitor", bench::MemoryRecitor, 3);
      bench::RegisterRuns("Memory/barewindow", bench::MemoryBareWindow, 3);
      bench::RegisterRuns("Memory/bareweb", bench::MemoryBareWeb, 3);

      using Row = bench::TableReporter::Row;
      // Each Row pairs a figure, given as benchmark name and counter, with a reference figure; a
      // row with an empty reference has none beside it.
      bench::TableReporter table({
          Row{"reader open: click -> page painted",
              {"ReaderOpen", "page_ms"},
              "bare window+page101.jpg: painted",
              {"Bare/ReaderOpen", "page_ms"}},
          Row{"reader open: click -> first samples out",
              {"ReaderOpen", "audio_ms"},
              "bare window+page+FFmpeg: first samples",
              {"Bare/ReaderOpen", "audio_ms"}},
          Row{"  of the bare: QImage loads page101.jpg", {"Bare/ReaderOpen", "jpeg_ms"}, "", {}},
          Row{"  of the bare: FFmpeg audio115 to samples", {"Bare/ReaderOpen", "decode_ms"}, "", {}},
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
          Row{"recitor private dirty MB: menu",
              {"Memory/recitor", "menu_mb"},
              "bare Qt window shown: MB",
              {"Memory/barewindow", "dirty_mb"}},
          Row{"  a reader open (pupilcode, entry 0)",
              {"Memory/recitor", "reader_mb"},
              "bare Qt window shown: MB",
              {"Memory/barewindow", "dirty_mb"}},
          Row{"  a movie playing (verse, title 0)",
              {"Memory/recitor", "movie_mb"},
              "bare Qt window shown: MB",
              {"Memory/barewindow", "dirty_mb"}},
          Row{"  the translation window open",
              {"Memory/recitor", "translation_mb"},
              "bare web view shown: MB",
              {"Memory/bareweb", "dirty_mb"}},
          Row{"  + its web helper processes",
              {"Memory/recitor", "translation_helpers_mb"},
              "bare web view's helpers: MB",
              {"Memory/bareweb", "helpers_dirty_mb"}},
      });
      // The table is the display reporter, so results come out as these rows.
      benchmark::RunSpecifiedBenchmarks(&table);
      std::printf(
          "\nAudio figures end when the engine hands a recitation's first samples to the output, by the\n"
          "engine's own time stamp; the clock output takes a starting sound at once, not at its next\n"
          "period. The reader's references do bare what its opening shows and plays: a full-screen\n"
          "Qt window with the page loaded from its file, the recitation opened to its first samples,\n"
          "the window shown and painted. Cold starts and memory run on a private Xvfb; cold starts\n"
          "from the spawn to the window's map and first content. Memory is Private_Dirty from\n"
          "/proc/PID/smaps_rollup, read %.1f s after each state opened from recitor's menu, each state\n"
          "in a recitor process of its own (the media libraries loaded after the menu's first paint);\n"
          "the web helpers are the web engine's own processes, summed.\n",
          1.5);
    }
    // Shutdown order matters: the reader rig, then Xvfb, then the media engine, all while the
    // application still exists.
    bench::ShutdownReaderRig();
    bench::StopXServer();
    qv::media::Shutdown();
  }
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing; the exit status does not change.
  std::filesystem::remove_all(root, ec);
  return rc;
}
