// The shared helper module as the program carries it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QPushButton>
#include <cstdlib>

#include "child.h"
#include "qv/error.h"
#include "qv/files.h"
#include "qv/forms.h"
#include "qv/media.h"
#include "qv/skin.h"
#include "testing.h"

using qvtest::ReadFile;
using qvtest::TempDir;
using qvtest::WriteFile;

namespace {

// Points the temporary folder at a scratch folder for one test.
class TmpDirScope {
 public:
  explicit TmpDirScope(const std::string& dir) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpDirScope() {
    if (had_) setenv("TMPDIR", old_.c_str(), 1);
    else unsetenv("TMPDIR");
  }

 private:
  bool had_ = false;
  std::string old_;
};

TEST(SaveResourceToFile, WritesInPlaceWithoutShortening) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string before;  // empty: no file
    bool hidden;
    std::string after;
  };
  const Case cases[] = {
      {"new file", "", false, "0123456789"},
      {"longer file keeps its tail", "abcdefghijklmnopqrst", false, "0123456789klmnopqrst"},
      {"shorter file grows", "xyz", false, "0123456789"},
      {"hidden file stays hidden", "abcdefghijklmnopqrst", true, "0123456789klmnopqrst"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir.file("f" + std::to_string(n++));
    if (!c.before.empty()) WriteFile(path, c.before);
    if (c.hidden) qv::SetAttr(path, qv::kAttrHidden);
    EXPECT_EQ(SaveResourceToFile(1, "CUSTOM", path), 0);
    EXPECT_EQ(ReadFile(path), c.after);
    if (c.hidden) {
      EXPECT_EQ(qv::GetAttr(path) & qv::kAttrHidden, qv::kAttrHidden);
    }
  }
}

TEST(SaveResourceToFile, FailuresTouchNothing) {
  TempDir dir;
  // Missing resource: no file created, an existing one unchanged.
  EXPECT_NE(SaveResourceToFile(999, "CUSTOM", dir.file("none")), 0);
  EXPECT_FALSE(qvtest::Exists(dir.file("none")));
  WriteFile(dir.file("kept"), "old content");
  EXPECT_NE(SaveResourceToFile(999, "CUSTOM", dir.file("kept")), 0);
  EXPECT_EQ(ReadFile(dir.file("kept")), "old content");
  // Wrong type name, missing folder, empty path, a folder as the path.
  EXPECT_NE(SaveResourceToFile(1, "YW", dir.file("t")), 0);
  EXPECT_NE(SaveResourceToFile(1, "CUSTOM", dir.file("no/such/folder/f")), 0);
  EXPECT_FALSE(qvtest::Exists(dir.file("no")));
  EXPECT_NE(SaveResourceToFile(1, "CUSTOM", ""), 0);
  EXPECT_NE(SaveResourceToFile(1, "CUSTOM", dir.path()), 0);
  // Type names compare without regard to case.
  EXPECT_EQ(SaveResourceToFile(1, "custom", dir.file("lower")), 0);
}

TEST(CreateTempFileName, MakesANewEmptyFileInTheTemporaryFolder) {
  TempDir dir;
  TmpDirScope tmp(dir.path());
  std::string a, b;
  ASSERT_TRUE(CreateTempFileName("", "~rs", 0, a));
  ASSERT_TRUE(CreateTempFileName("", "~rsxyz", 0, b));
  EXPECT_NE(a, b);
  for (const std::string& name : {a, b}) {
    EXPECT_EQ(name.rfind(dir.path() + "/~rs", 0), 0u) << name;
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
    EXPECT_TRUE(qvtest::Exists(name));
    EXPECT_EQ(ReadFile(name), "");
  }
  // A given folder is used as it is; a missing one gives no name.
  std::string c = "unchanged";
  EXPECT_TRUE(CreateTempFileName(dir.path(), "abc", 0, c));
  EXPECT_EQ(c.rfind(dir.path() + "/abc", 0), 0u);
  std::string d = "unchanged";
  EXPECT_FALSE(CreateTempFileName(dir.file("missing"), "~rs", 0, d));
  EXPECT_EQ(d, "");
}

TEST(TrimAtNul, CutsAtTheFirstNul) {
  EXPECT_EQ(TrimAtNul(std::string("abc\0def", 7)), "abc");
  EXPECT_EQ(TrimAtNul("abcdef"), "abcdef");
  EXPECT_EQ(TrimAtNul(std::string("\0abc", 4)), "");
  EXPECT_EQ(TrimAtNul(""), "");
}

TEST(LoadResourcePicture, GivesAPictureOrNothingAndLeavesNoTemporaryFile) {
  TempDir dir;
  TmpDirScope tmp(dir.path());
  qvtest::MsgBoxRecorder boxes;
  QPixmap ok = LoadResourcePicture(2, "CUSTOM");
  ASSERT_FALSE(ok.isNull());
  EXPECT_EQ(ok.size(), QSize(24, 16));
  for (int id : {999, 3, 40000, -40000, 1}) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(LoadResourcePicture(id, "CUSTOM").isNull());
  }
  EXPECT_TRUE(qvtest::ListPrefix(dir.path(), "~rs").empty());
  EXPECT_TRUE(boxes.calls().empty());
  // No usable temporary folder: no picture, no failure.
  TmpDirScope gone(dir.file("missing"));
  EXPECT_TRUE(LoadResourcePicture(2, "CUSTOM").isNull());
}

