/*
 * Times a program's start on a private Xvfb. The server is spawned once with -displayfd, so it
 * writes its display number into a pipe, and a connection to it watches the root window for map
 * events. StartOnce spawns the program with an environment pointed at that server and a fresh
 * runtime folder. It waits for a MapNotify on a window titled Qiravo, then samples the window's
 * middle row until enough colours show, recording both moments from the spawn. ColdStart wraps
 * this as a benchmark with one unmeasured warming start, and WhileShown reuses it to run a
 * callback while the program is up. The server lives in gX until StopXServer.
 */
#include "cold_start.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

// Declared so Spawn can copy the parent's environment into the child's.
extern char** environ;

namespace bench {
namespace {

// The time each start has, from spawn to painted content, before it counts as failed.
constexpr int kTimeoutMs = 20000;
const char kTitle[] = "Qiravo";
// Distinct colours along the window's middle row that count as painted
// content; an unpainted window shows the server's plain background.
constexpr std::size_t kContentColours = 16;

// Installed as the X error handler so a failing request, such as reading a property of a window
// already destroyed, is ignored rather than reaching Xlib's default handler, which ends the
// process.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Waits up to `ms` for `pid` to end, then kills it.
void EndChild(pid_t pid, int ms) {
  kill(pid, SIGTERM);
  const auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < end) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // SIGTERM was not enough within `ms`; the blocking waitpid after SIGKILL reaps the child so no
  // zombie is left.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Spawns `argv` with the environment changed by `env` (NAME=value), its
// output going to `log`; it inherits descriptors not marked close-on-exec.
// Throws when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const std::string& log) {
  // Keeps each inherited entry unless an override starts with the same NAME=, then appends the
  // overrides: a parent DISPLAY=:0 with DISPLAY=:5 in `env` leaves only DISPLAY=:5. An entry with
  // no '=' gives an empty key, which every override matches, so it is dropped whenever `env` is
  // non-empty.
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('=') + 1);
    if (std::none_of(env.begin(), env.end(), [&](const std::string& o) { return o.rfind(key, 0) == 0; })) {
      envStore.push_back(entry);
    }
  }
  envStore.insert(envStore.end(), env.begin(), env.end());
  std::vector<char*> envp, args;
  // These pointers refer into envStore and argStore, which must stay alive until posix_spawnp has
  // returned.
  for (auto& s : envStore) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore = argv;
  for (auto& s : argStore) args.push_back(s.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // Append mode lets every start share one log; the dup2 below sends stderr to the same file.
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  pid_t pid = -1;
  // posix_spawnp searches PATH, so "Xvfb" needs no full path; it returns an error number instead
  // of setting errno, hence strerror(rc).
  const int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
  // Tracked so main's signal handler kills it if the run is interrupted.
  TrackChild(pid);
  return pid;
}

// An unreadable log gives an empty tail rather than a second exception while an error is being
// reported.
std::string Tail(const std::string& path, std::size_t n) {
  std::string s;
  try {
    s = ReadBytes(path);
  } catch (...) {
  }
  return s.size() > n ? s.substr(s.size() - n) : s;
}

// An Xvfb of the run's own, found by the display number it reports.
class XServer {
 public:
  XServer() {
    log_ = Root() + "/xvfb.log";
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    // Only the write end is left open across exec, and its number is what Xvfb is given.
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    try {
      // -displayfd makes Xvfb pick a free display and write its number and a newline to that
      // descriptor. -noreset keeps the server from resetting when its last client disconnects,
      // since programs connect and leave between starts.
      pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                    "tcp", "-br", "-noreset"},
                   {}, log_);
    } catch (...) {
      close(fds[0]);
      close(fds[1]);
      throw;
    }
    // Closing the parent's write end lets read return 0 if Xvfb exits without writing, ending the
    // loop early.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = Clock::now() + std::chrono::seconds(10);
    // Polling in 100 ms steps lets the 10 s deadline be checked while no bytes arrive.
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      Stop();
      throw std::runtime_error("Xvfb did not start: " + Tail(log_, 300));
    }
    // atoi stops at the newline, so "5\n" becomes ":5".
    name_ = std::to_string(std::atoi(number.c_str()));
    name_.insert(0, 1, ':');
    dpy_ = XOpenDisplay(name_.c_str());
    if (!dpy_) {
      Stop();
      throw std::runtime_error("cannot open display " + name_);
    }
    XSetErrorHandler(IgnoreXError);
    // Root substructure events report every top-level window mapped, which StartOnce reads. XSync
    // makes the selection take effect before any program starts.
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    XSync(dpy_, False);
  }
  ~XServer() { Stop(); }

  Display* display() const { return dpy_; }
  const std::string& name() const { return name_; }

 private:
  // The connection is closed before the server is ended, and both handles are cleared, so a later
  // call does nothing more.
  void Stop() {
    if (dpy_) XCloseDisplay(dpy_);
    dpy_ = nullptr;
    if (pid_ > 0) {
      EndChild(pid_, 3000);
      UntrackChild(pid_);
    }
    pid_ = -1;
  }

  std::string log_;
  pid_t pid_ = -1;
  std::string name_;
  Display* dpy_ = nullptr;
};

