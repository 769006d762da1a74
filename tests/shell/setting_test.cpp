// The settings window: its controls, the cursor grid with its save and
// default buttons, the name and the photo.
#include <sys/resource.h>

#include <QTest>
#include <csignal>

#include "cursor_env.h"
#include "qv/dialog.h"
#include "qv/msgbox.h"
#include "sandbox.h"

namespace {

using namespace cursorenv;

const QString kSaved = QStringLiteral("成功保存！");

class SettingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::SetScreenSizeOverride({1024, 768});
    Fresh();
    PlatformArrow();
  }
  void TearDown() override {
    Unload(menu);
    qv::Form::SetModalHook({});
    qv::SetFileDialogHook({});
    qv::SetScreenSizeOverride({});
    Fresh();
    PlatformArrow();
  }

  // Opens the settings window from the menu's button and runs `scenario`
  // in it; the window is closed with its back button afterwards.
  void InSetting(const std::function<void(qv::Form*)>& scenario) {
    if (!menu) menu = OpenMenu();
    bool ran = false;
    qv::Form::SetModalHook([&](qv::Form* f) {
      ran = true;
      win = f;
      scenario(f);
      if (win) Click("Command1");
    });
    QTest::mouseClick(menu->findChild<qv::CommandButton*>(QStringLiteral("Command12")), Qt::LeftButton, {},
                      QPoint(5, 5));
    qv::Form::SetModalHook({});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(win.isNull());
  }

  template <typename T>
  T* Get(const char* name) {
    T* c = win->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
  }
  void Click(const char* name) { QTest::mouseClick(Get<QAbstractButton>(name), Qt::LeftButton, {}, QPoint(5, 5)); }
  qv::OptionButton* Option(int n) { return Get<qv::OptionButton>(QString("Option%1").arg(n).toLatin1().constData()); }
  QString Text(const char* name) { return Get<qv::TextBox>(name)->text(); }
  int Pressed() {
    int pressed = 0;
    for (int n = 1; n <= 25; ++n)
      if (Option(n)->Value()) pressed = pressed ? -1 : n;
    return pressed;
  }

  QPointer<Jmenu> menu;
  QPointer<qv::Form> win;
};

