// Controls that the windows rely on.
#include <gtest/gtest.h>

#include <QTest>
#include <functional>

#include "qv/error.h"
#include "qv/forms.h"
#include "testing.h"

namespace {

TEST(ListBox, SelectionFromCodeRaisesClickBeforeTheSetterReturns) {
  qv::ListBox list;
  for (const char* s : {"a", "b", "c"}) list.AddItem(s);
  std::vector<int> clicks;
  QObject::connect(&list, &qv::ListBox::Click, [&]() { clicks.push_back(list.ListIndex()); });
  list.SetListIndex(0);
  ASSERT_EQ(clicks, std::vector<int>{0});
  list.SetListIndex(2);
  EXPECT_EQ(clicks, (std::vector<int>{0, 2}));
  list.SetListIndex(2);  // the same entry again raises Click again
  EXPECT_EQ(clicks.size(), 3u);
  // Arrow keys move the selection and raise Click.
  list.show();
  list.setFocus();
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(clicks.back(), 1);
  EXPECT_THROW(list.SetListIndex(3), qv::Failure);
  EXPECT_THROW(list.List(5), qv::Failure);
  qv::ListBox empty;
  EXPECT_THROW(empty.SetListIndex(0), qv::Failure);
}

// A Click handler may show a modal box (an entry whose audio is missing);
// while it is open the list already shows the entry just chosen, however
// it was chosen: a mouse click, an arrow key or code.
TEST(ListBox, ShowsTheNewSelectionWhileItsClickRuns) {
  qv::ListBox list;
  for (const char* s : {"first", "second", "third"}) list.AddItem(s);
  list.resize(200, 120);
  list.show();
  list.setFocus();
  list.SetListIndex(0);

  // What the list shows at a row: the colour near its right edge, clear of text.
  auto shownAt = [&list](const QImage& image, int row) {
    const QRect r = list.visualItemRect(list.item(row));
    return image.pixelColor(r.right() - 2, r.center().y());
  };
  struct Seen {
    int row = -1;
    bool chosenSelected = false, oldSelected = true;
    QColor chosen, old;
  };
  Seen seen;
  int oldRow = 0;
  QObject::connect(&list, &qv::ListBox::Click, [&]() {
    seen.row = list.ListIndex();
    seen.chosenSelected = list.item(seen.row)->isSelected();
    seen.oldSelected = list.item(oldRow)->isSelected();
    const QImage shown = list.viewport()->grab().toImage();
    seen.chosen = shownAt(shown, seen.row);
    seen.old = shownAt(shown, oldRow);
  });

  struct Step {
    const char* how;
    int from, to;
    std::function<void()> choose;
  };
  const Step steps[] = {
      {"mouse", 0, 2,
       [&] {
         QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                           list.visualItemRect(list.item(2)).center());
       }},
      {"arrow key", 2, 1, [&] { QTest::keyClick(&list, Qt::Key_Up); }},
      {"code", 1, 0, [&] { list.SetListIndex(0); }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.how);
    ASSERT_EQ(list.ListIndex(), step.from);
    oldRow = step.from;
    seen = {};
    step.choose();
    EXPECT_EQ(seen.row, step.to);
    EXPECT_TRUE(seen.chosenSelected);
    EXPECT_FALSE(seen.oldSelected);
    EXPECT_NE(seen.chosen, seen.old) << "the chosen row is highlighted, the old one not";
    EXPECT_EQ(seen.old, list.palette().color(QPalette::Base));
  }
}

TEST(Numbers, TextToIntegerAsTheWindowsConvertIt) {
  EXPECT_EQ(qv::ToInt16(" 115 "), 115);
  EXPECT_EQ(qv::ToInt32("101"), 101);
  EXPECT_EQ(qv::ToInt16("32767"), 32767);
  EXPECT_EQ(qv::ToInt16("2.5"), 2);  // half to even
  struct Bad {
    const char* text;
    int number;
  };
  for (Bad b : {Bad{"", qv::kErrTypeMismatch}, Bad{"abc", qv::kErrTypeMismatch}, Bad{"32768", qv::kErrOverflow},
                Bad{"-32769", qv::kErrOverflow}}) {
    try {
      qv::ToInt16(b.text);
      ADD_FAILURE() << b.text;
    } catch (const qv::Failure& f) {
      EXPECT_EQ(f.number(), b.number) << b.text;
    }
  }
}

TEST(Form, ModalShowReturnsAfterUnloadAndRunsLoadAndUnloadOnce) {
  struct Probe : qv::Form {
    int* loads;
    int* unloads;
    Probe(int* l, int* u) : loads(l), unloads(u) {}
    void Form_Load() override { ++*loads; }
    void Form_Unload() override { ++*unloads; }
  };
  int loads = 0, unloads = 0;
  qv::Form::SetModalHook([](qv::Form* f) { QTimer::singleShot(20, f, [f]() { f->close(); }); });
  auto* p = new Probe(&loads, &unloads);
  p->ShowModal();
  qv::Form::SetModalHook({});
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(unloads, 1);
}

TEST(Label, SizesItselfToItsCaption) {
  qv::Label l;
  l.setFont(qv::WinFont(QStringLiteral("宋体"), 10.5, true));
  l.SetAutoSize(true);
  l.SetCaption(QStringLiteral("连续播放关闭着"));
  int wide = l.width();
  l.SetCaption(QStringLiteral("译文"));
  EXPECT_LT(l.width(), wide);
  EXPECT_EQ(qv::WinColor(0x00C00000u), QColor(0, 0, 0xC0));
  EXPECT_EQ(qv::WinColor(0x000000FFu), QColor(0xFF, 0, 0));
}

}  // namespace
