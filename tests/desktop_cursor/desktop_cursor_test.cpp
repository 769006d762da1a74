// The desktop's normal arrow on a real X server: recitor runs on a private
// Xvfb beside another program's window that shows the cursor theme's arrow.
// The pointer rests on that window; clicks go to recitor through xdotool.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "qv/cursor.h"
#include "qv/files.h"
#include "sandbox.h"
#include "testing.h"

// The X headers last: their macros clash with Qt's names.
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kTheme = "DMZ-White";

bool WaitFor(const std::function<bool()>& pred, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return pred();
}

// An image as the X server shows it: premultiplied ARGB with its hot spot.
struct Shown {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<std::uint32_t> pixels;
  bool operator==(const Shown& o) const {
    return width == o.width && height == o.height && xhot == o.xhot && yhot == o.yhot && pixels == o.pixels;
  }
  bool operator<(const Shown& o) const { return pixels < o.pixels; }
};

Shown FromImage(const QImage& image, QPoint hot) {
  const QImage img = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  Shown s{img.width(), img.height(), hot.x(), hot.y(), {}};
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) s.pixels.push_back(img.pixel(x, y));
  return s;
}

// The frames of a cursor file of the source tree, as the server shows them.
std::vector<Shown> FramesOf(int id) {
  const std::string path = qvtest::SourceDir() + "/shell/content/cursor" + std::to_string(id) + ".ani";
  auto c = qv::ParseAniCursor(QByteArray::fromStdString(qvtest::ReadFile(path)));
  EXPECT_TRUE(c.has_value()) << path;
  std::vector<Shown> out;
  if (c)
    for (const auto& f : c->frames) out.push_back(FromImage(f.image, f.hotspot));
  return out;
}

bool IsFrameOf(const Shown& s, const std::vector<Shown>& frames) {
  for (const Shown& f : frames)
    if (f == s) return true;
  return false;
}

// A private X server and, on it, the other program's window with the
// theme's normal arrow at the top left corner, raised above everything.
class Desktop {
 public:
  Desktop() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end && number.find('\n') == std::string::npos) {
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[32];
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return;
    name_ = ":" + std::to_string(std::atoi(number.c_str()));
    setenv("DISPLAY", name_.c_str(), 1);
    setenv("XCURSOR_THEME", kTheme, 1);
    dpy_ = Open();
    if (!dpy_) return;
    XSetWindowAttributes at{};
    at.override_redirect = True;
    window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), 0, 0, 100, 80, 0, CopyFromParent, InputOutput,
                            CopyFromParent, CWOverrideRedirect, &at);
    arrow_ = XcursorLibraryLoadCursor(dpy_, "left_ptr");
    XDefineCursor(dpy_, window_, arrow_);
    XMapRaised(dpy_, window_);
    XSync(dpy_, False);
  }
  ~Desktop() {
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Ready() const { return dpy_ && window_ && arrow_; }
  const std::string& name() const { return name_; }

  // The pointer onto the other program's window, raised above the rest.
  void PointAtWindow() {
    XRaiseWindow(dpy_, window_);
    XWarpPointer(dpy_, None, DefaultRootWindow(dpy_), 0, 0, 0, 0, 50, 40);
    XSync(dpy_, False);
  }

  // Whether the server has the pointer at x, y.
  bool PointerAt(int x, int y) {
    Window root = 0, child = 0;
    int rx = -1, ry = -1, wx = 0, wy = 0;
    unsigned int mask = 0;
    return XQueryPointer(dpy_, DefaultRootWindow(dpy_), &root, &child, &rx, &ry, &wx, &wy, &mask) && rx == x &&
           ry == y;
  }

  // The cursor shown over that window now.
  std::optional<Shown> ShownThere() {
    PointAtWindow();
    // The server shows a cursor's image only while the connection slot of
    // the client that made it is taken: once recitor has gone, free slots
    // are filled one by one until the image comes.
    std::vector<Display*> fill;
    std::optional<Shown> out = Query();
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!out && Clock::now() < end) {
      if (fill.size() < 200) {
        if (Display* d = XOpenDisplay(name_.c_str())) fill.push_back(d);
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      out = Query();
    }
    for (Display* d : fill) XCloseDisplay(d);
    return out;
  }

  std::optional<Shown> Query() {
    std::optional<Shown> out;
    XFixesCursorImage* xi = XFixesGetCursorImage(dpy_);
    if (xi && (xi->width > 1 || xi->height > 1)) {
      Shown s{xi->width, xi->height, xi->xhot, xi->yhot, {}};
      for (int i = 0; i < xi->width * xi->height; ++i)
        s.pixels.push_back(static_cast<std::uint32_t>(xi->pixels[i] & 0xFFFFFFFFu));
      out = s;
    }
    if (xi) XFree(xi);
    return out;
  }

  // Viewable top-level windows whose title is `title`.
  int Windows(const QString& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    int count = 0;
    if (!XQueryTree(dpy_, DefaultRootWindow(dpy_), &root, &parent, &children, &n)) return 0;
    const Atom netName = XInternAtom(dpy_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy_, "UTF8_STRING", False);
    for (unsigned int i = 0; i < n; ++i) {
      XWindowAttributes wa{};
      if (!XGetWindowAttributes(dpy_, children[i], &wa) || wa.map_state != IsViewable) continue;
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy_, children[i], netName, 0, 256, False, utf8, &type, &format, &items, &after,
                             &data) == Success &&
          data) {
        if (QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(items)) == title) ++count;
        XFree(data);
      }
    }
    if (children) XFree(children);
    return count;
  }

 private:
  static Display* Open() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return nullptr;
    int event = 0, error = 0, major = 6, minor = 0;
    if (!XFixesQueryExtension(d, &event, &error) || !XFixesQueryVersion(d, &major, &minor)) {
      XCloseDisplay(d);
      return nullptr;
    }
    return d;
  }

  pid_t pid_ = -1;
  std::string name_;
  Display* dpy_ = nullptr;
  Window window_ = 0;
  Cursor arrow_ = 0;
};

class DesktopCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(desktop.Ready()) << "Xvfb with XFixes and the cursor theme " << kTheme
                                 << " are needed (tools/install-deps.sh installs them)";
    before = desktop.ShownThere();
    ASSERT_TRUE(before.has_value());
    ASSERT_TRUE(before->width > 1 && before->pixels != std::vector<std::uint32_t>(before->pixels.size(), 0u));
    for (const char* f : {"recitor", "libqvplatform.so", QV_MEDIA_LIBRARY})
      std::filesystem::copy_file(qvtest::StageDir() + "/" + f, box.file(f));
  }
  void TearDown() override {
    if (recitor.state() != QProcess::NotRunning) {
      recitor.kill();
      recitor.waitForFinished(10000);
    }
  }

  void Start() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QIRAVO_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    recitor.setProcessEnvironment(env);
    recitor.setProcessChannelMode(QProcess::ForwardedChannels);
    recitor.setProgram(QString::fromStdString(box.file("recitor")));
    recitor.start();
    ASSERT_TRUE(recitor.waitForStarted(30000));
  }

  // Waits until the other window shows a frame of cursor `id`.
  bool Showing(int id, int seconds = 60) {
    const std::vector<Shown> frames = FramesOf(id);
    return WaitFor([&] {
      auto s = desktop.ShownThere();
      return s && IsFrameOf(*s, frames);
    }, seconds);
  }

  // Runs xdotool, which may take a while on a loaded machine but never
  // holds the test beyond its deadline.
  static void Xdotool(const QStringList& args) {
    QProcess p;
    p.start("xdotool", args);
    const bool done = p.waitForStarted(30000) && p.waitForFinished(30000);
    if (!done) {
      p.kill();
      p.waitForFinished(5000);
    }
    EXPECT_TRUE(done && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        << "xdotool " << args.join(' ').toStdString();
  }
  // The pointer moved to x, y, and there once the server has it there.
  void MoveTo(int x, int y) {
    Xdotool({"mousemove", QString::number(x), QString::number(y)});
    EXPECT_TRUE(WaitFor([&] { return desktop.PointerAt(x, y); }, 30)) << "pointer at " << x << ", " << y;
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Xdotool({"click", "1"});
  }
  // Option button N of the settings window on the 1024 x 768 screen.
  void ClickOption(int n) { ClickAt(112 + 120 + 40 * ((n - 1) % 5) + 16, 84 + 160 + 48 * ((n - 1) / 5) + 20); }
  void AnswerBox(const QString& title) {
    ASSERT_TRUE(WaitFor([&] { return desktop.Windows(title) == 1; }, 60)) << title.toStdString();
    MoveTo(512, 384);
    Xdotool({"key", "Return"});
    ASSERT_TRUE(WaitFor([&] { return desktop.Windows(title) == 0; }, 60)) << title.toStdString();
  }
  bool Ended(int seconds = 60) {
    return WaitFor([&] { return recitor.state() == QProcess::NotRunning || recitor.waitForFinished(10); }, seconds);
  }

  Desktop desktop;
  qvtest::TempDir runtime;
  Sandbox box{{"pupilcode"}};
  std::optional<Shown> before;
  QProcess recitor;
};

