/*
 * Measures Private_Dirty memory of recitor's states and of two bare references, all on the shared
 * Xvfb. Installed builds, once per process, a program folder holding the memory driver and
 * components, and registers them in a registry of its own. MemoryRecitor runs the driver once per
 * state, each in a fresh process, and merges its NAME=value figures. MemoryBareWindow reads the
 * bare window's memory while WhileShown keeps it up, and MemoryBareWeb runs the bare web program
 * on a copy of a page. Iteration time is a fixed 1 ms, so only the counters carry figures.
 */
#include "memory_bench.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <thread>

#include "cold_start.h"
#include "support.h"

namespace bench {
namespace {

// How long the bare window shows before it is read, as the driver's states.
constexpr int kSettleMs = 1500;

// Skips the 14 characters of "Private_Dirty:"; strtod passes the spaces and stops at "kB", so 2048
// kB gives 2.0. A missing file or line gives 0.
double PrivateDirtyMb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Private_Dirty:", 0) == 0) return std::strtod(line.c_str() + 14, nullptr) / 1024.0;
  }
  return 0;
}

// A program folder as installed: the memory driver in recitor's place,
// the platform, media and web libraries, and the components it opens,
// registered in a registry of the run's own.
struct Installation {
  std::string folder, registry;
};

// If building throws, the static is left uninitialised and the next call tries again.
const Installation& Installed() {
  static const Installation inst = [] {
    Installation i;
    i.folder = NewFolder("memory");
    i.registry = Root() + "/memory-registry";
    for (const char* file : {"libqvplatform.so", QVBENCH_MEDIA_LIBRARY, QVBENCH_WEB_LIBRARY, "pupilcode.so",
                             "poem.so", "versepack01.so"}) {
      std::filesystem::copy_file(StageDir() + "/" + file, i.folder + "/" + file);
    }
    std::filesystem::copy_file(QVBENCH_MEMORY_DRIVER, i.folder + "/qvbench_memory");
    std::filesystem::create_directory(i.folder + "/config");
    std::vector<std::string> reg = {QVBENCH_REGISTER};
    for (const char* c : {"pupilcode.so", "poem.so", "versepack01.so"}) reg.push_back(i.folder + "/" + c);
    RunForFigures(reg, {"QIRAVO_REGISTRY=" + i.registry});
    return i;
  }();
  return inst;
}

}  // namespace

void MemoryRecitor(benchmark::State& state) {
  try {
    const std::string display = XDisplay();
    const Installation& inst = Installed();
    for (auto _ : state) {
      std::map<std::string, double> all;
      // Each state runs in a process of its own, so one state's memory never adds to another's.
      for (const char* path : {"reader", "movie", "translation"}) {
        const std::string run = NewFolder("memory-run");
        const auto f = RunForFigures(
            {inst.folder + "/qvbench_memory", path},
            {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "QIRAVO_AUDIO=clock", "QIRAVO_REGISTRY=" + inst.registry,
             "QIRAVO_RUNTIME_DIR=" + run, "XDG_RUNTIME_DIR=" + run});
        std::filesystem::remove_all(run);
        for (const auto& [k, v] : f) {
          // The menu is read in every process; the figure is the first.
          if (!all.count(k)) all[k] = v;
        }
      }
      state.SetIterationTime(0.001);
      for (const auto& [k, v] : all) state.counters[k] = v;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void MemoryBareWindow(benchmark::State& state) {
  try {
    for (auto _ : state) {
      double dirty = 0;
      // The figure is read after the settle time, while the window is still up.
      WhileShown({BareWindowProgram()}, {}, [&](pid_t pid) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kSettleMs));
        dirty = PrivateDirtyMb(pid);
      });
      state.SetIterationTime(0.001);
      state.counters["dirty_mb"] = dirty;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

void MemoryBareWeb(benchmark::State& state) {
  try {
    const std::string display = XDisplay();
    const std::string page = NewFolder("memory-web") + "/temp.htm";
    WriteBytes(page, ReadBytes(ClassicFile("yw101.htm")));
    for (auto _ : state) {
      const std::string run = NewFolder("memory-run");
      const auto f = RunForFigures({QVBENCH_BAREWEB, page}, {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb",
                                                              "XDG_RUNTIME_DIR=" + run});
      std::filesystem::remove_all(run);
      state.SetIterationTime(0.001);
      // A figure the program did not print is recorded as 0.
      state.counters["dirty_mb"] = f.count("dirty_mb") ? f.at("dirty_mb") : 0;
      state.counters["helpers_dirty_mb"] = f.count("helpers_dirty_mb") ? f.at("helpers_dirty_mb") : 0;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace bench
