// The eight text classics, each created by its ProgID and shown by name:
// their entry lists, control positions, first entries, missing third
// entries and translation pages; the fixed entry list of the surnames
// reader on a fixture with short recitations.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qv/files.h"
#include "qv/forms.h"
#include "reader_checks.h"
#include "sandbox.h"
#include "testing.h"

namespace {

using rt::Click;
using rt::Content;
using rt::Control;

struct Place {
  const char* control;
  int left, top;               // twips within the panel
  int width = 0, height = 0;   // twips; 0: not checked
};

struct Classic {
  const char* name;
  int entries;
  const char* first;           // List3 text of entry 0
  const char* second;          // and of entry 1
  const char* page0;           // content of entry 0 and entry 1
  const char* audio0;
  const char* page1;
  const char* audio1;
  QSize pageSize;              // empty: not checked
  const char* opener;          // translation control, or null
  const char* translation1;    // the page of entry 1
  bool list;                   // list layout: tooltip, greeting
  std::vector<Place> places;
  std::vector<const char*> absent;
};

const std::vector<Place> kListPlaces = {
    {"Pic1", 240, 600},      {"Picture1", 10320, 600, 1500, 1200}, {"List3", 10320, 1920, 1500, 6180},
    {"Command5", 10800, 8400, 1050, 375}, {"Label2", 3960, 8280}, {"Label7", 5880, 8280},
    {"Label4", 360, 120},    {"Label3", 1800, 120},   {"Label5", 2640, 120},
    {"Label1", 720, 8760},   {"Image4", 120, 8400, 480, 480},
};

std::vector<Place> With(std::vector<Place> base, const std::vector<Place>& changes) {
  for (const Place& c : changes) {
    for (Place& p : base) {
      if (std::string(p.control) == c.control) p = c;
    }
  }
  return base;
}

std::vector<Place> PagedPlaces(std::vector<int> lefts, Place list3, Place image4, Place label1) {
  const char* names[] = {"Command6", "Command1", "Command2", "Command3", "Command4",
                         "Command8", "Command9", "Command10", "Command7", "Command5"};
  std::vector<Place> out{{"Pic1", 360, 360}, list3, image4, label1};
  for (int i = 0; i < 10; ++i) out.push_back({names[i], lefts[static_cast<size_t>(i)], 8400, 1050, 375});
  return out;
}

const std::vector<Classic>& Classics() {
  static const std::vector<Classic> all = {
      {"pupilcode", 14, "总叙", "入则孝1", "page101.jpg", "audio115.wma", "page102.jpg", "audio116.wma",
       {650, 500}, "Label2", "yw102.htm", true, kListPlaces, {}},
      {"greatlearn", 11, "大学01", "大学02", "page101.jpg", "audio112.wma", "page102.jpg", "audio113.wma",
       {700, 500}, "Label2", "yw102.htm", true,
       With(kListPlaces, {{"Pic1", -60, 600}, {"Picture1", 10450, 600, 1500, 1200}, {"List3", 10460, 1920},
                          {"Label4", 240, 120}, {"Label3", 1680, 120}, {"Label5", 2520, 120}}),
       {}},
      {"thousandchars", 12, "101", "102", "page101.jpg", "audio113.wma", "page102.jpg", "audio114.wma",
       {650, 500}, "Label2", "yw101.htm", true, kListPlaces, {"List1"}},
      {"surnames", 7, "百家姓01", "百家姓02", "page101.jpg", "audio108.wma", "page102.jpg", "audio109.wma",
       {650, 500}, nullptr, nullptr, true,
       [] {
         std::vector<Place> p = With(kListPlaces, {{"Label7", 5040, 8280}});
         std::erase_if(p, [](const Place& x) { return std::string(x.control) == "Label2"; });
         return p;
       }(),
       {"Label2"}},
      {"three", 104, "101", "102", "page101.jpg", "audio205.wma", "page102.jpg", "audio206.wma", {}, nullptr,
       nullptr, false,
       {{"Pic1", 840, 1080, 8700, 6000}, {"Picture1", 9720, 1080, 1500, 1200}, {"List3", 9720, 2520, 1455, 4560},
        {"Label3", 480, 240}, {"Label4", 1800, 240}, {"Label2", 2640, 240},
        {"Command1", 2280, 8400, 1050, 375}, {"Command2", 3600, 8400, 1050, 375},
        {"Command3", 4920, 8400, 1050, 375}, {"Command4", 6240, 8400, 1050, 375},
        {"Command10", 7560, 8400, 1050, 375}, {"Command6", 7560, 8400, 1050, 375},
        {"Command5", 8880, 8400, 1050, 375}, {"Image4", 120, 8400, 480, 480}, {"Label1", 600, 8760}},
       {"List1", "Command7", "Command8", "Command9"}},
      {"rhymepairs", 30, "东", "冬", "page191.jpg", "audio131.wma", "page192.jpg", "audio132.wma", {750, 500},
       "Command6", "yw102.htm", false,
       [] {
         auto p = PagedPlaces({840, 2160, 3480, 4800, 6120, 7440, 7440, 8760, 8760, 10080},
                              {"List3", 10080, 5640, 1455, 2040}, {"Image4", 120, 8160, 480, 480},
                              {"Label1", 600, 8040});
         p.push_back({"Label2", 5640, 7920});
         return p;
       }(),
       {}},
      {"filialcanon", 18, "101", "102", "page101.jpg", "audio119.wma", "page102.jpg", "audio120.wma", {750, 500},
       "Command6", "yw102.htm", false,
       PagedPlaces({960, 2280, 3600, 4920, 6240, 7560, 7560, 8880, 8880, 10200}, {"List3", 10320, 5880, 1335, 2040},
                   {"Image4", 120, 8280, 480, 480}, {"Label1", 600, 8040}),
       {"List1", "Label2"}},
      {"meanpath", 35, "第一章", "第二章", "page101.jpg", "audio136.wma", "page102.jpg", "audio137.wma", {750, 500},
       "Command6", "yw102.htm", false,
       PagedPlaces({960, 2280, 3600, 4920, 6240, 7560, 7560, 8880, 8880, 10200}, {"List3", 10200, 5880, 1455, 2040},
                   {"Image4", 240, 8160, 480, 480}, {"Label1", 720, 8040}),
       {"Label2"}},
  };
  return all;
}

void PrintTo(const Classic& c, std::ostream* os) { *os << c.name; }

std::string ProgId(const Classic& c) { return std::string(c.name) + "1." + c.name; }
std::string Method(const Classic& c) { return std::string("Show") + c.name + "Form"; }

class ClassicTest : public ::testing::TestWithParam<Classic> {
 protected:
  void SetUp() override { qv::SetScreenSizeOverride({1024, 768}); }
  void TearDown() override { qv::SetScreenSizeOverride({}); }
  // The content of the first two entries, present once it has been made.
  bool HasContent() const {
    const Classic& c = GetParam();
    std::vector<const char*> files{c.page0, c.audio0, c.page1, c.audio1};
    if (c.opener) files.push_back(c.translation1);
    for (const char* f : files) {
      if (!qvtest::Exists(Content(c.name, f))) return false;
    }
    return true;
  }
};

TEST_P(ClassicTest, ControlsLieWhereTheWindowPlacesThem) {
  const Classic& c = GetParam();
  Sandbox box({c.name});
  qvtest::MsgBoxRecorder boxes;  // without content the first entry reports
  bool ran = false;
  const bool empty = box.Run(ProgId(c).c_str(), Method(c).c_str(), [&](qv::Form* w) {
    ran = true;
    EXPECT_EQ(w->objectName(), QStringLiteral("J") + QString::fromLatin1(c.name));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Qiravo"));
    EXPECT_EQ(w->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(Control<QWidget>(w, "Pic")->geometry(), QRect(112, 84, 800, 600));
    auto* list3 = Control<qv::ListBox>(w, "List3");
    ASSERT_EQ(list3->ListCount(), c.entries);
    EXPECT_EQ(list3->List(0), QString::fromUtf8(c.first));
    EXPECT_EQ(list3->List(1), QString::fromUtf8(c.second));
    EXPECT_EQ(list3->ListIndex(), 0);
    for (const Place& p : c.places) {
      SCOPED_TRACE(p.control);
      QWidget* ctl = Control<QWidget>(w, p.control);
      if (!ctl) continue;
      EXPECT_EQ(ctl->pos(), QPoint(qv::TwipsToPixels(p.left), qv::TwipsToPixels(p.top)));
      if (p.width) { EXPECT_EQ(ctl->size(), QSize(qv::TwipsToPixels(p.width), qv::TwipsToPixels(p.height))); }
    }
    for (const char* name : c.absent) EXPECT_EQ(w->findChild<QWidget*>(name), nullptr) << name;
    if (c.opener && std::string(c.opener) == "Command6") {
      const char* caption = std::string(c.name) == "filialcanon" ? "译  文" : "译文详解";
      EXPECT_EQ(Control<qv::CommandButton>(w, "Command6")->text(), QString::fromUtf8(caption));
      // Focus runs along the button row, then to the directory.
      const std::vector<QString> want = {"Command6", "Command1", "Command2", "Command3", "Command4", "Command8",
                                         "Command9", "Command10", "Command7", "Command5", "List3"};
      std::vector<QString> order;
      QWidget* at = Control<QWidget>(w, "Command6");
      for (int i = 0; i < 200 && order.size() < want.size(); ++i, at = at->nextInFocusChain()) {
        if (std::find(want.begin(), want.end(), at->objectName()) != want.end()) order.push_back(at->objectName());
      }
      EXPECT_EQ(order, want);
    } else if (c.opener) {
      EXPECT_EQ(Control<qv::Label>(w, "Label2")->Caption(), QStringLiteral("译文详解"));
    }
    if (std::string(c.name) == "surnames") {
      EXPECT_EQ(list3->List(6), QStringLiteral("百家姓07"));
      EXPECT_EQ(Control<qv::ListBox>(w, "List1")->ListCount(), 0);
      EXPECT_EQ(Control<qv::ListBox>(w, "List2")->ListCount(), 0);
    }
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(empty);
}

TEST_P(ClassicTest, OpensOnItsFirstEntryRecitingAndReportsAMissingThirdOnce) {
  const Classic& c = GetParam();
  if (!HasContent()) GTEST_SKIP() << "the content of " << c.name << " is not there yet";
  Sandbox box({c.name});
  qvtest::MsgBoxRecorder boxes;
  bool ran = false;
  int translations = 0;
  std::string expectPage;
  const bool empty = box.Run(ProgId(c).c_str(), Method(c).c_str(), [&](qv::Form* w) {
    if (w->objectName() == QStringLiteral("yw")) {
      ++translations;
      EXPECT_TRUE(rt::SameBytes(box.file("temp.htm"), Content(c.name, expectPage))) << expectPage;
      return;
    }
    ran = true;
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_TRUE(rt::ShowsPicture(pic1, Content(c.name, c.page0)));
    if (!c.pageSize.isEmpty()) { EXPECT_EQ(pic1->Picture().size(), c.pageSize); }
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), Content(c.name, c.audio0)));
    EXPECT_EQ(box.AudioMode(), "playing");
    EXPECT_TRUE(boxes.calls().empty());
    EXPECT_EQ(list3->toolTip(), c.list ? QString::fromUtf8(c.first) : QString());
    // The page lies whole on the screen.
    const QRect page(pic1->mapTo(w, QPoint(0, 0)), pic1->Picture().size());
    EXPECT_TRUE(w->rect().contains(page)) << page.x() << "," << page.y();
    // and clear of the row of the back button.
    EXPECT_LT(page.bottom(), Control<QWidget>(w, "Command5")->mapTo(w, QPoint(0, 0)).y());

    if (c.opener) {
      expectPage = "yw101.htm";
      Click(Control<QWidget>(w, c.opener));
    }
    list3->SetListIndex(1);
    EXPECT_TRUE(rt::ShowsPicture(pic1, Content(c.name, c.page1)));
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), Content(c.name, c.audio1)));
    EXPECT_EQ(box.AudioMode(), "playing");
    if (c.opener) {
      expectPage = c.translation1;
      Click(Control<QWidget>(w, c.opener));
      EXPECT_EQ(translations, 2);
      EXPECT_FALSE(qvtest::Exists(box.file("temp.htm")));
    }
    EXPECT_TRUE(boxes.calls().empty());

