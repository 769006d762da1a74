// The verse reader created through the registry, as the menu does: with
// verse package 1 alone, and as fixture readers whose packages record
// every call and write short movies.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <algorithm>
#include <sstream>

#include "fixture_movie.h"
#include "qv/flash.h"
#include "qv/forms.h"
#include "qv/msgbox.h"
#include "sandbox.h"
#include "testing.h"

namespace {

const QString kOff = QStringLiteral("连续播放关闭着");
const QString kOn = QStringLiteral("连续播放开启中");
const QChar kIdeographicSpace(0x3000);
constexpr int kDeadlineMs = 15000;

template <typename T>
T* Control(QWidget* w, const char* name) {
  T* c = w->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(c, nullptr) << name;
  return c;
}

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

// The controls of an open Jpoem that the tests use.
struct Jpoem {
  explicit Jpoem(qv::Form* f)
      : w(f),
        List3(Control<qv::ListBox>(f, "List3")),
        swf(Control<qv::FlashPlayer>(f, "swf")),
        Picture1(Control<qv::PictureBox>(f, "Picture1")),
        Label1(Control<qv::Label>(f, "Label1")),
        Image7(Control<qv::Image>(f, "Image7")),
        Timer1(Control<qv::Timer>(f, "Timer1")) {}
  bool Empty() const { return !swf->Playing() && swf->TotalFrames() == 0; }
  qv::Form* w;
  qv::ListBox* List3;
  qv::FlashPlayer* swf;
  qv::PictureBox* Picture1;
  qv::Label* Label1;
  qv::Image* Image7;
  qv::Timer* Timer1;
};

bool ErrorBox(const qv::MsgBoxCall& c) {
  return c.title == QStringLiteral("系统警告") && c.icon == qv::MsgIcon::Critical &&
         c.text.startsWith(QStringLiteral("系统发现错误。\r\n\r\n"));
}

// The calls the recording packages logged since the last Forget.
std::vector<std::string> Calls(const Sandbox& box) {
  std::vector<std::string> out;
  std::istringstream in(qvtest::ReadFile(box.file("calls.log")));
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}
void Forget(const Sandbox& box) { std::remove(box.file("calls.log").c_str()); }

std::vector<std::string> RecordingPackages() { return {"vrpack1", "vrpack2", "vrpack3", "vrpack4", "vrpack5"}; }
std::vector<std::string> With(std::vector<std::string> list, const std::string& reader) {
  list.push_back(reader);
  return list;
}

// ---- with verse package 1 alone ----------------------------------------------

TEST(Poem, OpensOnTheFirstTitlePlayingAndEachOpeningStartsAfresh) {
  Sandbox box({"versepack01", "poem"});
  qvtest::MsgBoxRecorder boxes;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    bool ran = false;
    const bool empty = box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
      ran = true;
      Jpoem w(f);
      EXPECT_EQ(f->objectName(), QStringLiteral("Jpoem"));
      ASSERT_EQ(w.List3->ListCount(), 100);
      for (int i = 0; i < 100; ++i) {
        const QString item = w.List3->List(i);
        EXPECT_TRUE(item.size() > 1 && item[0] == kIdeographicSpace && !item.endsWith(QLatin1Char(' ')))
            << i << ": [" << item.toStdString() << "]";
      }
      EXPECT_EQ(w.List3->List(0), QStringLiteral("　白雪歌送武判官归京"));
      EXPECT_EQ(w.List3->List(55), QStringLiteral("　天净沙.秋思"));
      EXPECT_EQ(w.List3->List(99), QStringLiteral("　醉翁亭记"));
      EXPECT_EQ(w.List3->ListIndex(), 0);
      EXPECT_EQ(w.List3->toolTip(), w.List3->List(0));
      EXPECT_TRUE(w.swf->Playing());
      EXPECT_EQ(w.swf->TotalFrames(), 2224);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.swf")));
      EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
      // The movie sits in the disabled box, so it takes no input.
      EXPECT_EQ(w.swf->parentWidget(), w.Picture1);
      EXPECT_FALSE(w.Picture1->isEnabled());
      EXPECT_EQ(w.swf->size(), QSize(650, 500));
      EXPECT_EQ(w.Image7->toolTip(), QString());
      EXPECT_EQ(w.Label1->Caption(), kOff);
      EXPECT_FALSE(w.Timer1->Enabled());
      EXPECT_EQ(w.Timer1->interval(), 100);
      // Leave another state behind; the next opening must not see it.
      w.List3->SetListIndex(1);
      Click(w.Image7);
      EXPECT_EQ(w.Label1->Caption(), kOn);
      Click(Control<qv::CommandButton>(f, "Command1"));
    });
    EXPECT_TRUE(ran);
    EXPECT_TRUE(empty);
    EXPECT_FALSE(qvtest::Exists(box.file("temp.swf")));
  }
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(Poem, TwoTitlesPlayTheirPackagesOtherTitlesAreSilentAndMissingPackagesReport) {
  Sandbox box({"versepack01", "poem"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    ASSERT_EQ(w.List3->ListCount(), 100);
    w.List3->SetListIndex(1);
    EXPECT_TRUE(w.swf->Playing());
    EXPECT_EQ(w.swf->TotalFrames(), 797);
    EXPECT_EQ(w.List3->toolTip(), w.List3->List(1));
    EXPECT_FALSE(qvtest::Exists(box.file("temp.swf")));

    // The rest of package 1's titles have no movie: an empty player, no box.
    for (int p = 2; p < 20; ++p) {
      w.List3->SetListIndex(p);
      EXPECT_TRUE(w.Empty()) << p;
      EXPECT_EQ(w.List3->toolTip(), w.List3->List(p)) << p;
      EXPECT_FALSE(qvtest::Exists(box.file("temp.swf"))) << p;
    }
    EXPECT_TRUE(boxes.calls().empty());

    // Packages 2 to 5 are not installed: one box per selection.
    for (int p = 20; p < 100; ++p) {
      w.List3->SetListIndex(p);
      ASSERT_EQ(boxes.calls().size(), static_cast<std::size_t>(p - 19)) << p;
      const qv::MsgBoxCall& c = boxes.calls().back();
      const QString progId = QStringLiteral("versepack%1.versepack0%1").arg(p / 20 + 1);
      EXPECT_TRUE(ErrorBox(c) && c.text.contains(progId)) << p << ": " << c.text.toStdString();
      EXPECT_TRUE(w.Empty()) << p;
      EXPECT_EQ(w.List3->ListIndex(), p);
      EXPECT_EQ(w.List3->toolTip(), w.List3->List(19)) << p;  // kept from the last that ran through
    }

    boxes.clear();
    w.List3->SetListIndex(0);
    EXPECT_TRUE(w.swf->Playing());
    EXPECT_EQ(w.swf->TotalFrames(), 2224);
    EXPECT_TRUE(boxes.calls().empty());
  });
}

