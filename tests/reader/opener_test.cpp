// The translation and pinyin windows opened from the readers: the page or
// text of the selected entry written out, the window shown modally, the
// file gone again afterwards.
#include <gtest/gtest.h>

#include <QVariant>

#include "qv/forms.h"
#include "reader_checks.h"
#include "sandbox.h"
#include "testing.h"

namespace {

using rt::Click;
using rt::Control;
using rt::Fixture;

struct Opening {
  int entry;
  bool hasPage;  // else the window opens on a missing page file
};

// Opens the translation from `opener` once for each row, in order.
void CheckTranslations(const char* component, const char* opener, const std::vector<Opening>& rows) {
  SCOPED_TRACE(component);
  Sandbox box({component});
  // A longer page left behind by an earlier run must not show through.
  qvtest::WriteFile(box.file("temp.htm"), std::string(4000, 'x'));
  qvtest::MsgBoxRecorder boxes;
  const std::string progId = std::string(component) + "1." + component;
  const Opening* current = nullptr;
  int shown = 0;
  box.Run(progId.c_str(), "ShowForm", [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("yw")) {
      ++shown;
      if (current->hasPage) {
        EXPECT_TRUE(rt::SameBytes(box.file("temp.htm"), Fixture("yw1.htm")));
      } else {
        EXPECT_FALSE(qvtest::Exists(box.file("temp.htm")));
      }
      return;  // closed by the sandbox, as by its close box
    }
    auto* list3 = Control<qv::ListBox>(w, "List3");
    for (const Opening& row : rows) {
      SCOPED_TRACE(row.entry);
      current = &row;
      list3->SetListIndex(row.entry);
      boxes.clear();
      const int before = shown;
      Click(Control<QWidget>(w, opener));
      EXPECT_EQ(shown, before + 1);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.htm")));
      if (row.hasPage) {
        EXPECT_TRUE(boxes.calls().empty());
      } else {
        ASSERT_EQ(boxes.calls().size(), 1u);  // the missing page file, at close
        EXPECT_TRUE(rt::FileNotFoundBox(boxes.calls()[0]));
      }
      EXPECT_EQ(list3->ListIndex(), row.entry);
    }
  });
  EXPECT_EQ(shown, static_cast<int>(rows.size()));
}

TEST(Translation, TheListLabelOpensThePageOfList1) {
  CheckTranslations("rfthree", "Label2", {{0, true}, {1, false}, {0, true}});
}

TEST(Translation, AReaderWithOnePageOpensItForEveryEntry) {
  // Entry 2 has neither picture nor recitation; its translation is page 101 all the same.
  CheckTranslations("rfpairs", "Label2", {{1, true}, {2, true}, {0, true}});
}

TEST(Translation, ThePagedButtonTakesList1WithoutThePictureOffset) {
  CheckTranslations("rfpaged", "Command6", {{0, true}, {1, false}});
}

TEST(Translation, ReadersWithoutTranslationHaveNoOpener) {
  for (const char* c : {"rffixed", "rfvisible"}) {
    SCOPED_TRACE(c);
    Sandbox box({c});
    qvtest::MsgBoxRecorder boxes;
    const std::string progId = std::string(c) + "1." + c;
    box.Run(progId.c_str(), "ShowForm", [&](qv::Form* w) {
      if (std::string(c) == "rffixed") {
        EXPECT_EQ(w->findChild<QWidget*>("Label2"), nullptr);
      } else {
        EXPECT_EQ(Control<qv::Label>(w, "Label2")->Caption(), QStringLiteral("小朋友使用三字经"));
      }
      auto* command6 = w->findChild<qv::CommandButton*>("Command6");
      if (command6) { EXPECT_EQ(command6->text(), QStringLiteral("播  放")); }
    });
  }
}

TEST(Pinyin, TheLabelWritesTheEntrysTextAndShowsThePinyinWindow) {
  Sandbox box({"rfpaged"});
  qvtest::WriteFile(box.file("temp.txt"), "stale stale stale stale stale stale stale stale");
  qvtest::MsgBoxRecorder boxes;
  int shown = 0;
  int entry = 0;
  box.Run("rfpaged1.rfpaged", "ShowForm", [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("zy")) {
      ++shown;
      // The window reads the text at load; where it has its text box, the
      // first entry's text is there and nothing of the old file.
      if (QObject* text1 = w->findChild<QObject*>("Text1"); text1 && entry == 0) {
        QVariant t = text1->property("plainText");
        if (!t.isValid()) t = text1->property("text");
        EXPECT_TRUE(t.toString().contains(QStringLiteral("dì yī"))) << t.toString().toStdString();
        EXPECT_FALSE(t.toString().contains(QStringLiteral("stale")));
      }
      return;
    }
    auto* label2 = Control<qv::Label>(w, "Label2");
    EXPECT_EQ(label2->Caption(), QStringLiteral("拼音版"));
    for (int e : {0, 1}) {
      entry = e;
      Control<qv::ListBox>(w, "List3")->SetListIndex(e);
      Click(label2);
      EXPECT_EQ(shown, e + 1);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.txt")));
    }
    EXPECT_NE(box.AudioMode(), "");  // the recitation is left alone
  });
  EXPECT_EQ(shown, 2);
}

}  // namespace
