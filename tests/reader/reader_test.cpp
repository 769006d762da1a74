// Reader components created through the registry, as the menu does.
#include <gtest/gtest.h>

#include <QTest>

#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "reader_checks.h"
#include "sandbox.h"
#include "testing.h"

namespace {

using rt::Click;
using rt::Control;
using rt::FileNotFoundBox;

TEST(Pupilcode, OpensOnTheFirstEntryPlayingAndReturnsEmptyWhenClosed) {
  Sandbox box({"pupilcode"});
  qvtest::MsgBoxRecorder boxes;
  bool ran = false;
  bool empty = box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    ran = true;
    EXPECT_EQ(w->objectName(), QStringLiteral("Jpupilcode"));
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* list1 = Control<qv::ListBox>(w, "List1");
    auto* list2 = Control<qv::ListBox>(w, "List2");
    ASSERT_EQ(list3->ListCount(), 14);
    EXPECT_EQ(list1->ListCount(), 14);
    EXPECT_EQ(list2->ListCount(), 14);
    EXPECT_EQ(list3->List(0), QStringLiteral("总叙"));
    EXPECT_EQ(list3->List(13), QStringLiteral("行有余力则以学文1"));
    EXPECT_EQ(list1->List(13), QStringLiteral("114"));
    EXPECT_EQ(list2->List(13), QStringLiteral("128"));
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_EQ(list3->toolTip(), QStringLiteral("总叙"));
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    EXPECT_EQ(pic1->Picture().size(), QSize(650, 500));
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_FALSE(qv::FileExists(box.file("temp.wma")));  // hidden
    EXPECT_TRUE(qvtest::Exists(box.file("temp.wma")));
    EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
    // Greeting without settings: nothing between the two words.
    EXPECT_EQ(Control<qv::Label>(w, "Label4")->Caption(), QStringLiteral("欢迎"));
    EXPECT_EQ(Control<qv::Label>(w, "Label3")->Caption(), QString());
    EXPECT_EQ(Control<qv::Label>(w, "Label5")->Caption(), QStringLiteral("小朋友"));
    Click(Control<qv::CommandButton>(w, "Command5"));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(empty);
  EXPECT_TRUE(boxes.calls().empty());
  // The back button closed the audio and left no file behind.
  EXPECT_EQ(box.AudioMode(), "");
  EXPECT_FALSE(qvtest::Exists(box.file("temp.wma")));
  EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
}

TEST(Pupilcode, AnEntryWithoutContentShowsOneErrorAndTheFirstPlaysAgain) {
  Sandbox box({"pupilcode"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    list3->SetListIndex(1);
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_EQ(list3->toolTip(), QStringLiteral("入则孝1"));
    list3->SetListIndex(2);
    EXPECT_FALSE(pic1->HasPicture());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(FileNotFoundBox(boxes.calls()[0])) << boxes.calls()[0].text.toStdString();
    EXPECT_EQ(box.AudioMode(), "");
    EXPECT_EQ(list3->toolTip(), QStringLiteral("入则孝1"));  // kept from the entry before
    list3->SetListIndex(0);
    EXPECT_TRUE(pic1->HasPicture());
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_EQ(boxes.calls().size(), 1u);
  });
}

TEST(Pupilcode, EachOpeningStartsAfresh) {
  Sandbox box({"pupilcode"});
  for (int round = 0; round < 2; ++round) {
    box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
      SCOPED_TRACE(round);
      auto* list3 = Control<qv::ListBox>(w, "List3");
      EXPECT_EQ(list3->ListIndex(), 0);
      EXPECT_EQ(Control<qv::Label>(w, "Label1")->Caption(), QStringLiteral("连续播放关闭着"));
      EXPECT_EQ(Control<qv::Label>(w, "Label7")->Caption(), QStringLiteral("暂停播放"));
      EXPECT_EQ(box.AudioMode(), "playing");
      // Leave the window in another state; the next opening must not see it.
      list3->SetListIndex(1);
      Click(Control<qv::Image>(w, "Image4"));
      Click(Control<qv::Label>(w, "Label7"));
      EXPECT_EQ(Control<qv::Label>(w, "Label1")->Caption(), QStringLiteral("连续播放开启中"));
      EXPECT_EQ(Control<qv::Label>(w, "Label7")->Caption(), QStringLiteral("恢复播放"));
    });
    EXPECT_FALSE(qvtest::Exists(box.file("temp.wma")));
  }
}