TEST_F(SettingWindow, HoldsEveryControlInItsPlace) {
  InSetting([&](qv::Form* f) {
    EXPECT_EQ(f->objectName(), QStringLiteral("Setting"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Qiravo"));
    EXPECT_EQ(f->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(f->palette().color(QPalette::Window), QColor(0, 0, 0));
    auto* pic = Get<qv::PictureBox>("Pic");
    EXPECT_EQ(pic->geometry(), QRect(112, 84, 800, 600));
    EXPECT_TRUE(pic->HasPicture());
    EXPECT_FALSE(pic->styleSheet().isEmpty()) << "skinned";
    EXPECT_EQ(Get<qv::Image>("Image1")->geometry(), QRect(160, 0, 500, 75));

    struct Control {
      const char* name;
      const char* caption;  // null: not a button
      QRect place;          // pixels within Pic
      bool hand;
    };
    const Control controls[] = {
        {"Command2", "自定义鼠标图标", {120, 104, 97, 20}, false},
        {"Command6", "保  存", {128, 408, 70, 25}, true},
        {"Command8", "默  认", {224, 408, 70, 25}, true},
        {"Command10", "自定义宝贝名字、大头贴", {424, 104, 145, 20}, false},
        {"Command9", "保  存", {600, 160, 70, 25}, true},
        {"Command11", "打  开", {512, 272, 70, 25}, true},
        {"Command15", "保  存", {600, 272, 70, 25}, true},
        {"Command1", "返回主界面", {696, 448, 70, 25}, true},
        {"Text1", nullptr, {424, 160, 169, 25}, false},
        {"Text2", nullptr, {424, 232, 241, 25}, false},
        {"Label5", nullptr, {424, 344, 248, 61}, false},
    };
    for (const Control& c : controls) {
      SCOPED_TRACE(c.name);
      QWidget* w = Get<QWidget>(c.name);
      EXPECT_EQ(w->geometry(), c.place);
      if (c.caption) {
        EXPECT_EQ(static_cast<QAbstractButton*>(w)->text(), QString::fromUtf8(c.caption));
      }
      EXPECT_EQ(w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::BitmapCursor, c.hand);
    }
    for (const auto& [name, text, pos] : {std::tuple{"Label1", "用鼠标点击下面的图标", QPoint(120, 144)},
                                          std::tuple{"Label3", "在下面填上宝贝的名字", QPoint(424, 144)},
                                          std::tuple{"Label4", "选择宝贝大头贴", QPoint(424, 216)}}) {
      EXPECT_EQ(Get<qv::Label>(name)->Caption(), QString::fromUtf8(text));
      EXPECT_EQ(Get<qv::Label>(name)->pos(), pos);
    }
    auto* note = Get<qv::Label>("Label5");
    EXPECT_EQ(note->Caption(), QStringLiteral("备注: \r\n     宝贝名字4个汉字为最佳,最长不超过10个字符。大头贴的文件"
                                              "必须为jpg格式,100(宽)×80(高)为最佳。"));
    EXPECT_EQ(note->ForeColor(), QColor(0, 0, 255));
    EXPECT_TRUE(note->font().bold());
    EXPECT_TRUE(note->wordWrap());
    EXPECT_EQ(Get<qv::TextBox>("Text1")->maxLength(), 10);

    // The grid: option N at its place with a still frame of cursor 100 + N.
    for (int n = 1; n <= 25; ++n) {
      SCOPED_TRACE(n);
      EXPECT_EQ(Option(n)->geometry(), QRect(120 + 40 * ((n - 1) % 5), 160 + 48 * ((n - 1) / 5), 32, 40));
      auto still = qv::ParseAniCursor(Resource("CUR", 100 + n));
      ASSERT_TRUE(still.has_value());
      const QImage& frame = still->frames[static_cast<std::size_t>(still->steps[0].frame)].image;
      EXPECT_EQ(Option(n)->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                frame.convertToFormat(QImage::Format_ARGB32_Premultiplied));
      EXPECT_TRUE(Option(n)->text().isEmpty());
    }
    // Nothing is pressed, both boxes are empty without settings files.
    EXPECT_EQ(Pressed(), 0);
    EXPECT_TRUE(Text("Text1").isEmpty());
    EXPECT_TRUE(Text("Text2").isEmpty());
    // The headings do nothing.
    qvtest::MsgBoxRecorder boxes;
    Click("Command2");
    Click("Command10");
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_TRUE(f->isVisible());
  });
}

TEST_F(SettingWindow, SavesTheNameAndThePhotoPath) {
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    // An empty name is saved like any other.
    Click("Command9");
    EXPECT_EQ(qvtest::ReadFile(Config("name.ini")), "\r\n");
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].text, kSaved);
    EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("保存对话框"));
    EXPECT_EQ(boxes.calls()[0].icon, qv::MsgIcon::Information);
    // An empty photo box saves nothing and shows nothing.
    qvtest::WriteFile(Config("photo.ini"), "/earlier/photo.jpg\r\n");
    Click("Command15");
    EXPECT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(qvtest::ReadFile(Config("photo.ini")), "/earlier/photo.jpg\r\n");
    // A name that holds a comma is saved whole, in code page 936.
    Get<qv::TextBox>("Text1")->setText(QStringLiteral("明明,乐乐"));
    Click("Command9");
    EXPECT_EQ(qvtest::ReadFile(Config("name.ini")), "\xC3\xF7\xC3\xF7,\xC0\xD6\xC0\xD6\r\n");
    Get<qv::TextBox>("Text2")->setText(QStringLiteral("/照片/宝贝.jpg"));
    Click("Command15");
    EXPECT_EQ(qvtest::ReadFile(Config("photo.ini")), "/\xD5\xD5\xC6\xAC/\xB1\xA6\xB1\xB4.jpg\r\n");
    EXPECT_EQ(boxes.calls().size(), 3u);
  });
  // Opened again: the first field of each.
  InSetting([&](qv::Form*) {
    EXPECT_EQ(Text("Text1"), QStringLiteral("明明"));
    EXPECT_EQ(Text("Text2"), QStringLiteral("/照片/宝贝.jpg"));
  });
}

TEST_F(SettingWindow, ALongNameShowsItsFirstTenCharactersAndSavesThem) {
  qvtest::WriteFile(Config("name.ini"), qv::ToCodePage936(QStringLiteral("一二三四五六七八九十百千")).toStdString() + "\r\n");
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    EXPECT_EQ(Text("Text1"), QStringLiteral("一二三四五六七八九十"));
    Click("Command9");
  });
  EXPECT_EQ(qv::FromCodePage936(QByteArray::fromStdString(qvtest::ReadFile(Config("name.ini")))),
            QStringLiteral("一二三四五六七八九十\r\n"));
}

