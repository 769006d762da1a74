// The start routine: one instance at a time.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <filesystem>

#include "child.h"
#include "jmenu.h"
#include "qv/files.h"
#include "qv/instance.h"
#include "start.h"
#include "testing.h"

namespace {

QList<QWidget*> VisibleWindows() {
  QList<QWidget*> out;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) out << w;
  return out;
}

TEST(Start, ASecondStartTellsTheUserActivatesTheFirstAndWritesNothing) {
  qvtest::TempDir runtime;
  qvtest::TempDir program;
  setenv("QIRAVO_RUNTIME_DIR", runtime.path().c_str(), 1);
  setenv("QIRAVO_REGISTRY", program.file("registry").c_str(), 1);
  for (const char* f : {"recitor", "libqvplatform.so"})
    std::filesystem::copy_file(qvtest::StageDir() + "/" + f, program.file(f));

  // The first instance: the real program.
  QProcess first;
  first.setProgram(QString::fromStdString(program.file("recitor")));
  first.start();
  ASSERT_TRUE(first.waitForStarted(5000));
  ASSERT_TRUE(qvtest::PumpUntil([&] { return qvtest::Exists(program.file("skin.skn")); }, 10000));
  qvtest::Pump(300);

  // This process starts second.
  qv::KillQuiet(InProgramFolder("skin.skn"));
  qvtest::MsgBoxRecorder boxes;
  EXPECT_FALSE(RecitorStart());
  ASSERT_EQ(boxes.calls().size(), 1u);  // no error box after it: the first was activated
  EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("提示"));
  EXPECT_EQ(boxes.calls()[0].text, QStringLiteral("Qiravo(版本 5.0.0)已运行！"));
  EXPECT_EQ(boxes.calls()[0].icon, qv::MsgIcon::Information);
  EXPECT_EQ(qv::AppTitle(), QStringLiteral("第二次执行"));
  EXPECT_FALSE(qvtest::Exists(InProgramFolder("skin.skn")));
  EXPECT_EQ(VisibleWindows().size(), 0);
  EXPECT_EQ(first.state(), QProcess::Running);  // the first goes on

  first.kill();
  first.waitForFinished(5000);

  // With the first gone, a start shows the menu and no message.
  boxes.clear();
  EXPECT_TRUE(RecitorStart());
  EXPECT_TRUE(boxes.calls().empty());
  auto* menu = qobject_cast<Jmenu*>(VisibleWindows().value(0));
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(qv::AppTitle(), QStringLiteral("recitor"));
  menu->Unload();
  qvtest::Pump(10);
  qv::KillQuiet(InProgramFolder("skin.skn"));
  unsetenv("QIRAVO_RUNTIME_DIR");
  unsetenv("QIRAVO_REGISTRY");
}

}  // namespace
