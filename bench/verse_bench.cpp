// qvbench_verse: the verse reader's title change, from the selection to the
// new movie's first frame painted, beside copying the same movie bytes to
// a file and decoding their first frame bare; and the memory of the
// process while a movie plays, beside the same window with an empty player.
//
// Runs offscreen without a sound device (the engine's clock output), in a
// scratch folder under $TMPDIR with a registry of its own holding poem and
// verse package 1.
#include <dlfcn.h>
#include <malloc.h>
#include <signal.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "qv/com.h"
#include "qv/flash.h"
#include "qv/forms.h"
#include "qv/media.h"
#include "pump.h"
#include "support.h"
#include "table.h"

namespace {

using bench::Clock;
using bench::Ms;
using bench::Pump;
using bench::PumpUntil;

constexpr int kTimeoutMs = 10000;
// How long a movie plays before the next title is chosen, so that its
// sound is well under way.
constexpr int kListenMs = 150;
// How long a movie plays before the memory is read.
constexpr int kSettleMs = 1500;

struct Title {
  int position;
  int totalFrames;
  const char* movieFile;  // in verse/versepack01/content
};
const Title kTitle0{0, 2224, "movie101.swf"};
const Title kTitle1{1, 797, "movie102.swf"};

// The open reader's controls, while the benchmarks run inside it.
QPointer<qv::ListBox> gList3;
QPointer<qv::FlashPlayer> gSwf;

// The first paint of the player holding a movie of a given length after Arm.
struct FramePaint {
  int wantFrames = -1;
  std::optional<Clock::time_point> at;
  void Arm(int frames) {
    at.reset();
    wantFrames = frames;
  }
} gPaint;

// Sees every event delivered, to time the player's first paint.
class BenchApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint;
    const bool done = QApplication::notify(receiver, event);
    if (paint && gPaint.wantFrames > 0 && receiver == gSwf.data() &&
        gSwf->TotalFrames() == gPaint.wantFrames) {
      gPaint.at = Clock::now();
      gPaint.wantFrames = -1;
    }
    return done;
  }
};

// Resident set size of the process, in MB.
double RssMb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

// Heap in use (allocated and not freed), in MB.
double HeapMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

bool Ready(benchmark::State& state) {
  if (gList3 && gSwf) return true;
  state.SkipWithError("the verse reader is not open");
  return false;
}

// Selects `t` and waits for its movie's first frame painted; the time
// from the selection, or empty.
std::optional<double> SelectAndPaint(const Title& t) {
  gPaint.Arm(t.totalFrames);
  const auto t0 = Clock::now();
  gList3->SetListIndex(t.position);
  PumpUntil([] { return gPaint.at.has_value(); }, kTimeoutMs);
  gPaint.wantFrames = -1;
  if (!gPaint.at) return std::nullopt;
  return Ms(*gPaint.at - t0);
}

void TitleChange(benchmark::State& state) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    Pump(kListenMs);
    const std::optional<double> to1 = SelectAndPaint(kTitle1);
    Pump(kListenMs);
    const std::optional<double> to0 = SelectAndPaint(kTitle0);
    if (!to1 || !to0) {
      state.SkipWithError("a movie's first frame was not painted");
      break;
    }
    state.SetIterationTime(*to0 / 1000.0);
    state.counters["to1_ms"] = *to1;
    state.counters["to0_ms"] = *to0;
  }
}

// The same bytes written to a file, read back whole, parsed and the first
// frame drawn at the player's size: what a title change must do at least.
double BareMovie(const std::string& bytes, const std::string& path, QImage& canvas) {
  const auto t0 = Clock::now();
  bench::WriteBytes(path, bytes);
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return -1;
  std::unique_ptr<qv::SwfMovie> movie = qv::SwfMovie::Load(file.readAll());
  if (!movie) return -1;
  {
    QPainter p(&canvas);
    movie->Render(p, QRectF(canvas.rect()));
  }
  std::remove(path.c_str());
  return Ms(Clock::now() - t0);
}

void BareTitleChange(benchmark::State& state) {
  const std::string content = bench::SourceDir() + "/verse/versepack01/content/";
  const std::string movie0 = bench::ReadBytes(content + kTitle0.movieFile);
  const std::string movie1 = bench::ReadBytes(content + kTitle1.movieFile);
  const std::string path = bench::NewFolder("bare-verse") + "/temp.swf";
  QImage canvas(650, 500, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    canvas.fill(Qt::white);
    const double to1 = BareMovie(movie1, path, canvas);
    canvas.fill(Qt::white);
    const double to0 = BareMovie(movie0, path, canvas);
    if (to1 < 0 || to0 < 0) {
      state.SkipWithError("a movie did not load");
      break;
    }
    state.SetIterationTime(to0 / 1000.0);
    state.counters["to1_ms"] = to1;
    state.counters["to0_ms"] = to0;
  }
}