TEST(Poem, LeftoversOfAnEarlierRunAreNeitherListedNorPlayed) {
  Sandbox box({"versepack01", "poem"});
  // A longer title list and a movie, as a run that ended abruptly leaves them.
  std::string stale;
  for (int i = 0; i < 150; ++i) stale += "leftover title\r\n";
  qvtest::WriteFile(box.file("temp.ini"), stale);
  const QByteArray movie = vrtest::Movie(105);
  qvtest::WriteFile(box.file("temp.swf"), movie.toStdString());
  qvtest::MsgBoxRecorder boxes;
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    EXPECT_EQ(w.List3->ListCount(), 100);
    EXPECT_EQ(w.swf->TotalFrames(), 2224);
    qvtest::WriteFile(box.file("temp.swf"), movie.toStdString());
    w.List3->SetListIndex(2);  // no movie in the package
    EXPECT_TRUE(w.Empty());
  });
  EXPECT_TRUE(boxes.calls().empty());
  EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
}

TEST(Poem, ContinuousPlayPassesSilentTitlesAndStopsBeforeTheBoxOfAMissingPackage) {
  Sandbox box({"versepack01", "poem"});
  std::vector<qv::MsgBoxCall> calls;
  std::vector<std::pair<bool, std::string>> stateAtBox;  // Timer1 enabled, Label1
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    qv::SetMsgBoxHook([&](const qv::MsgBoxCall& c) {
      calls.push_back(c);
      stateAtBox.emplace_back(w.Timer1->Enabled(), w.Label1->Caption().toStdString());
    });
    w.List3->SetListIndex(17);
    ASSERT_TRUE(w.Empty());
    Click(w.Image7);
    EXPECT_EQ(w.Label1->Caption(), kOn);
    EXPECT_EQ(w.Label1->ForeColor(), QColor(255, 0, 0));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return !calls.empty(); }, kDeadlineMs));
    // Nothing more comes: the switch is off.
    qvtest::Pump(500);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(ErrorBox(calls[0]) && calls[0].text.contains(QStringLiteral("versepack2.versepack02")))
        << calls[0].text.toStdString();
    EXPECT_EQ(stateAtBox[0], std::make_pair(false, kOff.toStdString()));
    EXPECT_EQ(w.List3->ListIndex(), 20);
    EXPECT_EQ(w.Label1->Caption(), kOff);
    EXPECT_EQ(w.Label1->ForeColor(), QColor(0, 0, 0xC0));
    EXPECT_FALSE(w.Timer1->Enabled());
    qv::SetMsgBoxHook({});
  });
}