TEST_F(SettingWindow, TheReadersGreetTheChildByTheNameUpToItsComma) {
  Sandbox box({"pupilcode"});
  qvtest::WriteFile(box.file("config/name.ini"), qv::ToCodePage936(QStringLiteral("明明,乐乐\r\n")).toStdString());
  qvtest::MsgBoxRecorder boxes;
  QString greeting;
  box.Run("pupilcode1.pupilcode", "ShowpupilcodeForm", [&](qv::Form* f) {
    for (auto* l : f->findChildren<qv::Label*>())
      if (l->Caption().startsWith(QStringLiteral("明明"))) greeting = l->Caption();
  });
  EXPECT_EQ(greeting, QStringLiteral("明明"));
}

TEST_F(SettingWindow, ThePhotoComesFromTheOpenDialog) {
  std::vector<qv::CommonDialog> asked;
  std::optional<QString> answer = QStringLiteral("/home/child/宝贝.JPG");
  qv::SetFileDialogHook([&](const qv::CommonDialog& cd) {
    asked.push_back(cd);
    return answer;
  });
  qvtest::WriteFile(Config("photo.ini"), "/earlier.jpg\r\n");
  InSetting([&](qv::Form*) {
    EXPECT_EQ(Text("Text2"), QStringLiteral("/earlier.jpg"));
    // Cancelled before anything was picked: the box empties.
    answer.reset();
    Click("Command11");
    EXPECT_TRUE(Text("Text2").isEmpty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].InitDir.toStdString(), ProgramFolder());
    EXPECT_EQ(asked[0].Filter, QStringLiteral("图片文件(*.jpg)|*.jpg|"));
    EXPECT_EQ(asked[0].Flags, 4);
    // Picked, then cancelled: the picked path stays.
    answer = QStringLiteral("/home/child/宝贝.JPG");
    Click("Command11");
    EXPECT_EQ(Text("Text2"), QStringLiteral("/home/child/宝贝.JPG"));
    answer.reset();
    Click("Command11");
    EXPECT_EQ(Text("Text2"), QStringLiteral("/home/child/宝贝.JPG"));
  });
  EXPECT_EQ(qvtest::ReadFile(Config("photo.ini")), "/earlier.jpg\r\n") << "nothing saved";
  // A fresh window has a fresh dialog.
  InSetting([&](qv::Form*) {
    Click("Command11");
    EXPECT_TRUE(Text("Text2").isEmpty());
  });
}

TEST_F(SettingWindow, AClickedOptionIsSavedLaterEvenFromAFreshWindow) {
  menu = OpenMenu();
  ASSERT_EQ(ArrowNow(), StepsOf(104));
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    Click("Option12");
    EXPECT_EQ(Pressed(), 12);
    Click("Option3");
    Click("Option12");
    EXPECT_EQ(Pressed(), 12) << "one pressed at a time";
  });
  EXPECT_EQ(CursorId, 112);
  EXPECT_FALSE(qvtest::Exists(Config("ico.ini")));
  EXPECT_EQ(ArrowNow(), StepsOf(104)) << "nothing installed without saving";
  InSetting([&](qv::Form*) {
    EXPECT_EQ(Pressed(), 0);
    Click("Command6");
  });
  EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "112\r\n");
  EXPECT_EQ(qvtest::ReadFile(TempAni()), Resource("CUR", 112).toStdString());
  EXPECT_EQ(qv::GetAttr(TempAni()) & qv::kAttrHidden, qv::kAttrHidden);
  EXPECT_EQ(ArrowNow(), StepsOf(112));
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].text, kSaved);
}

TEST_F(SettingWindow, TheDefaultWrites104AndLeavesThePressedOption) {
  menu = OpenMenu();
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    Click("Option20");
    Click("Command6");
    EXPECT_EQ(ArrowNow(), StepsOf(120));
    Click("Command8");
    EXPECT_EQ(Pressed(), 20);
    EXPECT_EQ(CursorId, 104);
    EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "104\r\n");
    EXPECT_EQ(qvtest::ReadFile(TempAni()), Resource("CUR", 104).toStdString());
    EXPECT_EQ(ArrowNow(), StepsOf(104));
    // Saving without a click writes the current choice again.
    Click("Command6");
    EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "104\r\n");
  });
  EXPECT_EQ(boxes.calls().size(), 3u);
  for (const auto& b : boxes.calls()) EXPECT_EQ(b.text, kSaved);
}

