// The main menu: layout, skin file, pointer and focus, readers, exit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <zlib.h>

#include "child.h"
#include "jmenu.h"
#include "qv/anigif.h"
#include "qv/files.h"
#include "qv/media.h"
#include "sandbox.h"
#include "testing.h"

namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qv::KillQuiet(InProgramFolder("skin.skn"));
    qv::SetScreenSizeOverride({1024, 768});
  }
  void TearDown() override {
    if (menu) menu->Unload();
    qvtest::Pump(5);
    qv::SetScreenSizeOverride({});
    StopWaveSound();
  }
  Jmenu* Open() {
    menu = new Jmenu();
    menu->Show();
    QApplication::setActiveWindow(menu);
    qvtest::Pump(20);
    return menu;
  }
  template <typename T>
  T* Control(const QString& name) {
    T* c = menu->findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
  }
  qv::CommandButton* Button(int n) { return Control<qv::CommandButton>(QString("Command%1").arg(n)); }
  qv::AniGif* Picture(int n) { return Control<qv::AniGif>(QString("AniGIF%1").arg(n)); }
  std::uint32_t SoundCrc(int id) {
    QByteArray bytes;
    EXPECT_TRUE(ReadResource("CUSTOM", id, bytes));
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
  }
  void Move(int n, float x, float y) { emit Button(n)->MouseMove(0, 0, x, y); }

  QPointer<Jmenu> menu;
};

TEST_F(MenuTest, LaysOutTheCentredPanelWithElevenButtonsAndPictures) {
  Open();
  EXPECT_EQ(menu->geometry(), QRect(0, 0, 1024, 768));
  auto* pic = Control<qv::PictureBox>("Pic");
  EXPECT_EQ(pic->geometry(), QRect(112, 84, 800, 600));
  EXPECT_TRUE(pic->HasPicture());
  struct Row {
    int n;
    const char* caption;
    QPoint button;
    QRect picture;
  };
  const Row rows[] = {
      {3, "学唐诗", {64, 205}, {40, 72, 128, 128}},     {4, "三字经", {256, 205}, {232, 80, 128, 112}},
      {2, "大学", {456, 205}, {432, 72, 128, 128}},     {1, "中庸", {648, 205}, {632, 80, 112, 111}},
      {5, "孝经", {64, 381}, {40, 248, 130, 130}},      {6, "弟子规", {256, 381}, {224, 240, 130, 130}},
      {7, "千字文", {464, 381}, {432, 240, 130, 130}},  {8, "笠翁对韵", {648, 381}, {624, 248, 124, 120}},
      {11, "百家姓", {64, 557}, {40, 416, 127, 128}},   {12, "设置软件", {256, 557}, {232, 416, 128, 128}},
      {10, "退    出", {648, 557}, {624, 424, 121, 121}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.caption);
    EXPECT_EQ(Button(r.n)->text(), QString::fromUtf8(r.caption));
    EXPECT_EQ(Button(r.n)->geometry(), QRect(r.button, QSize(70, 25)));
    EXPECT_EQ(Picture(r.n)->geometry(), r.picture);
    EXPECT_GE(Picture(r.n)->FrameCount(), 2);
    EXPECT_FALSE(Picture(r.n)->IsPlaying());
  }
  EXPECT_EQ(Control<qv::Image>("Image1")->geometry(), QRect(160, 0, 500, 75));
  // No button has the focus and no sound plays when the menu opens.
  EXPECT_EQ(QApplication::focusWidget(), Control<qv::TextBox>("Text1"));
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);
}

TEST_F(MenuTest, WritesTheSkinFileOnlyWhenMissing) {
  const std::string skin = InProgramFolder("skin.skn");
  QByteArray resource;
  ASSERT_TRUE(ReadResource("SKIN", 101, resource));
  Open();
  EXPECT_EQ(QByteArray::fromStdString(qvtest::ReadFile(skin)), resource);
  EXPECT_FALSE(Control<qv::PictureBox>("Pic")->styleSheet().isEmpty());
  menu->Unload();
  qvtest::Pump(5);
  EXPECT_TRUE(qvtest::Exists(skin));  // never deleted

  // A file that is there is used unchanged, whatever it holds.
  qvtest::WriteFile(skin, "not a skin");
  Open();
  EXPECT_EQ(qvtest::ReadFile(skin), "not a skin");
  EXPECT_TRUE(Control<qv::PictureBox>("Pic")->styleSheet().isEmpty());
  EXPECT_EQ(Control<qv::PictureBox>("Pic")->pos(), QPoint(112, 84));
  menu->Unload();
  qvtest::Pump(5);

  // A hidden file is not seen: written over in place, not shortened.
  std::string longer(resource.size() + 100, 'x');
  qvtest::WriteFile(skin, longer);
  qv::SetAttr(skin, qv::kAttrHidden);
  Open();
  std::string after = qvtest::ReadFile(skin);
  EXPECT_EQ(after.size(), longer.size());
  EXPECT_EQ(after.substr(0, resource.size()), resource.toStdString());
  EXPECT_EQ(qv::GetAttr(skin) & qv::kAttrHidden, qv::kAttrHidden);
  qv::SetAttr(skin, qv::kAttrNormal);
}