TEST(Pupilcode, SelectingAnotherEntryReplacesTheWholeAudioFile) {
  Sandbox box({"pupilcode"});
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    const auto size0 = qvtest::ReadFile(box.file("temp.wma")).size();
    list3->SetListIndex(1);
    const auto size1 = qvtest::ReadFile(box.file("temp.wma")).size();
    EXPECT_NE(size0, size1);
    list3->SetListIndex(0);
    EXPECT_EQ(qvtest::ReadFile(box.file("temp.wma")).size(), size0);
    EXPECT_EQ(box.AudioMode(), "playing");
  });
}

TEST(Pupilcode, GreetingFromTheSettingsFiles) {
  Sandbox box({"pupilcode"});
  qv::WriteTextLines(box.file("config/name.ini"), {QStringLiteral("小明,abc")});
  qv::WriteTextLines(box.file("config/photo.ini"), {QString::fromStdString(box.file("gone.jpg"))});
  qvtest::MsgBoxRecorder boxes;
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    EXPECT_EQ(Control<qv::Label>(w, "Label3")->Caption(), QStringLiteral("小明"));
    EXPECT_EQ(Control<qv::PictureBox>(w, "Picture1")->Picture().size(), QSize(100, 80));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(FileNotFoundBox(boxes.calls()[0]));
    // The greeting's failure does not stop the first entry.
    EXPECT_EQ(box.AudioMode(), "playing");
  });
  // A real photo replaces the portrait; an empty name file is a failure.
  QPixmap photo(120, 90);
  photo.fill(Qt::green);
  ASSERT_TRUE(photo.save(QString::fromStdString(box.file("kid.png"))));
  qv::WriteTextLines(box.file("config/photo.ini"), {QString::fromStdString(box.file("kid.png"))});
  qvtest::WriteFile(box.file("config/name.ini"), "");
  boxes.clear();
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    EXPECT_EQ(boxes.calls().size(), 1u);  // empty name file; photo not read
    EXPECT_EQ(Control<qv::PictureBox>(w, "Picture1")->Picture().size(), QSize(100, 80));
  });
  qvtest::WriteFile(box.file("config/name.ini"), "\"A, B\"\r\n");
  boxes.clear();
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(Control<qv::Label>(w, "Label3")->Caption(), QStringLiteral("A, B"));
    EXPECT_EQ(Control<qv::PictureBox>(w, "Picture1")->Picture().size(), QSize(120, 90));
  });
}

TEST(Reader, PauseHoldsThePositionAndResumeGoesOnFromIt) {
  Sandbox box({"pupilcode"});
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    auto* label7 = Control<qv::Label>(w, "Label7");
    qvtest::Pump(300);
    Click(label7);
    EXPECT_EQ(label7->Caption(), QStringLiteral("恢复播放"));
    EXPECT_EQ(box.AudioMode(), "paused");
    const long held = box.AudioPosition();
    EXPECT_GT(held, 100);
    qvtest::Pump(300);
    EXPECT_EQ(box.AudioPosition(), held);
    Click(label7);
    EXPECT_EQ(label7->Caption(), QStringLiteral("暂停播放"));
    EXPECT_EQ(box.AudioMode(), "playing");
    qvtest::Pump(200);
    const long now = box.AudioPosition();
    EXPECT_GT(now, held);
    EXPECT_LT(now, held + 1000);
    // After a pause and a change of entry the label still offers to resume;
    // one click brings it back while the new entry plays on.
    Click(label7);
    Control<qv::ListBox>(w, "List3")->SetListIndex(1);
    EXPECT_EQ(label7->Caption(), QStringLiteral("恢复播放"));
    EXPECT_EQ(box.AudioMode(), "playing");
    Click(label7);
    EXPECT_EQ(label7->Caption(), QStringLiteral("暂停播放"));
    EXPECT_EQ(box.AudioMode(), "playing");
  });
}

