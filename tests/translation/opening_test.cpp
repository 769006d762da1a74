// The translation window opened from the installed classics' readers: the
// page of the selected entry shown in the real view, temp.htm only while
// the window is open, a new window for every opening.
#include <gtest/gtest.h>

#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>

#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "sandbox.h"
#include "testing.h"
#include "web_support.h"

namespace {

std::string Content(const std::string& classic, const std::string& name) {
  return qvtest::SourceDir() + "/classics/" + classic + "/content/" + name;
}

// The title a page file declares.
QString TitleOf(const std::string& path) {
  const QString page = qv::FromCodePage936(QByteArray::fromStdString(qvtest::ReadFile(path)));
  const auto m = QRegularExpression(QStringLiteral("<title>(.*)</title>")).match(page);
  return m.hasMatch() ? m.captured(1) : QString();
}

enum class Close { Button, Box };

struct Opening {
  int entry;
  const char* page;  // the page file of the content it must show; null: none
  Close close;
};

// Selects each row's entry in the reader of `classic`, opens the
// translation with `opener` and checks the window and the page file.
void CheckOpenings(const std::string& classic, const char* opener, const std::vector<Opening>& rows) {
  SCOPED_TRACE(classic);
  Sandbox box({classic});
  const std::string htm = box.file("temp.htm");
  qvtest::MsgBoxRecorder boxes;
  const Opening* row = nullptr;
  QPointer<qv::Form> previous;
  int shown = 0;
  const std::string progId = classic + "1." + classic;
  const std::string method = "Show" + classic + "Form";
  box.Run(progId.c_str(), method.c_str(), [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("yw")) {
      ++shown;
      EXPECT_TRUE(previous.isNull());  // the last opening's window is gone
      previous = w;
      QWebEngineView* view = qvtest::ViewIn(w);
      ASSERT_TRUE(view);
      ASSERT_TRUE(qvtest::WaitForDocument(view, QString::fromStdString(htm)));
      if (row->page) {
        EXPECT_EQ(qvtest::ReadFile(htm), qvtest::ReadFile(Content(classic, row->page)));
        EXPECT_EQ(qvtest::Eval(view, "document.title").toString(), TitleOf(Content(classic, row->page)));
      } else {
        EXPECT_FALSE(qvtest::Exists(htm));
        EXPECT_EQ(qvtest::Eval(view, "document.body ? document.body.innerText : ''").toString(), QString());
      }
      if (row->close == Close::Button) QTest::mouseClick(w->findChild<qv::CommandButton*>("Command1"), Qt::LeftButton);
      else w->close();
      return;
    }
    auto* list3 = w->findChild<qv::ListBox*>("List3");
    auto* control = w->findChild<QWidget*>(QString::fromLatin1(opener));
    ASSERT_TRUE(list3 && control);
    for (const Opening& r : rows) {
      SCOPED_TRACE(r.entry);
      row = &r;
      list3->SetListIndex(r.entry);
      boxes.clear();
      EXPECT_FALSE(qvtest::Exists(htm));
      const int before = shown;
      QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(3, 3));
      qvtest::FlushDeletes();
      EXPECT_EQ(shown, before + 1);
      EXPECT_FALSE(qvtest::Exists(htm));
      if (r.page) {
        EXPECT_TRUE(boxes.calls().empty());
      } else {
        ASSERT_EQ(boxes.calls().size(), 1u);  // at close: the page file was never there
        EXPECT_TRUE(qvtest::ErrorBox(boxes.calls()[0], qv::kErrFileNotFound)) << boxes.calls()[0].text.toStdString();
      }
    }
  });
  EXPECT_EQ(shown, static_cast<int>(rows.size()));
}

bool Staged(const std::string& classic) { return qvtest::Exists(qvtest::StageDir() + "/" + classic + ".so"); }

TEST(Opening, PupilcodeShowsThePageOfTheSelectedEntryInANewWindowEachTime) {
  CheckOpenings("pupilcode", "Label2",
                {{0, "yw101.htm", Close::Button},
                 {1, "yw102.htm", Close::Box},
                 {2, nullptr, Close::Button},
                 {0, "yw101.htm", Close::Box}});
}

TEST(Opening, EachClassicTakesItsPageIdByItsOwnRule) {
  struct Classic {
    const char* name;
    const char* opener;
    std::vector<Opening> rows;
  };
  const std::vector<Classic> classics = {
      {"greatlearn", "Label2", {{1, "yw102.htm", Close::Box}}},
      // Page 101 for every entry.
      {"thousandchars", "Label2", {{0, "yw101.htm", Close::Box}, {5, "yw101.htm", Close::Button}}},
      // List1's 101, not the picture's 191.
      {"rhymepairs", "Command6", {{0, "yw101.htm", Close::Box}, {1, "yw102.htm", Close::Button}}},
      // The visible entry "101".
      {"filialcanon", "Command6", {{0, "yw101.htm", Close::Box}}},
      {"meanpath", "Command6", {{1, "yw102.htm", Close::Box}, {2, nullptr, Close::Box}}},
  };
  for (const Classic& c : classics) {
    if (!Staged(c.name)) {
      ADD_FAILURE() << c.name << ".so is not built";
      continue;
    }
    CheckOpenings(c.name, c.opener, c.rows);
  }
}

}  // namespace
