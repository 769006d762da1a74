#include "memory_bench.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "cold_start.h"
#include "support.h"

extern char** environ;

namespace bench {
namespace {

constexpr int kChildTimeoutMs = 180000;
// How long the bare window shows before it is read, as the driver's states.
constexpr int kSettleMs = 1500;

// The environment with `add` (NAME=value) in place of what it names.
std::vector<std::string> Environment(const std::vector<std::string>& add) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(add.begin(), add.end(), [&](const std::string& a) { return a.rfind(key, 0) == 0; }))
      out.push_back(entry);
  }
  out.insert(out.end(), add.begin(), add.end());
  return out;
}

// Runs `argv` in a process group of its own with `env` added, its standard
// output in a pipe; returns its lines NAME=value once it ends, or throws
// with what went wrong (a line error=...). Its group is ended at the end.
std::map<std::string, double> RunForFigures(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& env) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  std::vector<std::string> argStore = argv, envStore = Environment(env);
  std::vector<char*> args, envp;
  for (auto& a : argStore) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  }
  TrackChild(pid);
  std::string text;
  const auto end = Clock::now() + std::chrono::milliseconds(kChildTimeoutMs);
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(out[0]);
  kill(-pid, SIGKILL);  // with whatever it started
  waitpid(pid, nullptr, 0);
  UntrackChild(pid);
  if (timedOut) throw std::runtime_error(argv[0] + " did not finish");
  std::map<std::string, double> figures;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    if (key == "error") throw std::runtime_error(argv[0] + ": " + line.substr(eq + 1));
    figures[key] = std::strtod(line.c_str() + eq + 1, nullptr);
  }
  return figures;
}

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
      state.counters["dirty_mb"] = f.count("dirty_mb") ? f.at("dirty_mb") : 0;
      state.counters["helpers_dirty_mb"] = f.count("helpers_dirty_mb") ? f.at("helpers_dirty_mb") : 0;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace bench
