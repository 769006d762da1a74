// One instance per session: the lock, titles and activation between
// processes. Another instance is the helper program next to this test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QWidget>
#include <memory>

#include "qv/instance.h"
#include "testing.h"

namespace {

// Lock name for the helper and the first test; its lock file is this name plus ".lock" in the
// runtime folder. After the first test this process holds that lock itself, so the unreadable-lock
// test uses kCrashedProgram to start from a name nobody holds.
const QString kProgram = QStringLiteral("qiravo-test");
const QString kCrashedProgram = QStringLiteral("qiravo-crashed");
const QString kFirstTitle = QStringLiteral("recitor");
// A non-ASCII title, so a title outside ASCII must still name a socket and be matched.
const QString kSecondTitle = QStringLiteral("第二次执行");

// One runtime folder for the whole run: it outlives the locks this process
// holds until it ends.
const std::string& RuntimeFolder() {
  // A function-local static is built on first use and destroyed only at process exit, so every
  // fixture and every helper sees the same folder.
  static qvtest::TempDir dir;
  return dir.path();
}

class Instance : public ::testing::Test {
 protected:
  // Points the library at the shared folder before each test; Start hands helpers the same folder
  // through their environment.
  void SetUp() override { qputenv("QIRAVO_RUNTIME_DIR", QByteArray::fromStdString(dir)); }
  // Clears the title, hook and main window after each test, because the tests pass widgets and
  // lambdas that live on their stack and are gone once the test returns.
  void TearDown() override {
    qv::SetAppTitle(QString());
    qv::SetActivationHook({});
    qv::SetMainWindow(nullptr);
    qunsetenv("QIRAVO_RUNTIME_DIR");
  }

  std::unique_ptr<QProcess> Start(const QStringList& args) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the helper create and show its window with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QIRAVO_RUNTIME_DIR", QString::fromStdString(dir));
    p->setProcessEnvironment(env);
    // The helper's stderr goes straight through to the test's stderr, so only its stdout lines
    // reach Line.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationDirPath() + "/qv_instance_helper", args);
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
  }

  // The next line the helper prints ("" on timeout).
  static QByteArray Line(QProcess& p, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!p.canReadLine() && t.elapsed() < timeoutMs) p.waitForReadyRead(50);
    return p.readLine().trimmed();
  }

  // Runs the helper's "activate <title>" while this process keeps answering.
  int ActivateFromOutside(const QString& title) {
    auto p = Start({"activate", title});
    // Returns -1 when the helper has not ended within 5 s, which keeps a hang apart from its own
    // exit codes 0, 1 and 3.
    qvtest::PumpUntil([&] { return p->state() == QProcess::NotRunning; }, 5000);
    return p->state() == QProcess::NotRunning ? p->exitCode() : -1;
  }

  QString File(const QString& name) const { return QString::fromStdString(dir) + "/" + name; }

  const std::string& dir = RuntimeFolder();
};

TEST_F(Instance, SecondStartActivatesTheFirstThenTakesOverWhenItDies) {
  auto first = Start({"hold", kProgram, kFirstTitle, "8000"});
  ASSERT_EQ(Line(*first), "ready");

  // The helper holds the lock, so asking twice reports it both times, while an unrelated program
  // name reports no instance.
  EXPECT_TRUE(qv::PrevInstance(kProgram));
  EXPECT_TRUE(qv::PrevInstance(kProgram)) << "asking again still sees the first";
  EXPECT_FALSE(qv::PrevInstance(QStringLiteral("other-program")));

  qv::SetAppTitle(kSecondTitle);
  EXPECT_EQ(qv::AppTitle(), kSecondTitle);
  int ownActivations = 0;
  qv::SetActivationHook([&] { ++ownActivations; });

  // The helper prints "activated minimized=0 visible=1", so activation restores its minimized
  // window before the hook runs.
  EXPECT_TRUE(qv::AppActivate(kFirstTitle));
  EXPECT_EQ(Line(*first), "activated minimized=0 visible=1");
  EXPECT_FALSE(qv::AppActivate(QStringLiteral("nobody")));
  EXPECT_FALSE(qv::AppActivate(QString()));

  // A title a live instance bears is not taken from it.
  qv::SetAppTitle(kFirstTitle);
  EXPECT_TRUE(qv::AppActivate(kFirstTitle));
  EXPECT_EQ(Line(*first), "activated minimized=0 visible=1");
  EXPECT_EQ(ownActivations, 0);

  // The first dies without cleaning up: its lock and socket stay behind.
  first->kill();
  ASSERT_TRUE(first->waitForFinished(5000));
  ASSERT_TRUE(QFileInfo::exists(File(kProgram + ".lock")));
  QElapsedTimer t;
  t.start();
  // The lock file is left behind, but the dead helper's socket is expected to refuse at once
  // rather than wait out a timeout.
  EXPECT_FALSE(qv::AppActivate(kFirstTitle));
  EXPECT_LT(t.elapsed(), 1000) << "a dead socket fails at once";

  // The first call takes over the dead lock. The second still reports no other instance, because
  // the lock is now this process's own, and the third helper sees it as "busy".
  EXPECT_FALSE(qv::PrevInstance(kProgram)) << "the dead instance's lock is taken over";
  EXPECT_FALSE(qv::PrevInstance(kProgram));
  auto third = Start({"hold", kProgram, kFirstTitle, "8000"});
  EXPECT_EQ(Line(*third), "busy");
  EXPECT_TRUE(third->waitForFinished(5000));
  EXPECT_EQ(third->exitCode(), 2);

  // The dead instance's title socket is replaced by ours.
  qv::SetAppTitle(kFirstTitle);
  // An outside "activate" of the shared title now reaches this process, and its hook counts one.
  EXPECT_EQ(ActivateFromOutside(kFirstTitle), 0);
  EXPECT_EQ(ownActivations, 1);
}