// A non-empty gXError means a start already failed; later calls report it instead of starting Xvfb
// again.
std::unique_ptr<XServer> gX;
std::string gXError;

XServer* Server(benchmark::State& state) {
  if (!gX && gXError.empty()) {
    try {
      gX = std::make_unique<XServer>();
    } catch (const std::exception& e) {
      gXError = e.what();
    }
  }
  if (!gX) state.SkipWithError(gXError.c_str());
  return gX.get();
}

// The length is in 32-bit units. 8-bit data is returned as bytes, and 32-bit data as its first
// item in decimal, because Xlib hands format-32 items back as longs. Any other format yields an
// empty string.
std::optional<std::string> Property(Display* d, Window w, Atom property, Atom type) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, w, property, 0, 1024, False, type, &actual, &format, &count, &after, &data) !=
          Success ||
      !data) {
    return std::nullopt;
  }
  std::string bytes;
  if (format == 8) bytes.assign(reinterpret_cast<char*>(data), count);
  if (format == 32 && count > 0) bytes = std::to_string(*reinterpret_cast<unsigned long*>(data));
  XFree(data);
  return bytes;
}

// The program's main window: titled Qiravo, and the child's when it says
// whose it is.
bool IsMainWindowOf(Display* d, Window w, pid_t pid) {
  const auto name = Property(d, w, XA_WM_NAME, AnyPropertyType);
  if (!name || *name != kTitle) return false;
  const auto owner = Property(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL);
  // A window without _NET_WM_PID still counts as the child's; one naming another process does not.
  return !owner || *owner == std::to_string(pid);
}

// Stops after 16 distinct values in the middle row. A plain background gives one, while the bare
// window's horizontal gradient gives many; a window under 16 pixels wide never passes.
bool HasContent(Display* d, Window w, int width, int height) {
  XImage* row = XGetImage(d, w, 0, height / 2, static_cast<unsigned>(width), 1, AllPlanes, ZPixmap);
  if (!row) return false;
  std::vector<unsigned long> colours;
  for (int x = 0; x < width && colours.size() < kContentColours; ++x) {
    const unsigned long c = XGetPixel(row, x, 0);
    if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
  }
  XDestroyImage(row);
  return colours.size() >= kContentColours;
}

struct StartTimes {
  double mapped = 0, painted = 0;
};