// ---- with recording packages -------------------------------------------------

TEST(PoemPackages, EachPositionAsksItsPackageForItsMovie) {
  Sandbox box(With(RecordingPackages(), "vrlong"));
  qvtest::MsgBoxRecorder boxes;
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    ASSERT_EQ(w.List3->ListCount(), 102);
    EXPECT_EQ(Calls(box), std::vector<std::string>{"versepack1.versepack01 SaveVerse1 101"});
    // Blanks go, ideographic spaces stay, inside as well.
    EXPECT_EQ(w.List3->List(3), QStringLiteral("　第3篇"));
    EXPECT_EQ(w.List3->List(50), QStringLiteral("　天净沙.秋思 其　二"));
    EXPECT_EQ(w.List3->List(101), QStringLiteral("　第101篇"));

    const struct {
      int p;
      const char* call;
    } cases[] = {
        {19, "versepack1.versepack01 SaveVerse1 120"}, {0, "versepack1.versepack01 SaveVerse1 101"},
        {20, "versepack2.versepack02 SaveVerse2 101"}, {39, "versepack2.versepack02 SaveVerse2 120"},
        {40, "versepack3.versepack03 SaveVerse3 101"}, {60, "versepack4.versepack04 SaveVerse4 101"},
        {80, "versepack5.versepack05 SaveVerse5 101"}, {99, "versepack5.versepack05 SaveVerse5 120"},
        {100, nullptr},                                {101, nullptr},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.p);
      Forget(box);
      w.List3->SetListIndex(c.p);
      EXPECT_EQ(w.List3->toolTip(), w.List3->List(c.p));
      EXPECT_FALSE(qvtest::Exists(box.file("temp.swf")));
      if (c.call) {
        EXPECT_EQ(Calls(box), std::vector<std::string>{c.call});
        EXPECT_TRUE(w.swf->Playing());
        EXPECT_EQ(w.swf->TotalFrames(), vrtest::kFrames);
      } else {
        EXPECT_TRUE(Calls(box).empty());
        EXPECT_TRUE(w.Empty());
      }
    }
  });
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(PoemPackages, ContinuousPlayGoesOnAtEachMovieEndAndWrapsToTheFirst) {
  Sandbox box(With(RecordingPackages(), "vrthree"));
  qvtest::MsgBoxRecorder boxes;
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    ASSERT_EQ(w.List3->ListCount(), 3);
    Click(w.Image7);
    // Watch each movie end and the next title come.
    std::vector<int> order{w.List3->ListIndex()};
    std::vector<qint64> gaps, changedAt;
    QElapsedTimer clock;
    clock.start();
    qint64 endedAt = -1;
    const bool done = qvtest::PumpUntil(
        [&] {
          if (endedAt < 0 && !w.swf->Playing()) endedAt = clock.elapsed();
          if (w.List3->ListIndex() != order.back()) {
            order.push_back(w.List3->ListIndex());
            changedAt.push_back(clock.elapsed());
            if (endedAt >= 0) gaps.push_back(clock.elapsed() - endedAt);
            endedAt = -1;
          }
          return order.size() == 5;
        },
        kDeadlineMs);
    ASSERT_TRUE(done) << "titles so far: " << order.size();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(Calls(box), (std::vector<std::string>{
                              "versepack1.versepack01 SaveVerse1 101", "versepack1.versepack01 SaveVerse1 102",
                              "versepack1.versepack01 SaveVerse1 103", "versepack1.versepack01 SaveVerse1 101",
                              "versepack1.versepack01 SaveVerse1 102"}));
    // Each title came at a tick after its movie ended (the timer ticks
    // every 100 ms; the bound leaves room for a loaded machine). A movie
    // end and the tick after it may fall into one turn of the event loop,
    // so not every gap is seen.
    for (qint64 g : gaps) EXPECT_LT(g, 2000);
    // And never before: each movie played to its end first.
    const qint64 movieMs = static_cast<qint64>((vrtest::kFrames - 1) * 1000 / vrtest::kFps);
    for (std::size_t i = 1; i < changedAt.size(); ++i)
      EXPECT_GT(changedAt[i] - changedAt[i - 1], movieMs - 60) << "title " << order[i];
    std::string seen;
    for (qint64 g : gaps) seen += " " + std::to_string(g);
    std::printf("movie end -> next title (ms):%s\n", seen.c_str());
  });
  EXPECT_TRUE(boxes.calls().empty());
}

