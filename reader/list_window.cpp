// The list-layout reader window.
#include "list_window.h"

#include <QIcon>
#include <cstring>

#include "audio.h"
#include "child.h"
#include "page_index.h"
#include "qv/cursor.h"
#include "qv/files.h"
#include "qv/media.h"

namespace {
const QString kPlayOff = QStringLiteral("连续播放关闭着");
const QString kPlayOn = QStringLiteral("连续播放开启中");
const QString kPause = QStringLiteral("暂停播放");
const QString kResume = QStringLiteral("恢复播放");
constexpr std::uint32_t kDarkBlue = 0x00C00000u;
constexpr std::uint32_t kRed = 0x000000FFu;

qv::Label* MakeLabel(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     const QFont& font) {
  auto* l = new qv::Label(parent);
  l->setObjectName(name);
  l->setFont(font);
  qv::Move(l, left, top);
  l->SetAutoSize(true);
  l->SetCaption(caption);
  return l;
}
}  // namespace

ListReaderWindow::ListReaderWindow(const ClassicProfile& profile) : profile_(profile) {
  setObjectName(QStringLiteral("J") + QString::fromLatin1(profile.name));
  setWindowTitle(QStringLiteral("Qiravo"));
  MakeFullScreen(qv::WinColor(0x80000008u));
  setWindowIcon(QIcon(ResourcePixmap("FORM", kFormIcon)));
  QByteArray handBytes;
  ReadResource("FORM", kFormHand, handBytes);
  const QCursor hand = qv::CursorFromBytes(handBytes);

  Timer1 = new qv::Timer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, [this]() { Timer1_Timer(); });

  Pic = new qv::PictureBox(this);
  Pic->setObjectName("Pic");
  qv::Place(Pic, 840, 360, 12000, 9000);
  Pic->SetAutoSize(true);
  Pic->SetPicture(ResourcePixmap("FORM", kFormPanel));
  Pic->setFocusPolicy(Qt::StrongFocus);

  Command5 = new qv::CommandButton(QStringLiteral("返  回"), Pic);
  Command5->setObjectName("Command5");
  qv::Place(Command5, 10800, 8400, 1050, 375);
  Command5->setCursor(hand);
  connect(Command5, &qv::CommandButton::Click, this, [this]() { Command5_Click(); });

  List3 = new qv::ListBox(Pic);
  List3->setObjectName("List3");
  qv::Place(List3, profile.list3.x(), profile.list3.y(), 1500, 6180);
  List3->setCursor(hand);
  for (const QString& e : profile.fixedEntries) List3->AddItem(e);
  connect(List3, &qv::ListBox::Click, this, [this]() { List3_Click(); });

  Pic1 = new qv::PictureBox(Pic);
  Pic1->setObjectName("Pic1");
  qv::Place(Pic1, profile.pic1.x(), profile.pic1.y(), profile.pic1.width(), profile.pic1.height());
  Pic1->SetAutoSize(profile.pic1AutoSize);
  Pic1->setFocusPolicy(Qt::StrongFocus);

  Picture1 = new qv::PictureBox(Pic);
  Picture1->setObjectName("Picture1");
  qv::Place(Picture1, profile.picture1.x(), profile.picture1.y(), 1500, 1200);
  Picture1->SetBackColor(qv::WinColor(0x80000005u));
  Picture1->SetPicture(ResourcePixmap("FORM", kFormPhoto));
  Picture1->setFocusPolicy(Qt::StrongFocus);

  List2 = new qv::ListBox(Pic);
  List2->setObjectName("List2");
  qv::Place(List2, 120, 7200, 855, 420);
  List2->hide();
  List1 = new qv::ListBox(Pic);
  List1->setObjectName("List1");
  qv::Place(List1, 120, 6720, 855, 420);
  List1->hide();

  const QFont labelFont = qv::WinFont(QStringLiteral("宋体"), 10.5, true);
  if (profile.translation) {
    Label2 = MakeLabel(Pic, "Label2", QStringLiteral("译文详解"), 3960, 8280, labelFont);
    Label2->SetForeColor(qv::WinColor(kDarkBlue));
    Label2->setCursor(hand);
    connect(Label2, &qv::Label::Click, this, [this]() { Label2_Click(); });
  }
  Label7 = MakeLabel(Pic, "Label7", kPause, profile.label7.x(), profile.label7.y(), labelFont);
  Label7->SetForeColor(qv::WinColor(kDarkBlue));
  Label7->setCursor(hand);
  Label7->setToolTip(QStringLiteral("播放控制"));
  connect(Label7, &qv::Label::Click, this, [this]() { Label7_Click(); });

  const QFont greetFont = qv::WinFont(QStringLiteral("楷体_GB2312"), 15.75, true);
  Label3 = MakeLabel(Pic, "Label3", QString(), profile.label3.x(), profile.label3.y(), greetFont);
  Label3->SetForeColor(qv::WinColor(0x00FF0000u));
  Label3->setAlignment(Qt::AlignCenter);
  Label4 = MakeLabel(Pic, "Label4", QStringLiteral("欢迎"), profile.label4.x(), profile.label4.y(), greetFont);
  Label5 = MakeLabel(Pic, "Label5", QStringLiteral("小朋友"), profile.label5.x(), profile.label5.y(), greetFont);

  Label1 = MakeLabel(Pic, "Label1", kPlayOff, 720, 8760, labelFont);
  Label1->SetForeColor(qv::WinColor(kDarkBlue));

  Image4 = new qv::Image(Pic);
  Image4->setObjectName("Image4");
  qv::Place(Image4, 120, 8400, 480, 480);
  Image4->SetPicture(ResourcePixmap("FORM", kFormSwitch));
  Image4->setCursor(hand);
  Image4->setToolTip(QStringLiteral("连续播放开关"));
  connect(Image4, &qv::Image::Click, this, [this]() { Image4_Click(); });

  setTabOrder(Pic, Command5);
  setTabOrder(Command5, List3);
  setTabOrder(List3, Pic1);
  setTabOrder(Pic1, Picture1);
}

