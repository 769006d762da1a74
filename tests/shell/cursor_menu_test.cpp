// The animated cursor at the menu's load, timer and unload: config/ico.ini,
// temp.ani and the normal arrow (on the program's windows: no X11 here).
#include <QTest>
#include <algorithm>
#include <QTimer>

#include "cursor_env.h"
#include "qv/msgbox.h"

namespace {

using namespace cursorenv;

class MenuCursor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(qv::SystemCursorOnX11());
    qv::SetScreenSizeOverride({1024, 768});
    Fresh();
    PlatformArrow();
  }
  void TearDown() override {
    Unload(menu);
    qv::Form::SetModalHook({});
    qv::SetScreenSizeOverride({});
    Fresh();
    PlatformArrow();
  }

  QPointer<Jmenu> menu;
};

TEST_F(MenuCursor, AFirstStartInstallsTheDefaultAndTheExitGivesTheArrowBack) {
  qvtest::MsgBoxRecorder boxes;
  menu = OpenMenu();
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(CursorId, 104);
  EXPECT_EQ(qvtest::ReadFile(TempAni()), Resource("CUR", 104).toStdString());
  EXPECT_EQ(qv::GetAttr(TempAni()) & qv::kAttrHidden, qv::kAttrHidden);
  EXPECT_EQ(ArrowNow(), StepsOf(104));
  // The menu's own pointer is the animated arrow.
  EXPECT_EQ(menu->cursor().shape(), Qt::BitmapCursor);
  EXPECT_FALSE(qvtest::Exists(Config("ico.ini")));

  qv::CommandButton* exit = menu->findChild<qv::CommandButton*>(QStringLiteral("Command10"));
  QTest::mouseClick(exit, Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menu.isNull());
  EXPECT_TRUE(ArrowNow().empty());
  // temp.ani stays, hidden, holding the last cursor.
  EXPECT_EQ(qvtest::ReadFile(TempAni()), Resource("CUR", 104).toStdString());
  EXPECT_EQ(qv::GetAttr(TempAni()) & qv::kAttrHidden, qv::kAttrHidden);
}

TEST_F(MenuCursor, TheFirstFieldOfIcoIniChoosesTheCursor) {
  // What ico.ini holds, an earlier temp.ani (cursor id, 0 for none), whether
  // the load shows the error box, and the cursor installed (0 for none).
  struct Case {
    const char* ini;
    int earlierTempAni;
    bool errorBox;
    int installed;
  };
  const Case cases[] = {
      {"112\r\n", 0, false, 112},
      {"  125, 101\r\n", 0, false, 125},  // spaces skipped, the first field
      {"101", 0, false, 101},             // no line end
      {"130\r\n", 0, true, 0},            // no such resource, no temp.ani
      {"130\r\n", 107, false, 107},       // the earlier temp.ani, hidden again
      {"abc\r\n", 107, true, 107},        // no number: a read failure
      {"", 107, true, 107},               // empty file
      {"\r\n", 0, true, 0},               // empty field
      {"70000\r\n", 0, true, 0},          // beyond 16 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.ini << "\" earlier " << c.earlierTempAni);
    Fresh();
    PlatformArrow();
    qvtest::WriteFile(Config("ico.ini"), c.ini);
    if (c.earlierTempAni) {
      qvtest::WriteFile(TempAni(), Resource("CUR", c.earlierTempAni).toStdString());
      qv::SetAttr(TempAni(), qv::kAttrHidden);
    }
    qvtest::MsgBoxRecorder boxes;
    menu = OpenMenu();
    ASSERT_EQ(boxes.calls().size(), c.errorBox ? 1u : 0u);
    if (c.errorBox) {
      EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告"));
      EXPECT_TRUE(boxes.calls()[0].text.startsWith(QStringLiteral("系统发现错误\r\n\r\n")));
    }
    EXPECT_EQ(ArrowNow(), c.installed ? StepsOf(c.installed) : std::vector<QImage>{});
    EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), c.ini) << "the load never writes ico.ini";
    Unload(menu);
    EXPECT_TRUE(ArrowNow().empty());
  }
}