    list3->SetListIndex(2);
    EXPECT_FALSE(pic1->HasPicture());
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(rt::FileNotFoundBox(boxes.calls()[0]));
    EXPECT_EQ(box.AudioMode(), "");
    EXPECT_EQ(list3->toolTip(), c.list ? QString::fromUtf8(c.second) : QString());
    Click(Control<QWidget>(w, "Command5"));
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(empty);
  EXPECT_EQ(boxes.calls().size(), 1u);
  EXPECT_EQ(box.AudioMode(), "");
  EXPECT_FALSE(qvtest::Exists(box.file("temp.wma")));
}

INSTANTIATE_TEST_SUITE_P(Classics, ClassicTest, ::testing::ValuesIn(Classics()),
                         [](const ::testing::TestParamInfo<Classic>& i) { return std::string(i.param.name); });

TEST(FixedEntryList, IdsComeFromThePositionAndContinuousPlayWrapsToTheFirst) {
  Sandbox box({"rffixed"});
  qvtest::MsgBoxRecorder boxes;
  box.Run("rffixed1.rffixed", "ShowForm", [&](qv::Form* w) {
    auto* list3 = Control<qv::ListBox>(w, "List3");
    auto* pic1 = Control<qv::PictureBox>(w, "Pic1");
    ASSERT_EQ(list3->ListCount(), 7);
    EXPECT_EQ(list3->ListIndex(), 0);
    EXPECT_TRUE(rt::ShowsPicture(pic1, rt::Fixture("page1.jpg")));                 // 0 + 101
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), rt::Fixture("short1.wma")));  // 0 + 108
    EXPECT_EQ(list3->toolTip(), QStringLiteral("e1"));
    // The last entry: no picture 107, recitation 114.
    list3->SetListIndex(6);
    EXPECT_FALSE(pic1->HasPicture());
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), rt::Fixture("short2.wma")));
    EXPECT_EQ(list3->toolTip(), QStringLiteral("e7"));
    EXPECT_TRUE(boxes.calls().empty());
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_TRUE(qvtest::PumpUntil([&] { return list3->ListIndex() == 0; }, 8000));
    Click(Control<qv::Image>(w, "Image4"));
    EXPECT_TRUE(rt::ShowsPicture(pic1, rt::Fixture("page1.jpg")));
    EXPECT_TRUE(rt::SameBytes(box.file("temp.wma"), rt::Fixture("short1.wma")));
    EXPECT_TRUE(boxes.calls().empty());
    // Entry 2 has a picture (102) but no recitation (109): one error box,
    // and the tooltip keeps the entry before.
    list3->SetListIndex(1);
    EXPECT_TRUE(rt::ShowsPicture(pic1, rt::Fixture("page2.jpg")));
    ASSERT_EQ(boxes.calls().size(), 1u);
    EXPECT_TRUE(rt::FileNotFoundBox(boxes.calls()[0]));
    EXPECT_EQ(list3->toolTip(), QStringLiteral("e1"));
  });
}

}  // namespace