TEST_F(MenuTest, PointerMovesFollowTheInclusiveBounds) {
  Open();
  auto* text1 = Control<qv::TextBox>("Text1");
  struct Step {
    float x, y;
    bool over;
  };
  const Step steps[] = {{0, 0, true},     {1050, 0, true},   {1065, 0, false}, {0, 375, true},
                        {0, 390, false},  {525, 187, true},  {-15, 100, false}, {1050, 375, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.x << "," << s.y);
    Move(6, s.x, s.y);
    if (s.over) {
      EXPECT_EQ(QApplication::focusWidget(), Button(6));
      EXPECT_EQ(qv::CaptureWidget(), Button(6));
      EXPECT_TRUE(Picture(6)->IsPlaying());
    } else {
      EXPECT_EQ(QApplication::focusWidget(), text1);
      EXPECT_EQ(qv::CaptureWidget(), nullptr);
      EXPECT_FALSE(Picture(6)->IsPlaying());
      EXPECT_EQ(Picture(6)->CurrentFrame(), 0);
    }
  }
}

TEST_F(MenuTest, FocusSoundsFollowThePointerFromButtonToButton) {
  Open();
  Move(6, 10, 10);
  auto first = qv::media::GetWaveStatus();
  EXPECT_TRUE(first.playing);
  EXPECT_EQ(first.sourceCrc, SoundCrc(108));
  // Moving about on one button plays its sound once.
  qvtest::Pump(150);
  const auto before = qv::media::GetWaveStatus().framesPlayed;
  Move(6, 20, 12);
  Move(6, 30, 14);
  EXPECT_GE(qv::media::GetWaveStatus().framesPlayed, before);
  // Straight onto the neighbour: the first stops on frame 0, the second starts.
  Move(6, 1100, 10);
  Move(7, 10, 10);
  EXPECT_FALSE(Picture(6)->IsPlaying());
  EXPECT_EQ(Picture(6)->CurrentFrame(), 0);
  EXPECT_TRUE(Picture(7)->IsPlaying());
  EXPECT_EQ(qv::media::GetWaveStatus().sourceCrc, SoundCrc(111));
  // Leaving does not stop the sound; coming back plays it again.
  Move(7, 2000, 10);
  EXPECT_TRUE(qv::media::GetWaveStatus().playing);
  qvtest::Pump(150);
  const auto played = qv::media::GetWaveStatus().framesPlayed;
  Move(7, 10, 10);
  EXPECT_LT(qv::media::GetWaveStatus().framesPlayed, played);
  // Focus by other means starts the picture and plays the sound too.
  Button(12)->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(Picture(12)->IsPlaying());
  EXPECT_EQ(qv::media::GetWaveStatus().sourceCrc, SoundCrc(117));
}

TEST_F(MenuTest, AReaderButtonOpensAFreshReaderEachTime) {
  Sandbox box({"pupilcode"});
  Open();
  int opened = 0;
  qv::Form::SetModalHook([&](qv::Form* w) {
    ++opened;
    EXPECT_FALSE(menu->ReaderObject.IsEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), w);
    EXPECT_EQ(w->findChild<qv::ListBox*>("List3")->ListIndex(), 0);
    w->findChild<qv::ListBox*>("List3")->SetListIndex(3);
    // The menu takes no input while the reader is open.
    EXPECT_TRUE(QApplication::activeModalWidget() != menu.data());
    w->close();
  });
  qvtest::MsgBoxRecorder boxes;
  Move(6, 10, 10);
  QTest::mouseClick(Button(6), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(menu->ReaderObject.IsEmpty());
  EXPECT_FALSE(Picture(6)->IsPlaying());
  EXPECT_EQ(Picture(6)->CurrentFrame(), 0);
  QTest::mouseClick(Button(6), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(opened, 2);
  qv::Form::SetModalHook({});
  EXPECT_EQ(boxes.calls().size(), 2u);  // entry 3 has no content: once in each window
}

TEST_F(MenuTest, AReaderThatIsNotRegisteredShowsTheErrorBoxAndLeavesTheMenu) {
  Sandbox box({});  // an empty registry
  Open();
  qvtest::MsgBoxRecorder boxes;
  for (int n : {2, 2, 3}) {
    QTest::mouseClick(Button(n), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(menu->ReaderObject.IsEmpty());
  }
  ASSERT_EQ(boxes.calls().size(), 3u);
  EXPECT_TRUE(boxes.calls()[0].text.startsWith(QStringLiteral("系统发现错误\r\n\r\n")));
  EXPECT_TRUE(boxes.calls()[0].text.contains(QStringLiteral("greatlearn1.greatlearn")));
  EXPECT_TRUE(boxes.calls()[2].text.contains(QStringLiteral("poem1.poem")));
  EXPECT_TRUE(menu->isVisible());
}

TEST_F(MenuTest, ExitStopsTheSoundAndEndsTheMenu) {
  Open();
  Move(6, 10, 10);
  EXPECT_TRUE(qv::media::GetWaveStatus().playing);
  QTest::mouseClick(Button(10), Qt::LeftButton, {}, QPoint(5, 5));
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);
  EXPECT_TRUE(menu.isNull());
  EXPECT_TRUE(qvtest::Exists(InProgramFolder("skin.skn")));
}

}  // namespace
