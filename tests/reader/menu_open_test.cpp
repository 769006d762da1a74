// The main menu's classic buttons open the installed readers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>

#include "child.h"
#include "jmenu.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "sandbox.h"
#include "testing.h"

namespace {

TEST(MenuButtons, EachClassicButtonOpensItsReader) {
  Sandbox box({"pupilcode", "greatlearn", "thousandchars", "surnames", "three", "rhymepairs", "filialcanon",
               "meanpath"});
  qv::KillQuiet(InProgramFolder("skin.skn"));
  QPointer<Jmenu> menu = new Jmenu();
  menu->Show();
  QApplication::setActiveWindow(menu);
  qvtest::Pump(20);
  QStringList opened;
  qv::Form::SetModalHook([&](qv::Form* w) {
    opened << w->objectName();
    EXPECT_EQ(w->findChild<qv::ListBox*>("List3")->ListIndex(), 0);
    w->close();
  });
  qvtest::MsgBoxRecorder boxes;  // without content a reader reports its first entry
  struct Row {
    const char* caption;
    const char* window;
  };
  const Row rows[] = {{"三字经", "Jthree"},      {"大学", "Jgreatlearn"},       {"中庸", "Jmeanpath"},
                      {"孝经", "Jfilialcanon"},  {"弟子规", "Jpupilcode"},      {"千字文", "Jthousandchars"},
                      {"笠翁对韵", "Jrhymepairs"}, {"百家姓", "Jsurnames"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    qv::CommandButton* button = nullptr;
    for (auto* b : menu->findChildren<qv::CommandButton*>()) {
      if (b->text() == QString::fromUtf8(r.caption)) button = b;
    }
    ASSERT_NE(button, nullptr);
    opened.clear();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(opened, QStringList{QString::fromLatin1(r.window)});
    EXPECT_TRUE(menu->ReaderObject.IsEmpty());
    for (const auto& c : boxes.calls()) EXPECT_FALSE(c.text.contains(QStringLiteral("不能创建"))) << c.text.toStdString();
  }
  qv::Form::SetModalHook({});
  menu->Unload();
  qvtest::Pump(5);
  StopWaveSound();
}

}  // namespace
