// The frame every reader window shares.
#include "reader_frame.h"

#include <QIcon>

#include "child.h"
#include "profile.h"
#include "qv/cursor.h"
#include "qv/files.h"

ReaderFrame::ReaderFrame(const FrameOptions& o) {
  setObjectName(o.window);
  setWindowTitle(QStringLiteral("Qiravo"));
  MakeFullScreen(qv::WinColor(o.backColor));
  setWindowIcon(QIcon(ResourcePixmap("FORM", kFormIcon)));
  QByteArray handBytes;
  ReadResource("FORM", kFormHand, handBytes);
  Hand = qv::CursorFromBytes(handBytes);

  Timer1 = new qv::Timer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(o.tickMs);
  connect(Timer1, &QTimer::timeout, this, [this]() { Timer1_Timer(); });

  Pic = new qv::PictureBox(this);
  Pic->setObjectName("Pic");
  qv::Place(Pic, 840, 360, 12000, 9000);
  Pic->SetAutoSize(true);
  Pic->SetPicture(ResourcePixmap("FORM", kFormPanel));
  Pic->setFocusPolicy(Qt::StrongFocus);
  startFocus_ = Pic;

  BackButton = new qv::CommandButton(QStringLiteral("返  回"), Pic);
  BackButton->setObjectName(o.backButton);
  qv::Place(BackButton, o.backAt.x(), o.backAt.y(), 1050, 375);
  if (o.backHand) BackButton->setCursor(Hand);
  connect(BackButton, &qv::CommandButton::Click, this, [this]() { Command5_Click(); });

  List3 = new qv::ListBox(Pic);
  List3->setObjectName("List3");
  qv::Place(List3, o.list3.x(), o.list3.y(), o.list3.width(), o.list3.height());
  List3->setCursor(Hand);
  List3->setVisible(o.list3Shown);
  connect(List3, &qv::ListBox::Click, this, [this]() { List3_Click(); });

  if (o.greeting) {
    const Greeting& g = *o.greeting;
    Photo = new qv::PictureBox(Pic);
    Photo->setObjectName(g.photo);
    qv::Place(Photo, g.photoAt.x(), g.photoAt.y(), 1500, 1200);
    Photo->SetBackColor(qv::WinColor(0x80000005u));
    Photo->SetPicture(ResourcePixmap("FORM", kFormPhoto));
    Photo->setFocusPolicy(Qt::StrongFocus);

    const QFont greetFont = qv::WinFont(QStringLiteral("楷体_GB2312"), 15.75, true);
    MakeLabel(g.welcome.name, g.welcome.caption, g.welcome.at, greetFont);
    NameLabel = MakeLabel(g.name.name, QString(), g.name.at, greetFont);
    NameLabel->SetForeColor(qv::WinColor(0x00FF0000u));
    NameLabel->setAlignment(Qt::AlignCenter);
    MakeLabel(g.tail.name, g.tail.caption, g.tail.at, greetFont);
  }

  Label1 = MakeLabel("Label1", kContinuousPlayOff, o.label1At, qv::WinFont(QStringLiteral("宋体"), 10.5, true));
  Label1->SetForeColor(qv::WinColor(kDarkBlue));

  SwitchImage = new qv::Image(Pic);
  SwitchImage->setObjectName(o.switchImage);
  qv::Place(SwitchImage, o.switchAt.x(), o.switchAt.y(), 480, 480);
  SwitchImage->SetPicture(ResourcePixmap("FORM", kFormSwitch));
  SwitchImage->setCursor(Hand);
  if (!o.switchTip.isEmpty()) SwitchImage->setToolTip(o.switchTip);
  connect(SwitchImage, &qv::Image::Click, this, [this]() { Image4_Click(); });
}

qv::Label* ReaderFrame::MakeLabel(const char* name, const QString& caption, QPoint at, const QFont& font) {
  auto* l = new qv::Label(Pic);
  l->setObjectName(name);
  l->setFont(font);
  qv::Move(l, at.x(), at.y());
  l->SetAutoSize(true);
  l->SetCaption(caption);
  return l;
}

qv::CommandButton* ReaderFrame::MakeButton(const char* name, const QString& caption, int left, bool hand) {
  auto* b = new qv::CommandButton(caption, Pic);
  b->setObjectName(name);
  qv::Place(b, left, 8400, 1050, 375);
  if (hand) b->setCursor(Hand);
  return b;
}

void ReaderFrame::Form_Load() {
  try {
    StopWaveSound();
    ApplySkinAndCentre(Skin1, Pic);
    LoadEntries();
    if (NameLabel) LoadGreeting();
    List3->SetListIndex(0);
  } catch (...) {
    ShowSystemError();
  }
}

void ReaderFrame::showEvent(QShowEvent* event) {
  qv::Form::showEvent(event);
  if (startFocus_) startFocus_->setFocus(Qt::OtherFocusReason);
}

void ReaderFrame::LoadGreeting() {
  try {
    const std::string name = InProgramFolder("config/name.ini");
    if (qv::FileExists(name)) {
      qv::TextInput in(name);
      NameLabel->SetCaption(in.ReadField());
    }
    const std::string photo = InProgramFolder("config/photo.ini");
    if (qv::FileExists(photo)) {
      qv::TextInput in(photo);
      Photo->SetPicture(qv::LoadPicture(in.ReadField().toStdString()));
    }
  } catch (...) {
    ShowSystemError();
  }
}

void ReaderFrame::Command5_Click() { Unload(); }

void ReaderFrame::Form_Unload() { Timer1->SetEnabled(false); }

void ReaderFrame::Timer1_Timer() {
  try {
    if (!EntryEnded()) return;
    const int last = List3->ListCount() - 1;
    List3->SetListIndex(List3->ListIndex() == last ? 0 : List3->ListIndex() + 1);
  } catch (...) {
    SwitchContinuousPlayOff();
    ShowSystemError();
  }
}

bool ReaderFrame::ContinuousPlayOn() const { return Label1->Caption() != kContinuousPlayOff; }

void ReaderFrame::SwitchContinuousPlayOff() {
  Timer1->SetEnabled(false);
  Label1->SetCaption(kContinuousPlayOff);
  Label1->SetForeColor(qv::WinColor(kDarkBlue));
}

void ReaderFrame::Image4_Click() {
  try {
    if (ContinuousPlayOn()) {
      SwitchContinuousPlayOff();
    } else {
      Timer1->SetEnabled(true);
      Label1->SetCaption(kContinuousPlayOn);
      Label1->SetForeColor(qv::WinColor(kRed));
    }
  } catch (...) {
    ShowSystemError();
  }
}