TEST_F(SettingWindow, TwoSavesThenExitBringBackTheArrowOfBeforeTheStart) {
  const std::string hand = InProgramFolder("hand.cur");
  qvtest::WriteFile(hand, Resource("FORM", 6).toStdString());
  ASSERT_TRUE(qv::SetSystemCursor(qv::LoadCursorFromFileA(hand), qv::OCR_NORMAL));
  const std::vector<QImage> before = ArrowNow();
  qv::Kill(hand);
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    Click("Option5");
    Click("Command6");
    EXPECT_EQ(ArrowNow(), StepsOf(105));
    Click("Option9");
    Click("Command6");
    EXPECT_EQ(ArrowNow(), StepsOf(109));
  });
  QTest::mouseClick(menu->findChild<qv::CommandButton*>(QStringLiteral("Command10")), Qt::LeftButton, {},
                    QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(menu.isNull());
  EXPECT_EQ(ArrowNow(), before);
  EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "109\r\n");
}

TEST_F(SettingWindow, AnIdWithoutACursorAndNoTempAni) {
  qvtest::WriteFile(Config("ico.ini"), "130\r\n");
  qvtest::MsgBoxRecorder boxes;
  menu = OpenMenu();
  ASSERT_EQ(boxes.calls().size(), 1u) << "the menu's load reports the missing temp.ani";
  EXPECT_TRUE(ArrowNow().empty());
  boxes.clear();
  InSetting([&](qv::Form*) {
    // The default does nothing at all, silently.
    Click("Command8");
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "130\r\n");
    EXPECT_EQ(CursorId, 130);
    // A save writes ico.ini, then fails on the missing temp.ani.
    Click("Option3");
    Click("Command6");
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告"));
    EXPECT_EQ(qvtest::ReadFile(Config("ico.ini")), "103\r\n");
    EXPECT_FALSE(qvtest::Exists(TempAni()));
    EXPECT_TRUE(ArrowNow().empty());
  });
  Unload(menu);
  // The next start takes the new choice.
  boxes.clear();
  menu = OpenMenu();
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_EQ(ArrowNow(), StepsOf(103));
}

TEST_F(SettingWindow, WithoutAConfigFolderTheSavesFail) {
  Fresh(false);
  qvtest::MsgBoxRecorder boxes;
  menu = OpenMenu();
  EXPECT_TRUE(boxes.calls().empty()) << "no ico.ini: the default";
  InSetting([&](qv::Form*) {
    EXPECT_TRUE(Text("Text1").isEmpty());
    Get<qv::TextBox>("Text1")->setText(QStringLiteral("明明"));
    Get<qv::TextBox>("Text2")->setText(QStringLiteral("/a.jpg"));
    Click("Command9");
    Click("Command15");
    Click("Option7");
    Click("Command6");
    ASSERT_EQ(boxes.calls().size(), 3u);
    for (const auto& b : boxes.calls()) {
      EXPECT_EQ(b.title, QStringLiteral("系统警告"));
      EXPECT_EQ(b.icon, qv::MsgIcon::Critical);
    }
    EXPECT_TRUE(boxes.calls()[0].text.contains(QString::fromStdString(Config("name.ini"))));
    EXPECT_EQ(ArrowNow(), StepsOf(104)) << "the save stopped at ico.ini";
    // The default deletes temp.ani, then fails silently at ico.ini.
    Click("Command8");
    EXPECT_EQ(boxes.calls().size(), 3u);
    EXPECT_FALSE(qvtest::Exists(TempAni()));
    EXPECT_EQ(CursorId, 107);
    EXPECT_EQ(ArrowNow(), StepsOf(104));
  });
  EXPECT_FALSE(qvtest::Exists(Config()));
}

TEST_F(SettingWindow, ASaveThatFailsPartWayKeepsTheEarlierName) {
  qvtest::WriteFile(Config("name.ini"), "old\r\n");
  qvtest::MsgBoxRecorder boxes;
  InSetting([&](qv::Form*) {
    Get<qv::TextBox>("Text1")->setText(QStringLiteral("一个很长的名字"));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    Click("Command9");
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, SIG_DFL);
  });
  ASSERT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(boxes.calls()[0].title, QStringLiteral("系统警告"));
  EXPECT_EQ(qvtest::ReadFile(Config("name.ini")), "old\r\n");
  EXPECT_EQ(qvtest::ListPrefix(Config(), "name.ini.").size(), 0u);
}

}  // namespace
