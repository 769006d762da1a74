// The paged layouts on fixture readers: page buttons, the play/pause and
// directory pairs, continuous play, and the variant with a visible list.
#include <gtest/gtest.h>

#include <QTest>

#include "qv/files.h"
#include "qv/forms.h"
#include "reader_checks.h"
#include "sandbox.h"
#include "testing.h"

namespace {

using rt::Click;
using rt::Control;
using rt::Fixture;

const QString kFirst = QStringLiteral("已经是第一页");
const QString kLast = QStringLiteral("已经是最后一页");

qv::CommandButton* Button(qv::Form* w, int n) {
  const std::string name = "Command" + std::to_string(n);
  return Control<qv::CommandButton>(w, name.c_str());
}

TEST(PagedReader, OpensOnTheFirstPageWithTheDirectoryHidden) {
  Sandbox box({"rfpaged"});
  qvtest::MsgBoxRecorder boxes;
  bool ran = false;
  const bool empty = box.Run("rfpaged1.rfpaged", "ShowForm", [&](qv::Form* w) {
    ran = true;
    EXPECT_EQ(w->objectName(), QStringLiteral("Jfixture"));
    auto* list3 = Control<qv::ListBox>(w, "List3");
    EXPECT_FALSE(list3->isVisible());
    ASSERT_EQ(list3->ListCount(), 3);
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_EQ(list3->List(0), QStringLiteral("总叙"));
    EXPECT_EQ(Control<qv::ListBox>(w, "List1")->List(0), QStringLiteral("101"));
    // The page is "CUSTOM" List1 + 90; the recitation the List2 value.
    EXPECT_TRUE(rt::ShowsPicture(Control<qv::PictureBox>(w, "Pic1"), Fixture("page1.jpg")));
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), Fixture("short1.wma")));
    EXPECT_FALSE(qv::FileExists(box.file("temp.wma")));  // hidden
    EXPECT_NE(box.AudioMode(), "");
    EXPECT_TRUE(list3->toolTip().isEmpty());  // no tooltip on the paged layout
    struct Pair {
      int shown, hidden;
      const char* shownCaption;
      const char* hiddenCaption;
    };
    for (const Pair& p : {Pair{8, 9, "目  录", "隐藏目录"}, Pair{10, 7, "暂  停", "播  放"}}) {
      EXPECT_TRUE(Button(w, p.shown)->isVisible());
      EXPECT_FALSE(Button(w, p.hidden)->isVisible());
      EXPECT_EQ(Button(w, p.shown)->text(), QString::fromUtf8(p.shownCaption));
      EXPECT_EQ(Button(w, p.hidden)->text(), QString::fromUtf8(p.hiddenCaption));
      EXPECT_EQ(Button(w, p.shown)->geometry(), Button(w, p.hidden)->geometry());
    }
    // The hand cursor over every clickable control.
    for (const char* name : {"Command6", "Command1", "Command2", "Command3", "Command4", "Command8", "Command9",
                             "Command10", "Command7", "Command5", "List3", "Label2", "Image4"}) {
      EXPECT_TRUE(Control<QWidget>(w, name)->testAttribute(Qt::WA_SetCursor)) << name;
    }
    Click(Button(w, 5));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(empty);
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(box.AudioMode(), "");
  EXPECT_FALSE(qvtest::Exists(box.file("temp.wma")));
}