TEST_F(MenuCursor, EachStartWritesTempAniInPlace) {
  // An earlier, longer temp.ani is written over, not shortened, and stays
  // hidden; the cursor in it still loads.
  const std::string longer(Resource("CUR", 101).size() + 4096, 'x');
  qvtest::WriteFile(TempAni(), longer);
  qv::SetAttr(TempAni(), qv::kAttrHidden);
  menu = OpenMenu();
  const std::string after = qvtest::ReadFile(TempAni());
  const QByteArray cursor = Resource("CUR", 104);
  EXPECT_EQ(after.size(), longer.size());
  EXPECT_EQ(after.substr(0, static_cast<std::size_t>(cursor.size())), cursor.toStdString());
  EXPECT_EQ(qv::GetAttr(TempAni()) & qv::kAttrHidden, qv::kAttrHidden);
  EXPECT_EQ(ArrowNow(), StepsOf(104));
}

TEST_F(MenuCursor, AMenuClosedBeforeItsTimerChangesNothing) {
  menu = new Jmenu();
  menu->Show();
  Unload(menu);
  qvtest::Pump(300);
  EXPECT_TRUE(ArrowNow().empty());
  EXPECT_TRUE(qvtest::Exists(TempAni()));
}

TEST_F(MenuCursor, EveryCursorResourceIsA32PixelAnimationWithItsHotSpotOnThePicture) {
  for (int id = 101; id <= 125; ++id) {
    SCOPED_TRACE(id);
    auto c = qv::ParseAniCursor(Resource("CUR", id));
    ASSERT_TRUE(c.has_value());
    EXPECT_GE(c->frames.size(), 2u);
    for (const auto& f : c->frames) {
      EXPECT_EQ(f.image.size(), QSize(32, 32));
      EXPECT_GT(qAlpha(f.image.pixel(f.hotspot)), 0) << "the hot spot lies on the picture";
      EXPECT_LT(f.hotspot.x(), 12);
      EXPECT_LT(f.hotspot.y(), 12);
    }
    // It moves: some frame differs from the first.
    EXPECT_TRUE(std::any_of(c->frames.begin(), c->frames.end(),
                            [&](const qv::CursorImage& f) { return f.image != c->frames.front().image; }));
  }
}

TEST_F(MenuCursor, ATerminationRequestUnloadsTheWindowsInOrder) {
  // An earlier arrow of the desktop: the hand pointer.
  const std::string hand = InProgramFolder("hand.cur");
  qvtest::WriteFile(hand, Resource("FORM", 6).toStdString());
  ASSERT_TRUE(qv::SetSystemCursor(qv::LoadCursorFromFileA(hand), qv::OCR_NORMAL));
  const std::vector<QImage> before = ArrowNow();
  qv::Kill(hand);

  menu = OpenMenu();
  ASSERT_EQ(ArrowNow(), StepsOf(104));
  // The settings window is open with its success box up when the request
  // comes: the box closes, the settings window unloads, then the menu.
  QPointer<qv::Form> setting;
  qv::Form::SetModalHook([&](qv::Form* f) {
    setting = f;
    QTimer::singleShot(300, [] { qv::UnloadAllForms(); });
    QTest::mouseClick(f->findChild<qv::CommandButton*>(QStringLiteral("Command6")), Qt::LeftButton, {},
                      QPoint(5, 5));  // the real box: "成功保存！"
  });
  QTest::mouseClick(menu->findChild<qv::CommandButton*>(QStringLiteral("Command12")), Qt::LeftButton, {},
                    QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(setting.isNull());
  EXPECT_TRUE(menu.isNull());
  EXPECT_EQ(ArrowNow(), before);
  qv::Form::SetModalHook({});
}

}  // namespace