TEST(PoemPackages, TheMovieFillsItsBoxWithItsProportionsKeptAndPlaysOn) {
  Sandbox box(With(RecordingPackages(), "vrthree"));
  box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    Jpoem w(f);
    // 650 x 500 pixels at (16, 40) on the panel.
    EXPECT_EQ(w.Picture1->geometry(), QRect(16, 40, 650, 500));
    // A 2:1 movie shown whole: 650 x 325, centred from y = 87.5 down.
    std::vector<int> framesSeen;
    const bool ended = qvtest::PumpUntil(
        [&] {
          const int frame = w.swf->CurrentFrame();
          const QImage img = w.Picture1->grab().toImage();
          const QColor want = vrtest::Colour(101, frame);
          auto near = [&](QPoint at, const QColor& c) {
            const QColor got = img.pixelColor(at);
            return std::abs(got.red() - c.red()) < 12 && std::abs(got.green() - c.green()) < 12 &&
                   std::abs(got.blue() - c.blue()) < 12;
          };
          for (QPoint at : {QPoint(325, 250), QPoint(4, 96), QPoint(645, 404)})
            EXPECT_TRUE(near(at, want)) << "frame " << frame << " at " << at.x() << "," << at.y();
          for (QPoint at : {QPoint(325, 78), QPoint(325, 421)})
            EXPECT_TRUE(near(at, Qt::white)) << "frame " << frame << " at " << at.x() << "," << at.y();
          if (framesSeen.empty() || framesSeen.back() != frame) framesSeen.push_back(frame);
          return !w.swf->Playing();
        },
        kDeadlineMs);
    EXPECT_TRUE(ended);
    EXPECT_GE(framesSeen.size(), 2u) << "the picture never changed";
    EXPECT_EQ(framesSeen.back(), vrtest::kFrames - 1);  // stopped at its last frame
  });
}

TEST(PoemPackages, AReaderWithoutItsTitleListOpensEmptyAndReports) {
  Sandbox box(With(RecordingPackages(), "vrnone"));
  qvtest::MsgBoxRecorder boxes;
  bool ran = false;
  const bool empty = box.Run("poem1.poem", "ShowpoemForm", [&](qv::Form* f) {
    ran = true;
    Jpoem w(f);
    // The loader's box, then the load's, whose selection of title 0 failed.
    ASSERT_EQ(boxes.calls().size(), 2u);
    EXPECT_TRUE(ErrorBox(boxes.calls()[0]) && ErrorBox(boxes.calls()[1]));
    EXPECT_EQ(w.List3->ListCount(), 0);
    EXPECT_TRUE(w.Empty());
    EXPECT_TRUE(Calls(box).empty());
    EXPECT_FALSE(qvtest::Exists(box.file("temp.ini")));
    // Continuous play finds no title to go to: off again, one box.
    Click(w.Image7);
    EXPECT_TRUE(qvtest::PumpUntil([&] { return boxes.calls().size() == 3; }, kDeadlineMs));
    EXPECT_EQ(w.Label1->Caption(), kOff);
    Click(Control<qv::CommandButton>(f, "Command1"));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(empty);
}

}  // namespace