TEST(PagedReader, PageButtonsFollowTheirTableWithTheDirectoryHiddenOrShown) {
  for (const bool directoryShown : {false, true}) {
    SCOPED_TRACE(directoryShown ? "directory shown" : "directory hidden");
    Sandbox box({"rfpaged"});
    qvtest::MsgBoxRecorder boxes;
    box.Run("rfpaged1.rfpaged", "ShowForm", [&](qv::Form* w) {
      auto* list3 = Control<qv::ListBox>(w, "List3");
      auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
      if (directoryShown) Click(Button(w, 8));
      EXPECT_EQ(list3->isVisible(), directoryShown);

      // On the first page "上一页" warns and leaves page and recitation: a
      // paused recitation stays paused rather than starting again.
      Click(Button(w, 10));
      ASSERT_EQ(box.AudioMode(), "paused");
      const qint64 page0 = pic1->Picture().cacheKey();
      Click(Button(w, 2));
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_TRUE(rt::Warning(boxes.calls()[0], kFirst));
      EXPECT_EQ(list3->ListIndex(), 0);
      EXPECT_EQ(pic1->Picture().cacheKey(), page0);
      EXPECT_EQ(box.AudioMode(), "paused");
      boxes.clear();

      // "下一页" shows the next page and starts its recitation at once.
      Click(Button(w, 3));
      EXPECT_EQ(list3->ListIndex(), 1);
      EXPECT_TRUE(rt::ShowsPicture(pic1, Fixture("page2.jpg")));
      EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), Fixture("short2.wma")));
      EXPECT_EQ(box.AudioMode(), "playing");
      EXPECT_TRUE(boxes.calls().empty());

      // The third entry has no content: a blank page and one error box.
      Click(Button(w, 3));
      EXPECT_EQ(list3->ListIndex(), 2);
      EXPECT_FALSE(pic1->HasPicture());
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_TRUE(rt::FileNotFoundBox(boxes.calls()[0]));
      EXPECT_EQ(box.AudioMode(), "");
      boxes.clear();

      // On the last page "下一页" warns; "上一页" goes back one.
      Click(Button(w, 3));
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_TRUE(rt::Warning(boxes.calls()[0], kLast));
      EXPECT_EQ(list3->ListIndex(), 2);
      boxes.clear();
      Click(Button(w, 2));
      EXPECT_EQ(list3->ListIndex(), 1);
      EXPECT_EQ(box.AudioMode(), "playing");

      // "尾  页" and "首  页" jump to the ends.
      Click(Button(w, 4));
      EXPECT_EQ(list3->ListIndex(), 2);
      EXPECT_EQ(boxes.calls().size(), 1u);
      Click(Button(w, 1));
      EXPECT_EQ(list3->ListIndex(), 0);
      EXPECT_TRUE(rt::ShowsPicture(pic1, Fixture("page1.jpg")));
      EXPECT_EQ(box.AudioMode(), "playing");
      EXPECT_EQ(boxes.calls().size(), 1u);
      EXPECT_EQ(list3->isVisible(), directoryShown);  // the buttons leave the directory as it is
    });
  }
}

TEST(PagedReader, ADirectoryOfOneEntryWarnsBothWays) {
  Sandbox box({"rfpagedone"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfpagedone1.rfpagedone", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    ASSERT_EQ(list3->ListCount(), 1);
    ASSERT_TRUE(boxes.calls().empty());
    Click(Button(w, 2));
    Click(Button(w, 3));
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_TRUE(rt::Warning(boxes.calls()[0], kFirst));
    EXPECT_TRUE(rt::Warning(boxes.calls()[1], kLast));
    EXPECT_EQ(list3->ListIndex(), 0);
  });
}

