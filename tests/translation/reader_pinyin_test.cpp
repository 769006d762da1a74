// Through the installed readers: the pinyin window of the rhyme-pair
// primer, and the web engine, which a process loads with its first
// translation window and not before.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "qv/web.h"
#include "sandbox.h"
#include "testing.h"

namespace {

std::string Content(const std::string& classic, const std::string& name) {
  return qvtest::SourceDir() + "/classics/" + classic + "/content/" + name;
}

// A text file's lines as the pinyin window shows them.
QString Shown(const std::string& path) {
  QString text = qv::FromCodePage936(QByteArray::fromStdString(qvtest::ReadFile(path)));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  return text;
}

TEST(PinyinOpening, EachEntryOfTheRhymePairsShowsItsOwnText) {
  Sandbox box({"rhymepairs"});
  qvtest::MsgBoxRecorder boxes;
  struct Row {
    int entry;
    const char* text;  // null: the entry has none
  };
  const std::vector<Row> rows = {{1, "pinyin162.txt"}, {0, "pinyin161.txt"}, {2, nullptr}, {1, "pinyin162.txt"}};
  const Row* row = nullptr;
  int shown = 0;
  box.Run("rhymepairs1.rhymepairs", "ShowrhymepairsForm", [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("zy")) {
      ++shown;
      auto* text = w->findChild<QPlainTextEdit*>("Text1");
      ASSERT_TRUE(text);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.txt")));
      if (row->text) {
        EXPECT_TRUE(boxes.calls().empty());
        EXPECT_EQ(text->toPlainText(), Shown(Content("rhymepairs", row->text)));
      } else {
        ASSERT_EQ(boxes.calls().size(), 1u);  // before the window showed
        EXPECT_TRUE(boxes.calls()[0].text.contains(QString::fromStdString(qv::DescribeError(qv::kErrFileNotFound))));
        EXPECT_EQ(text->toPlainText(), QString());
      }
      return;
    }
    auto* list3 = w->findChild<qv::ListBox*>("List3");
    auto* label = w->findChild<QWidget*>("Label2");
    ASSERT_TRUE(list3 && label);
    for (const Row& r : rows) {
      SCOPED_TRACE(r.entry);
      row = &r;
      list3->SetListIndex(r.entry);
      boxes.clear();
      const int before = shown;
      QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
      EXPECT_EQ(shown, before + 1);
      EXPECT_EQ(list3->ListIndex(), r.entry);
    }
  });
  EXPECT_EQ(shown, static_cast<int>(rows.size()));
}

bool WebEngineInProcess() {
  return qvtest::ReadFile("/proc/self/maps").find("libQt6WebEngineCore") != std::string::npos;
}

TEST(WebEngineStart, TheEngineLoadsWithTheFirstTranslationWindowOnly) {
  ASSERT_FALSE(WebEngineInProcess());
  Sandbox box({"pupilcode"});
  bool inWindow = false;
  bool withReader = true;
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("yw")) {
      inWindow = WebEngineInProcess() && qv::WebEngineLoaded();
      return;
    }
    withReader = WebEngineInProcess() || qv::WebEngineLoaded();
    QTest::mouseClick(w->findChild<QWidget*>("Label2"), Qt::LeftButton, {}, QPoint(3, 3));
  });
  EXPECT_FALSE(withReader);
  EXPECT_TRUE(inWindow);
}

}  // namespace