TEST(Reader, ContinuousPlayAdvancesAndWraps) {
  Sandbox box({"rftwo"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rftwo1.rftwo", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* label1 = Control<qv::Label>(w, "Label1");
    ASSERT_EQ(list3->ListCount(), 2);  // the line break after the last record adds nothing
    // Off: the end of a recitation changes nothing.
    EXPECT_TRUE(qvtest::PumpUntil([&] { return box.AudioMode() == "stopped"; }, 6000));
    qvtest::Pump(1200);
    EXPECT_EQ(list3->ListIndex(), 0);
    Click(label1);  // the label's text is no switch
    EXPECT_EQ(label1->Caption(), QStringLiteral("连续播放关闭着"));
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_EQ(label1->Caption(), QStringLiteral("连续播放开启中"));
    EXPECT_EQ(label1->ForeColor(), QColor(255, 0, 0));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 1; }, 6000));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 0; }, 6000));
    EXPECT_EQ(box.AudioMode(), "playing");
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_EQ(label1->Caption(), QStringLiteral("连续播放关闭着"));
    EXPECT_EQ(label1->ForeColor(), QColor(0, 0, 0xC0));
    EXPECT_EQ(box.AudioMode(), "playing");  // switching off does not stop it
  });
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(Reader, ContinuousPlayStaysAtAnEntryWithoutAudio) {
  Sandbox box({"rfthree"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfthree1.rfthree", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    list3->SetListIndex(1);
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 2; }, 6000));
    EXPECT_EQ(boxes.calls().size(), 1u);
    qvtest::Pump(2500);
    EXPECT_EQ(list3->ListIndex(), 2);
    EXPECT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(Control<qv::Label>(w, "Label1")->Caption(), QStringLiteral("连续播放开启中"));
  });
}

TEST(Reader, DamagedIndexesNeverCrashAndLeaveNoTemporaryFile) {
  struct Case {
    const char* component;
    int entries;
    int boxes;
    bool playing;
  };
  const Case cases[] = {
      {"rfshort", 2, 1, true},    // short last record: error, complete records kept
      {"rfblank", 3, 1, true},    // blank line: fields shifted, error at the end
      {"rfempty", 0, 1, false},   // empty text: no loader message, entry 0 fails
      {"rfmissing", 0, 2, false}, // no index: loader error, then entry 0 fails
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.component);
    Sandbox box({c.component});
    qvtest::MsgBoxRecorder boxes;
    std::string progId = std::string(c.component) + "1." + c.component;
    bool opened = false;
    box.Run(progId.c_str(), "ShowForm", [&](qv::Form* w) {
      opened = true;
      EXPECT_EQ(Control<qv::ListBox>(w, "List3")->ListCount(), c.entries);
      EXPECT_EQ(static_cast<int>(boxes.calls().size()), c.boxes);
      EXPECT_EQ(box.AudioMode() == "playing", c.playing);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
    });
    EXPECT_TRUE(opened);
    EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
    EXPECT_FALSE(qvtest::Exists(box.file("temp.wma")));
  }
}

TEST(Reader, BadIdsReportAndKeepThePage) {
  Sandbox box({"rfbadid"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rfbadid1.rfbadid", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    ASSERT_EQ(list3->ListCount(), 3);
    const QPixmap page = pic1->Picture();
    ASSERT_FALSE(page.isNull());
    list3->SetListIndex(1);  // picture id "abc"
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(boxes.calls()[0].text.contains(QString::fromStdString(qv::DescribeError(qv::kErrTypeMismatch))));
    EXPECT_EQ(pic1->Picture().cacheKey(), page.cacheKey());
    EXPECT_EQ(box.AudioMode(), "");  // the audio had already stopped
    list3->SetListIndex(2);  // audio id 99999
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_TRUE(boxes.calls()[1].text.contains(QString::fromStdString(qv::DescribeError(qv::kErrOverflow))));
  });
}

}  // namespace