TEST(PagedReader, AnEmptyDirectoryReportsOrWarnsAndNeverCrashes) {
  Sandbox box({"rfpagedempty"});
  qvtest::MsgBoxRecorder boxes;
  std::vector<QString> forms;
  box.Run("rfpagedempty1.rfpagedempty", "ShowForm", [&](qv::Form* w) {
    forms.push_back(w->objectName());
    if (w->objectName() != QStringLiteral("Jfixture")) return;
    auto* list3 = Control<qv::ListBox>(w, "List3");
    EXPECT_EQ(list3->ListCount(), 0);
    EXPECT_EQ(boxes.calls().size(), 1u);  // selecting entry 0 failed at load
    EXPECT_FALSE(Control<qv::PictureBox>(w, "Pic1")->HasPicture());
    EXPECT_EQ(box.AudioMode(), "");
    struct Case {
      int button;
      bool errorBox;   // else the warning "已经是最后一页", or nothing
      bool warning;
    };
    const Case cases[] = {{1, true, false}, {2, true, false}, {3, false, true}, {4, false, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.button);
      boxes.clear();
      Click(Button(w, c.button));
      ASSERT_EQ(boxes.calls().size(), c.errorBox || c.warning ? 1u : 0u);
      if (c.errorBox) { EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告")); }
      if (c.warning) { EXPECT_TRUE(rt::Warning(boxes.calls()[0], kLast)); }
      EXPECT_EQ(list3->ListIndex(), -1);
    }
    // Translation and pinyin have no entry to serve: the error box, no window.
    for (const char* opener : {"Command6", "Label2"}) {
      SCOPED_TRACE(opener);
      boxes.clear();
      Click(Control<QWidget>(w, opener));
      ASSERT_EQ(boxes.calls().size(), 1u);
      EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告"));
    }
    EXPECT_FALSE(qvtest::Exists(box.file("temp.htm")));
    EXPECT_FALSE(qvtest::Exists(box.file("temp.txt")));
    // The pairs still change over.
    Click(Button(w, 10));
    EXPECT_TRUE(Button(w, 7)->isVisible());
    Click(Button(w, 8));
    EXPECT_TRUE(list3->isVisible());
  });
  EXPECT_EQ(forms, std::vector<QString>{QStringLiteral("Jfixture")});
}

TEST(PagedReader, ThePairsChangeOverOnlyByTheirOwnButtons) {
  Sandbox box({"rfpaged"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfpaged1.rfpaged", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    // Pause: "播  放" shows; a page change starts the new page all the same.
    Click(Button(w, 10));
    EXPECT_EQ(box.AudioMode(), "paused");
    EXPECT_FALSE(Button(w, 10)->isVisible());
    EXPECT_TRUE(Button(w, 7)->isVisible());
    Click(Button(w, 3));
    EXPECT_EQ(list3->ListIndex(), 1);
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_TRUE(Button(w, 7)->isVisible());
    EXPECT_FALSE(Button(w, 10)->isVisible());
    // "播  放" sends the resume to the playing file and gives "暂  停" back.
    Click(Button(w, 7));
    EXPECT_NE(box.AudioMode(), "");
    EXPECT_NE(box.AudioMode(), "paused");
    EXPECT_TRUE(Button(w, 10)->isVisible());
    EXPECT_FALSE(Button(w, 7)->isVisible());

    // The directory: an item chosen in it shows that page and it stays.
    Click(Button(w, 8));
    EXPECT_TRUE(list3->isVisible());
    EXPECT_TRUE(Button(w, 9)->isVisible());
    EXPECT_FALSE(Button(w, 8)->isVisible());
    QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, list3->visualItemRect(list3->item(0)).center());
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_TRUE(rt::ShowsPicture(Control<qv::PictureBox>(w, "Pic1"), Fixture("page1.jpg")));
    EXPECT_TRUE(list3->isVisible());
    Click(Button(w, 9));
    EXPECT_FALSE(list3->isVisible());
    EXPECT_TRUE(Button(w, 8)->isVisible());
    EXPECT_FALSE(Button(w, 9)->isVisible());
    EXPECT_TRUE(boxes.calls().empty());
  });
  // A new window starts in the designed state again.
  box.Run("rfpaged1.rfpaged", "ShowForm", [&](qv::Form* w) {
    EXPECT_FALSE(Control<qv::ListBox>(w, "List3")->isVisible());
    EXPECT_TRUE(Button(w, 8)->isVisible());
    EXPECT_TRUE(Button(w, 10)->isVisible());
    EXPECT_EQ(Control<qv::ListBox>(w, "List3")->ListIndex(), 0);
    EXPECT_EQ(Control<qv::Label>(w, "Label1")->Caption(), QStringLiteral("连续播放关闭着"));
  });
}