// Memory after `t` has played for a while (an empty player when t has no movie).
void MemoryAt(benchmark::State& state, int position) {
  if (!Ready(state)) return;
  for (auto _ : state) {
    gList3->SetListIndex(position);
    Pump(kSettleMs);
    state.SetIterationTime(kSettleMs / 1000.0);
    state.counters["rss_mb"] = RssMb();
    state.counters["heap_mb"] = HeapMb();
    state.counters["playing"] = gSwf->Playing() ? 1 : 0;
  }
}
void MemoryPlaying(benchmark::State& state) { MemoryAt(state, kTitle0.position); }
void MemoryEmpty(benchmark::State& state) { MemoryAt(state, 2); }  // no movie in package 1

// A program folder holding registered copies of poem and verse package 1.
std::string InstallReader() {
  const std::string folder = bench::NewFolder("verse");
  for (const char* c : {"poem", "versepack01"}) {
    const std::string so = folder + "/" + c + ".so";
    std::filesystem::copy_file(bench::StageDir() + "/" + c + ".so", so);
    void* h = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) throw std::runtime_error(dlerror());
    auto reg = reinterpret_cast<int (*)()>(dlsym(h, "DllRegisterServer"));
    if (!reg || reg() != 0) throw std::runtime_error(std::string(c) + ".so did not register");
  }
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string root = bench::MakeRoot("qvbench-verse");
  if (root.empty()) return 1;
  setenv("QIRAVO_REGISTRY", (root + "/registry").c_str(), 1);
  setenv("QIRAVO_AUDIO", "clock", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  bench::QuietOffscreenMessages();

  int rc = 0;
  {
    BenchApp app(argc, argv);
    qv::media::SetOutput(qv::media::Output::Clock);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
      rc = 1;
    } else {
      bench::RegisterRuns("TitleChange", TitleChange, 12);
      bench::RegisterRuns("Bare/TitleChange", BareTitleChange, 30);
      bench::RegisterRuns("Memory/Playing", MemoryPlaying, 3);
      bench::RegisterRuns("Memory/EmptyPlayer", MemoryEmpty, 3);

      using Row = bench::TableReporter::Row;
      bench::TableReporter table({
          Row{"verse title 0 -> 1: select -> painted",
              {"TitleChange", "to1_ms"},
              "bare: movie102 copied, frame 0 drawn",
              {"Bare/TitleChange", "to1_ms"}},
          Row{"verse title 1 -> 0: select -> painted",
              {"TitleChange", "to0_ms"},
              "bare: movie101 copied, frame 0 drawn",
              {"Bare/TitleChange", "to0_ms"}},
          Row{"movie 101 playing: resident MB",
              {"Memory/Playing", "rss_mb"},
              "same window, empty player: MB",
              {"Memory/EmptyPlayer", "rss_mb"}},
          Row{"movie 101 playing: heap in use MB",
              {"Memory/Playing", "heap_mb"},
              "same window, empty player: MB",
              {"Memory/EmptyPlayer", "heap_mb"}},
      });
      try {
        InstallReader();
        bool ran = false;
        qv::Form::SetModalHook([&](qv::Form* f) {
          ran = true;
          QPointer<qv::Form> w(f);
          gList3 = f->findChild<qv::ListBox*>(QStringLiteral("List3"));
          gSwf = f->findChild<qv::FlashPlayer*>(QStringLiteral("swf"));
          Pump(200);
          benchmark::RunSpecifiedBenchmarks(&table);
          if (w) w->close();
        });
        qv::com::ObjectRef reader = qv::com::CreateObject(QStringLiteral("poem1.poem"));
        qv::com::CallByName(reader, "ShowpoemForm");
        qv::Form::SetModalHook({});
        if (!ran) throw std::runtime_error("the verse reader did not open");
        std::printf(
            "\nA title change runs the package's write of temp.swf, the player's read and parse, and\n"
            "the paint of the first frame at 650 x 500; memory is read after %d ms of playing.\n",
            kSettleMs);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "qvbench_verse: %s\n", e.what());
        rc = 1;
      }
    }
    Pump(50);
    qv::media::Shutdown();
  }
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return rc;
}