// One start of `argv` from spawn to painted content, with `env` added;
// `whileUp` runs while the program shows. Throws on failure.
StartTimes StartOnce(XServer& x, const std::vector<std::string>& argv, std::vector<std::string> env = {},
                     const std::function<void(pid_t)>& whileUp = {}) {
  Display* d = x.display();
  const std::string run = NewFolder("run");  // runtime folder of this start
  const std::string log = Root() + "/cold-start.log";
  // Drains events queued before this spawn, so a map left from an earlier start is not taken for
  // this one.
  XSync(d, False);
  while (XPending(d)) {
    XEvent ev;
    XNextEvent(d, &ev);
  }
  // Each default is added only when the caller's `env` has no entry of the same NAME=.
  for (const std::string& e : std::vector<std::string>{
           "DISPLAY=" + x.name(), "QT_QPA_PLATFORM=xcb", "QIRAVO_AUDIO=clock",
           "QIRAVO_REGISTRY=" + Root() + "/cold-registry", "QIRAVO_RUNTIME_DIR=" + run, "XDG_RUNTIME_DIR=" + run}) {
    const std::string key = e.substr(0, e.find('=') + 1);
    if (std::none_of(env.begin(), env.end(), [&](const std::string& o) { return o.rfind(key, 0) == 0; }))
      env.push_back(e);
  }
  const auto t0 = Clock::now();
  const pid_t pid = Spawn(argv, env, log);
  std::optional<Clock::time_point> mapped, painted;
  Window win = 0;
  int width = 0, height = 0;
  bool ended = false;
  const auto end = t0 + std::chrono::milliseconds(kTimeoutMs);
  // Before a map it waits on the connection up to 5 ms per turn; after it, it samples pixels every
  // 300 µs. Each turn also checks whether the child has ended.
  while (!painted && !ended && Clock::now() < end) {
    while (!win && XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == MapNotify && IsMainWindowOf(d, ev.xmap.window, pid)) {
        mapped = Clock::now();
        win = ev.xmap.window;
        XWindowAttributes a;
        // The size is read once at the map; a later resize is not seen by HasContent.
        if (XGetWindowAttributes(d, win, &a)) {
          width = a.width;
          height = a.height;
        }
      }
    }
    if (win) {
      if (HasContent(d, win, width, height)) {
        painted = Clock::now();
      } else {
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    } else {
      pollfd p{ConnectionNumber(d), POLLIN, 0};
      poll(&p, 1, 5);
    }
    ended = waitpid(pid, nullptr, WNOHANG) == pid;
  }
  // On a throw from `whileUp`, the child is ended and its folder removed before the exception goes
  // on.
  if (painted && !ended && whileUp) {
    try {
      whileUp(pid);
    } catch (...) {
      EndChild(pid, 3000);
      UntrackChild(pid);
      std::filesystem::remove_all(run);
      throw;
    }
  }
  if (ended) {
    // waitpid has already reaped an ended child, so it is only untracked.
    UntrackChild(pid);
  } else {
    EndChild(pid, 3000);
    UntrackChild(pid);
  }
  std::filesystem::remove_all(run);
  if (!painted) {
    throw std::runtime_error(std::string(ended    ? "the program ended"
                                         : mapped ? "no content painted"
                                                  : "no window mapped") +
                             " (" + argv[0] + "): " + Tail(log, 300));
  }
  // `mapped` is always set when `painted` is, since pixels are only sampled after a map.
  return {Ms(*mapped - t0), Ms(*painted - t0)};
}

void ColdStart(benchmark::State& state, const std::vector<std::string>& argv, bool* warmed) {
  XServer* x = Server(state);
  if (!x) return;
  try {
    // One start outside the figures: the program's first start writes its
    // files, and the system's caches fill.
    if (!*warmed) StartOnce(*x, argv);
    *warmed = true;
    // Manual time in seconds: a paint at 250 ms records 0.25. The counters keep the last
    // iteration's values.
    for (auto _ : state) {
      const StartTimes t = StartOnce(*x, argv);
      state.SetIterationTime(t.painted / 1000.0);
      state.counters["mapped_ms"] = t.mapped;
      state.counters["painted_ms"] = t.painted;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// A program folder holding recitor and the platform and media libraries,
// as installed.
std::string RecitorFolder() {
  // Built once per process on first call; every later call returns the same folder.
  static const std::string folder = [] {
    const std::string f = NewFolder("recitor");
    for (const char* file : {"recitor", "libqvplatform.so", QVBENCH_MEDIA_LIBRARY}) {
      std::filesystem::copy_file(StageDir() + "/" + file, f + "/" + file);
    }
    std::filesystem::create_directory(f + "/config");
    return f;
  }();
  return folder;
}

}  // namespace

void ColdStartRecitor(benchmark::State& state) {
  static bool warmed = false;
  std::string program;
  try {
    program = RecitorFolder() + "/recitor";
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  ColdStart(state, {program}, &warmed);
}

void ColdStartBareWindow(benchmark::State& state) {
  static bool warmed = false;
  ColdStart(state, {BareWindowProgram()}, &warmed);
}

void StopXServer() { gX.reset(); }

std::string XDisplay() {
  if (!gX && gXError.empty()) {
    try {
      gX = std::make_unique<XServer>();
    } catch (const std::exception& e) {
      gXError = e.what();
    }
  }
  // Unlike Server, a failure here throws, for callers outside a benchmark's State.
  if (!gX) throw std::runtime_error(gXError);
  return gX->name();
}

void WhileShown(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::function<void(pid_t)>& whileUp) {
  // Makes sure gX exists or throws, so the dereference below has a server.
  XDisplay();
  StartOnce(*gX, argv, env, whileUp);
}

}  // namespace bench