TEST(PagedReader, ContinuousPlayTurnsThePagesWrapsAndHoldsWhilePaused) {
  Sandbox box({"rfpagedtwo"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfpagedtwo1.rfpagedtwo", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    ASSERT_EQ(list3->ListCount(), 2);
    // Paused at once, the first recitation cannot end: the page is held.
    Click(Button(w, 10));
    ASSERT_EQ(box.AudioMode(), "paused");
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_EQ(Control<qv::Label>(w, "Label1")->Caption(), QStringLiteral("连续播放开启中"));
    qvtest::Pump(2500);
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_EQ(box.AudioMode(), "paused");
    // Resumed, it ends, and the pages turn and wrap.
    Click(Button(w, 7));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 1; }, 8000));
    EXPECT_TRUE(rt::ShowsPicture(Control<qv::PictureBox>(w, "Pic1"), Fixture("page2.jpg")));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 0; }, 8000));
    EXPECT_TRUE(rt::ShowsPicture(Control<qv::PictureBox>(w, "Pic1"), Fixture("page1.jpg")));
    EXPECT_FALSE(list3->isVisible());
  });
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(PagedWithList, ShowsTheListGreetingAndAResumeButtonInsteadOfTheDirectory) {
  Sandbox box({"rfvisible"});
  qv::WriteTextLines(box.file("config/name.ini"), {QStringLiteral("小明")});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfvisible1.rfvisible", "ShowForm", [&](qv::Form* w) {
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 0, 0));
    auto* list3 = Control<qv::ListBox>(w, "List3");
    EXPECT_TRUE(list3->isVisible());
    ASSERT_EQ(list3->ListCount(), 3);
    EXPECT_EQ(list3->List(0), QStringLiteral("101"));
    EXPECT_EQ(w->findChild<qv::ListBox*>("List1"), nullptr);
    for (const char* gone : {"Command7", "Command8", "Command9"})
      EXPECT_EQ(w->findChild<QWidget*>(gone), nullptr) << gone;
    EXPECT_EQ(Control<qv::Label>(w, "Label3")->Caption(), QStringLiteral("欢迎"));
    EXPECT_EQ(Control<qv::Label>(w, "Label4")->Caption(), QStringLiteral("小明"));
    EXPECT_EQ(Control<qv::Label>(w, "Label2")->Caption(), QStringLiteral("小朋友使用三字经"));
    EXPECT_EQ(Control<qv::PictureBox>(w, "Picture1")->Picture().size(), QSize(100, 80));
    // The page box keeps its size; the page is drawn at its top left corner.
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    EXPECT_EQ(pic1->geometry(), QRect(56, 72, 580, 400));
    EXPECT_TRUE(rt::ShowsPicture(pic1, Fixture("page1.jpg")));
    // A click on an item shows that page at once; no tooltip follows it.
    QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, list3->visualItemRect(list3->item(1)).center());
    EXPECT_EQ(list3->ListIndex(), 1);
    EXPECT_TRUE(rt::ShowsPicture(pic1, Fixture("page2.jpg")));
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_TRUE(list3->toolTip().isEmpty());
    // Beside the visible list the page and back buttons keep the normal pointer.
    for (int n : {1, 2, 3, 4, 5}) EXPECT_FALSE(Button(w, n)->testAttribute(Qt::WA_SetCursor)) << n;
    for (int n : {10, 6}) EXPECT_TRUE(Button(w, n)->testAttribute(Qt::WA_SetCursor)) << n;
    // Pause and resume: Command10 and Command6 at one place.
    auto* resume = Button(w, 6);
    EXPECT_EQ(resume->text(), QStringLiteral("播  放"));
    EXPECT_FALSE(resume->isVisible());
    EXPECT_EQ(resume->geometry(), Button(w, 10)->geometry());
    Click(Button(w, 10));
    EXPECT_EQ(box.AudioMode(), "paused");
    EXPECT_TRUE(resume->isVisible());
    Click(resume);
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_TRUE(Button(w, 10)->isVisible());
    EXPECT_FALSE(resume->isVisible());
    // The page buttons work as on the paged layout.
    Click(Button(w, 2));
    EXPECT_EQ(list3->ListIndex(), 0);
    Click(Button(w, 4));
    EXPECT_EQ(list3->ListIndex(), 2);
    Click(Button(w, 3));
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_TRUE(rt::FileNotFoundBox(boxes.calls()[0]));
    EXPECT_TRUE(rt::Warning(boxes.calls()[1], kLast));
    Click(Button(w, 1));
    EXPECT_EQ(list3->ListIndex(), 0);
  });
}

}  // namespace