TEST_F(Instance, AnswersOnlyToItsCurrentTitle) {
  QWidget main;
  main.resize(100, 100);
  main.showMinimized();
  qv::SetMainWindow(&main);
  int activations = 0;
  qv::SetActivationHook([&] { ++activations; });

  qv::SetAppTitle(kFirstTitle);
  EXPECT_EQ(ActivateFromOutside(kFirstTitle), 0);
  EXPECT_EQ(activations, 1);
  EXPECT_FALSE(main.isMinimized());
  EXPECT_TRUE(main.isVisible());

  qv::SetAppTitle(kSecondTitle);
  // The helper exits 1 once the old title is dropped: only the current title answers.
  EXPECT_EQ(ActivateFromOutside(kFirstTitle), 1) << "old title no longer answers";
  EXPECT_EQ(ActivateFromOutside(kSecondTitle), 0);
  EXPECT_EQ(activations, 2);
  // Activating one's own title runs the local hook, taking the count to 3.
  EXPECT_TRUE(qv::AppActivate(kSecondTitle)) << "activating oneself";
  EXPECT_EQ(activations, 3);

  // An empty title answers nobody, from inside or outside, and the count stays at 3.
  qv::SetAppTitle(QString());
  EXPECT_FALSE(qv::AppActivate(kSecondTitle));
  EXPECT_EQ(ActivateFromOutside(kSecondTitle), 1);
  EXPECT_EQ(activations, 3);
}

TEST_F(Instance, ActivationRestoresFullScreenAndPrefersTheModalWindow) {
  QWidget main;
  // Full screen first, then minimized, so the window has a full-screen state to come back to.
  main.showFullScreen();
  main.showMinimized();
  qv::SetMainWindow(&main);
  qv::SetAppTitle(kFirstTitle);
  ASSERT_EQ(ActivateFromOutside(kFirstTitle), 0);
  EXPECT_FALSE(main.isMinimized());
  EXPECT_TRUE(main.isFullScreen());

  QDialog box(&main);
  box.setModal(true);
  box.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &box);
  // The main window is made active while the modal box is open, so the activation must move focus
  // to the box.
  main.activateWindow();
  ASSERT_EQ(ActivateFromOutside(kFirstTitle), 0);
  EXPECT_TRUE(qvtest::PumpUntil([&] { return QApplication::activeWindow() == &box; }, 1000));
}

TEST_F(Instance, UnreadableLockLeftByACrashIsTakenOver) {
  // An empty lock file stands in a crash's leftover; PrevInstance returns false, taking it over so
  // that a helper started next reports "busy".
  qvtest::WriteFile(File(kCrashedProgram + ".lock").toStdString(), "");
  EXPECT_FALSE(qv::PrevInstance(kCrashedProgram));
  auto other = Start({"hold", kCrashedProgram, kFirstTitle, "8000"});
  EXPECT_EQ(Line(*other), "busy");
  EXPECT_TRUE(other->waitForFinished(5000));
}

TEST(InstanceRuntimeDir, FallsBackToAPrivateTmpFolder) {
  const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("XDG_RUNTIME_DIR");
  qunsetenv("QIRAVO_RUNTIME_DIR");
  const QString d = qv::RuntimeDir();
  // XDG_RUNTIME_DIR is put back before the checks, so a failed assertion cannot leave it unset for
  // later tests.
  if (!xdg.isNull()) qputenv("XDG_RUNTIME_DIR", xdg);

  EXPECT_EQ(d, QStringLiteral("/tmp/qiravo-%1").arg(getuid()));
  struct stat st;
  // lstat does not follow a symlink, so a link at that path fails S_ISDIR. The folder must also be
  // mode 0700 and owned by the caller.
  ASSERT_EQ(lstat(d.toLocal8Bit().constData(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, getuid());
}

}  // namespace