TEST_F(DesktopCursor, TheDefaultAnimatesEveryWindowUntilTheExitButtonGivesTheArrowBack) {
  Start();
  ASSERT_TRUE(Showing(104));
  // Its frames change.
  const std::vector<Shown> frames = FramesOf(104);
  std::set<Shown> seen;
  EXPECT_TRUE(WaitFor([&] {
    auto s = desktop.ShownThere();
    if (s && IsFrameOf(*s, frames)) seen.insert(*s);
    return seen.size() >= 2;
  }, 30));

  ClickAt(112 + 648 + 35, 84 + 557 + 12);  // "退    出"
  ASSERT_TRUE(Ended());
  EXPECT_EQ(recitor.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(recitor.exitCode(), 0);
  auto after = desktop.ShownThere();
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(*after == *before) << "the arrow of before, pixel for pixel";
  // A hidden temp.ani with the last cursor stays.
  EXPECT_EQ(qvtest::ReadFile(box.file("temp.ani")),
            qvtest::ReadFile(qvtest::SourceDir() + "/shell/content/cursor104.ani"));
  EXPECT_EQ(qv::GetAttr(box.file("temp.ani")) & qv::kAttrHidden, qv::kAttrHidden);
}

TEST_F(DesktopCursor, TwoSavesThenTheExitBringBackTheArrowOfBeforeTheStart) {
  Start();
  ASSERT_TRUE(Showing(104));
  ClickAt(112 + 256 + 35, 84 + 557 + 12);  // "设置软件"
  ASSERT_TRUE(WaitFor([&] { return desktop.Windows("Qiravo") == 2; }, 60)) << "the settings window";
  for (int option : {5, 9}) {
    ClickOption(option);
    ClickAt(112 + 128 + 35, 84 + 408 + 12);  // "保  存"
    AnswerBox(QStringLiteral("保存对话框"));
    EXPECT_TRUE(Showing(100 + option)) << option;
  }
  ClickAt(112 + 696 + 35, 84 + 448 + 12);  // "返回主界面"
  ASSERT_TRUE(WaitFor([&] { return desktop.Windows("Qiravo") == 1; }, 60));
  EXPECT_TRUE(Showing(109));
  ClickAt(112 + 648 + 35, 84 + 557 + 12);  // "退    出"
  ASSERT_TRUE(Ended());
  auto after = desktop.ShownThere();
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(*after == *before);
  EXPECT_EQ(qvtest::ReadFile(box.file("config/ico.ini")), "109\r\n");
}

TEST_F(DesktopCursor, ATerminationSignalUnloadsTheReaderAndTheMenu) {
  Start();
  ASSERT_TRUE(Showing(104));
  ClickAt(112 + 256 + 35, 84 + 381 + 12);  // "弟子规"
  // The reader recites its first entry from temp.wma.
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(box.file("temp.wma")); }, 60));
  recitor.terminate();  // SIGTERM
  ASSERT_TRUE(Ended());
  EXPECT_EQ(recitor.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(recitor.exitCode(), 0);
  EXPECT_FALSE(std::filesystem::exists(box.file("temp.wma")));
  EXPECT_TRUE(std::filesystem::exists(box.file("temp.ani")));
  auto after = desktop.ShownThere();
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(*after == *before);
}

}  // namespace