TEST(WaveSounds, SecondSoundCutsOffTheFirstAndMissingOnesChangeNothing) {
  QByteArray a, b;
  ASSERT_TRUE(ReadResource("CUSTOM", 4, a));
  ASSERT_TRUE(ReadResource("CUSTOM", 5, b));
  auto crc = [](const QByteArray& bytes) {
    std::vector<std::int16_t> pcm;
    return qv::media::DecodeMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()), &pcm);
  };
  ASSERT_TRUE(crc(a));

  StopWaveSound();  // nothing plays: nothing happens
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);

  PlayResourceSound(4, "CUSTOM");
  auto first = qv::media::GetWaveStatus();
  EXPECT_TRUE(first.playing);
  PlayResourceSound(5, "CUSTOM");
  auto second = qv::media::GetWaveStatus();
  EXPECT_TRUE(second.playing);
  EXPECT_NE(second.sourceCrc, first.sourceCrc);
  PlayResourceSound(999, "CUSTOM");
  EXPECT_TRUE(qv::media::GetWaveStatus().playing);
  EXPECT_EQ(qv::media::GetWaveStatus().sourceCrc, second.sourceCrc);
  StopWaveSound();
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);

  // Bytes that are no wave sound play nothing and never crash.
  PlayResourceSound(3, "CUSTOM");
  PlayResourceSound(1, "CUSTOM");
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);
  std::vector<unsigned char> empty;
  PlayWaveBuffer(empty);
  EXPECT_FALSE(qv::media::GetWaveStatus().playing);
}

TEST(ShowSystemError, ShowsTheProgramLineAndTheFailure) {
  qvtest::MsgBoxRecorder boxes;
  try {
    qv::TextInput in("/no/such/file.ini");
  } catch (...) {
    ShowSystemError();
  }
  ASSERT_EQ(boxes.calls().size(), 1u);
  const qv::MsgBoxCall& c = boxes.calls()[0];
  EXPECT_EQ(c.title, QStringLiteral("系统警告"));
  EXPECT_EQ(c.icon, qv::MsgIcon::Critical);
  EXPECT_TRUE(c.text.startsWith(QStringLiteral("系统发现错误\r\n\r\n"))) << c.text.toStdString();
  EXPECT_TRUE(c.text.contains(QString::fromStdString(qv::DescribeError(qv::kErrFileNotFound))));
  EXPECT_TRUE(c.text.contains(QStringLiteral("/no/such/file.ini")));
}

TEST(ApplySkinAndCentre, CentresThePanelOnEveryScreen) {
  struct Case {
    QSize screen;
    QPoint pixels;
  };
  const Case cases[] = {
      {{1024, 768}, {112, 84}}, {{800, 600}, {0, 0}}, {{640, 480}, {-80, -60}}, {{1920, 1080}, {560, 240}}};
  for (const Case& c : cases) {
    qv::SetScreenSizeOverride(c.screen);
    QWidget window;
    QWidget pic(&window);
    pic.resize(800, 600);
    qv::SkinControl skin;
    ApplySkinAndCentre(skin, &pic);
    EXPECT_EQ(pic.pos(), c.pixels) << c.screen.width() << "x" << c.screen.height();
  }
  qv::SetScreenSizeOverride({});
  EXPECT_EQ(qv::CentredPosition({15360, 11520}, {12000, 9000}), QPoint(1680, 1260));
  EXPECT_EQ(qv::CentredPosition({9600, 7200}, {12000, 9000}), QPoint(-1200, -900));
}

TEST(ApplySkinAndCentre, AppliesAGoodSkinAndLeavesABadOneOff) {
  const std::string skinFile = InProgramFolder("skin.skn");
  const QString qss = QStringLiteral("QPushButton { color: rgb(1, 2, 3); }");
  QWidget pic;
  QPushButton button(&pic);
  qv::SkinControl skin;

  WriteFile(skinFile, qv::BuildSkin(qss).toStdString());
  ApplySkinAndCentre(skin, &pic);
  EXPECT_EQ(pic.styleSheet(), qss);

  QWidget pic2;
  qv::SkinControl skin2;
  WriteFile(skinFile, "damaged skin");
  ApplySkinAndCentre(skin2, &pic2);
  EXPECT_TRUE(pic2.styleSheet().isEmpty());
  qv::KillQuiet(skinFile);

  QWidget pic3;
  qv::SkinControl skin3;
  ApplySkinAndCentre(skin3, &pic3);  // no skin file at all
  EXPECT_TRUE(pic3.styleSheet().isEmpty());
}

TEST(ProgramFolder, IsTheFolderOfTheProgramFile) {
  std::string folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), '/');
  EXPECT_EQ(InProgramFolder("temp.wma"), folder + "/temp.wma");
  struct stat st{};
  EXPECT_EQ(stat((folder + "/common_tests").c_str(), &st), 0);
}

}  // namespace