void ListReaderWindow::Form_Load() {
  try {
    StopWaveSound();
    ApplySkinAndCentre(Skin1, Pic);
    switch (profile_.index) {
      case ClassicProfile::Index::ThreeField: LoadPageIndex(); break;
      case ClassicProfile::Index::TwoField: LoadPageIdPairs(); break;
      case ClassicProfile::Index::Fixed: break;
    }
    LoadGreeting();
    List3->SetListIndex(0);
  } catch (...) {
    ShowSystemError();
  }
}

void ListReaderWindow::showEvent(QShowEvent* event) {
  qv::Form::showEvent(event);
  Pic->setFocus(Qt::OtherFocusReason);
}

void ListReaderWindow::LoadPageIndex() {
  LoadIndexResource(3, [this](const QStringList& r) {
    List1->AddItem(r[0]);
    List2->AddItem(r[1]);
    List3->AddItem(r[2]);
  });
}

void ListReaderWindow::LoadPageIdPairs() {
  LoadIndexResource(2, [this](const QStringList& r) {
    List3->AddItem(r[0]);
    List2->AddItem(r[1]);
  });
}

void ListReaderWindow::LoadIndexResource(int fields, const std::function<void(const QStringList&)>& append) {
  // The index passes through temp.ini, which is gone again on every path.
  const std::string temp = InProgramFolder("temp.ini");
  try {
    SaveResourceToFile(101, "CONFIG", temp);
    qv::FieldReader reader(qv::ReadFileBytes(temp));
    ReadIndexRecords(reader, fields, append);
    qv::Kill(temp);
  } catch (...) {
    ShowSystemError();
    qv::KillQuiet(temp);
  }
}

void ListReaderWindow::LoadGreeting() {
  try {
    const std::string name = InProgramFolder("config/name.ini");
    if (qv::FileExists(name)) {
      qv::TextInput in(name);
      Label3->SetCaption(in.ReadField());
    }
    const std::string photo = InProgramFolder("config/photo.ini");
    if (qv::FileExists(photo)) {
      qv::TextInput in(photo);
      Picture1->SetPicture(qv::LoadPicture(in.ReadField().toStdString()));
    }
  } catch (...) {
    ShowSystemError();
  }
}

void ListReaderWindow::List3_Click() {
  try {
    const int i = List3->ListIndex();
    CloseAudio();
    int pictureId;
    switch (profile_.index) {
      case ClassicProfile::Index::ThreeField: pictureId = qv::ToInt32(List1->List(i)); break;
      case ClassicProfile::Index::TwoField: pictureId = qv::ToInt32(List3->List(i)); break;
      default: pictureId = i + 101; break;
    }
    if (profile_.index != ClassicProfile::Index::Fixed) pictureId += profile_.pictureOffset;
    Pic1->SetPicture(LoadResourcePicture(pictureId, "CUSTOM"));
    const int audioId = profile_.index == ClassicProfile::Index::Fixed ? i + 108 : qv::ToInt16(List2->List(i));
    const std::string wma = InProgramFolder("temp.wma");
    SaveResourceToFile(static_cast<std::int16_t>(audioId), "CUSTOM", wma);
    qv::SetAttr(wma, qv::kAttrHidden);
    StartAudio();
    List3->setToolTip(List3->List(i));
  } catch (...) {
    ShowSystemError();
  }
}

void ListReaderWindow::Command5_Click() { Unload(); }

void ListReaderWindow::Form_Unload() {
  Timer1->SetEnabled(false);
  CloseAudio();
}

void ListReaderWindow::Timer1_Timer() {
  try {
    QueryAudioMode(StatusReply, sizeof StatusReply);
    if (std::strncmp(StatusReply, "stopped", 7) != 0) return;
    const int last = List3->ListCount() - 1;
    List3->SetListIndex(List3->ListIndex() == last ? 0 : List3->ListIndex() + 1);
  } catch (...) {
    SwitchContinuousPlayOff();
    ShowSystemError();
  }
}

void ListReaderWindow::SwitchContinuousPlayOff() {
  Timer1->SetEnabled(false);
  Label1->SetCaption(kPlayOff);
  Label1->SetForeColor(qv::WinColor(kDarkBlue));
}

void ListReaderWindow::Image4_Click() {
  try {
    if (Label1->Caption() != kPlayOff) {
      SwitchContinuousPlayOff();
    } else {
      Timer1->SetEnabled(true);
      Label1->SetCaption(kPlayOn);
      Label1->SetForeColor(qv::WinColor(kRed));
    }
  } catch (...) {
    ShowSystemError();
  }
}

void ListReaderWindow::Label7_Click() {
  if (Label7->Caption() != kPause) {
    Label7->SetCaption(kPause);
    ResumeAudio();
  } else {
    Label7->SetCaption(kResume);
    PauseAudio();
  }
}

void ListReaderWindow::Label2_Click() {
  // The translation window opens here once it is built.
}
