// The translation window, driven directly: its frame, its page file, its
// close paths, and the page's own scrolling in the real view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolTip>

#include "child.h"
#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "qv/web.h"
#include "testing.h"
#include "web_support.h"
#include "yw.h"

namespace {

using qvtest::Eval;

std::string PageFile() { return InProgramFolder("temp.htm"); }
QString PagePath() { return QString::fromStdString(PageFile()); }
std::string Fixture(const std::string& name) { return qvtest::SourceDir() + "/tests/translation/fixtures/" + name; }

// Shows a fresh yw modally; `scenario` runs once it shows. Afterwards the
// window is closed by its close box unless the scenario closed it.
void RunYw(const std::function<void(qv::Form*)>& scenario) {
  qv::Form::SetModalHook([&](qv::Form* f) {
    QPointer<qv::Form> w(f);
    scenario(f);
    if (w && w->isVisible()) w->close();
  });
  (new yw)->ShowModal();
  qv::Form::SetModalHook({});
  qvtest::FlushDeletes();
}

// The view of a shown yw, once its page file has loaded.
QWebEngineView* LoadedView(qv::Form* f) {
  QWebEngineView* view = qvtest::ViewIn(f);
  EXPECT_TRUE(view);
  if (!view) return nullptr;
  EXPECT_TRUE(qvtest::WaitForDocument(view, PagePath()));
  return view;
}

class YwTest : public ::testing::Test {
 protected:
  void SetUp() override { qv::KillQuiet(PageFile()); }
  void TearDown() override { qv::KillQuiet(PageFile()); }
  qvtest::MsgBoxRecorder boxes_;
};

TEST_F(YwTest, FixedToolWindowCentredWithTheWebControlAndTheCloseButton) {
  ASSERT_EQ(SaveResourceToFile(101, "YW", PageFile()), 0);
  bool ran = false;
  RunYw([&](qv::Form* f) {
    ran = true;
    EXPECT_EQ(f->windowTitle(), QStringLiteral("译文详解"));
    const Qt::WindowFlags flags = f->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(f->size(), QSize(533, 471));  // 7995 x 7065 twips
    EXPECT_EQ(f->minimumSize(), f->maximumSize());
    const QSize screen = qv::ScreenSize();
    EXPECT_LE(std::abs(f->geometry().center().x() - screen.width() / 2), 1);
    EXPECT_LE(std::abs(f->geometry().center().y() - screen.height() / 2), 1);
    EXPECT_EQ(f->windowModality(), Qt::ApplicationModal);

    auto* web = f->findChild<qv::WebBrowser*>("Web");
    ASSERT_TRUE(web);
    EXPECT_EQ(web->geometry(), QRect(0, 0, 533, 433));
    auto* close = f->findChild<qv::CommandButton*>("Command1");
    ASSERT_TRUE(close);
    EXPECT_EQ(close->text(), QStringLiteral("关  闭"));
    EXPECT_EQ(close->geometry(), QRect(240, 440, 70, 25));

    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->geometry(), web->rect());
    EXPECT_EQ(Eval(view, "document.title").toString(), QStringLiteral("《弟子规》总叙"));
    EXPECT_EQ(Eval(view, "document.characterSet").toString(), QStringLiteral("GBK"));
    EXPECT_TRUE(qvtest::Exists(PageFile()));

    // Resting the pointer on the page announces the double-click.
    QWidget* input = qvtest::InputWidget(view);
    QHelpEvent help(QEvent::ToolTip, QPoint(100, 100), input->mapToGlobal(QPoint(100, 100)));
    QApplication::sendEvent(input, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("双击自动滚屏"));
    QToolTip::hideText();
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(boxes_.calls().empty());
}

TEST_F(YwTest, TheCloseButtonAndTheCloseBoxBothUnloadAndDeleteThePage) {
  for (bool byButton : {true, false}) {
    SCOPED_TRACE(byButton ? "关  闭" : "close box");
    ASSERT_EQ(SaveResourceToFile(102, "YW", PageFile()), 0);
    QPointer<qv::Form> window;
    RunYw([&](qv::Form* f) {
      window = f;
      QWebEngineView* view = LoadedView(f);
      ASSERT_TRUE(view);
      EXPECT_EQ(Eval(view, "document.title").toString(), QStringLiteral("《弟子规》入则孝（一）"));
      if (byButton) QTest::mouseClick(f->findChild<qv::CommandButton*>("Command1"), Qt::LeftButton);
      else f->close();
      EXPECT_FALSE(f->isVisible());
    });
    EXPECT_FALSE(qvtest::Exists(PageFile()));
    EXPECT_TRUE(boxes_.calls().empty());
    EXPECT_TRUE(window.isNull());  // released: the next opening builds a new one
  }
}

TEST_F(YwTest, AMissingPageShowsAnEmptyPageAndTheErrorBoxAtClose) {
  bool shown = false;
  RunYw([&](qv::Form* f) {
    shown = true;
    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    // No error page that looks like a network failure: nothing at all.
    EXPECT_EQ(Eval(view, "document.body ? document.body.innerText : ''").toString(), QString());
    EXPECT_EQ(Eval(view, "document.title").toString(), QString());
    EXPECT_TRUE(boxes_.calls().empty());
  });
  EXPECT_TRUE(shown);
  ASSERT_EQ(boxes_.calls().size(), 1u);
  EXPECT_TRUE(qvtest::ErrorBox(boxes_.calls()[0], qv::kErrFileNotFound)) << boxes_.calls()[0].text.toStdString();
  EXPECT_TRUE(boxes_.calls()[0].text.contains(PagePath()));
}

TEST_F(YwTest, ADoubleClickScrollsThePageStepByStepUntilAMousePress) {
  ASSERT_EQ(SaveResourceToFile(101, "YW", PageFile()), 0);
  RunYw([&](qv::Form* f) {
    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    ASSERT_GT(Eval(view, "document.documentElement.scrollHeight - window.innerHeight").toInt(), 20);
    ASSERT_EQ(Eval(view, "window.scrollY").toInt(), 0);
    QWidget* input = qvtest::InputWidget(view);
    const QPoint at(260, 220);

    Eval(view, "window.steps = []; window.addEventListener('scroll', function () { steps.push(window.scrollY); });");
    qvtest::DoubleClick(input, at);
    // It moves down a pixel at a time: every position on the way is seen.
    ASSERT_TRUE(qvtest::PumpUntil([&] { return Eval(view, "steps.length").toInt() >= 5; }, 30000));
    const QVariantList steps = Eval(view, "steps").toList();
    ASSERT_GE(steps.size(), 5);
    int fine = 0;
    for (qsizetype i = 1; i < steps.size(); ++i) {
      EXPECT_GT(steps[i].toInt(), steps[i - 1].toInt());
      if (steps[i].toInt() - steps[i - 1].toInt() == 1) ++fine;
    }
    EXPECT_GE(fine * 2, steps.size() - 1);  // mostly single pixels, however busy the machine

    QTest::mousePress(input, Qt::LeftButton, {}, at);
    QTest::mouseRelease(input, Qt::LeftButton, {}, at);
    ASSERT_TRUE(qvtest::PumpUntil([&] { return Eval(view, "scrollTimer === null").toBool(); }, 30000));
    const int stopped = Eval(view, "window.scrollY").toInt();
    qvtest::Pump(500);  // five steps' time
    EXPECT_EQ(Eval(view, "window.scrollY").toInt(), stopped);
  });
}

// Drags across the page's text and right-clicks it.
struct Gestures {
  QString selection;
  bool menuShown = false;
  bool contextMenuCancelled = false;
};

Gestures TryGestures(QWebEngineView* view) {
  QWidget* input = qvtest::InputWidget(view);
  Eval(view,
       "window.ctxCancelled = null;"
       "window.addEventListener('contextmenu', function (e) { window.ctxCancelled = e.defaultPrevented; });");
  QTest::mousePress(input, Qt::LeftButton, {}, QPoint(30, 60));
  for (int x = 40; x <= 400; x += 40) QTest::mouseMove(input, QPoint(x, 60 + x / 4));
  QTest::mouseRelease(input, Qt::LeftButton, {}, QPoint(400, 160));
  Gestures g;
  // Let the selection settle (or not) before it is read.
  qvtest::PumpUntil([&] { return !Eval(view, "window.getSelection().toString()").toString().isEmpty(); }, 1500);
  g.selection = Eval(view, "window.getSelection().toString()").toString();

  QTest::mouseClick(input, Qt::RightButton, {}, QPoint(120, 120));
  qvtest::PumpUntil([&] { return !Eval(view, "window.ctxCancelled === null").toBool(); }, 10000);
  g.contextMenuCancelled = Eval(view, "window.ctxCancelled").toBool();
  qvtest::Pump(200);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<QMenu*>(w) && w->isVisible()) g.menuShown = true;
  if (QApplication::activePopupWidget()) g.menuShown = true;
  return g;
}

TEST_F(YwTest, ThePageCannotBeSelectedNorGivenAContextMenu) {
  // A page without the translation pages' handlers shows that the gestures
  // do select text; the view shows no menu of its own even then.
  qvtest::WriteFile(PageFile(), qvtest::ReadFile(Fixture("plain.htm")));
  RunYw([&](qv::Form* f) {
    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    const Gestures g = TryGestures(view);
    EXPECT_FALSE(g.selection.isEmpty());
    EXPECT_FALSE(g.contextMenuCancelled);
    EXPECT_FALSE(g.menuShown);
  });
  ASSERT_EQ(SaveResourceToFile(101, "YW", PageFile()), 0);
  RunYw([&](qv::Form* f) {
    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    const Gestures g = TryGestures(view);
    EXPECT_EQ(g.selection, QString());
    EXPECT_TRUE(g.contextMenuCancelled);
    EXPECT_FALSE(g.menuShown);
    EXPECT_EQ(Eval(view, "window.scrollY").toInt(), 0);  // no gesture started the scrolling
  });
}

TEST_F(YwTest, ThePageCannotTakeTheWindowToAnotherFile) {
  // What a link, a script or a file dropped on the page would ask for.
  ASSERT_EQ(SaveResourceToFile(101, "YW", PageFile()), 0);
  RunYw([&](qv::Form* f) {
    QWebEngineView* view = LoadedView(f);
    ASSERT_TRUE(view);
    const QString other = QUrl::fromLocalFile(QString::fromStdString(Fixture("plain.htm"))).toString();
    Eval(view, QStringLiteral("location.href = '%1';").arg(other));
    qvtest::Pump(1000);  // a navigation would have committed by now
    EXPECT_EQ(view->url(), QUrl::fromLocalFile(PagePath()));
    EXPECT_EQ(Eval(view, "document.title").toString(), QStringLiteral("《弟子规》总叙"));
  });
}

// A window whose load fails shows nothing, unloads, goes, and passes the
// failure to the handler that opened it.
TEST(FormLoad, AFailingLoadUnloadsTheWindowAndPassesTheFailureOn) {
  struct Failing : qv::Form {
    int* unloads;
    explicit Failing(int* u) : unloads(u) {}
    void Form_Load() override { qv::Raise(qv::kErrCannotCreateObject, "view"); }
    void Form_Unload() override { ++*unloads; }
  };
  int unloads = 0;
  bool hooked = false;
  qv::Form::SetModalHook([&](qv::Form*) { hooked = true; });
  auto* form = new Failing(&unloads);
  QPointer<qv::Form> w(form);
  EXPECT_THROW(form->ShowModal(), qv::Failure);
  qv::Form::SetModalHook({});
  qvtest::FlushDeletes();
  EXPECT_EQ(unloads, 1);
  EXPECT_FALSE(hooked);
  EXPECT_TRUE(w.isNull());
}

}  // namespace
