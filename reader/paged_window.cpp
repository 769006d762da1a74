// The paged reader windows.
#include "paged_window.h"

#include "audio.h"
#include "child.h"
#include "qv/msgbox.h"

namespace {
bool WithList(const ClassicProfile& p) { return p.layout == ClassicProfile::Layout::PagedWithList; }

FrameOptions PagedFrame(const ClassicProfile& p) {
  FrameOptions o;
  o.window = QStringLiteral("J") + QString::fromLatin1(p.name);
  o.list3 = p.list3;
  o.backAt = QPoint(p.buttons.command5, 8400);
  o.switchAt = p.image4;
  o.label1At = p.label1;
  if (WithList(p)) {
    o.backColor = 0x00000000u;
    o.backHand = false;
    o.greeting = Greeting{{"Label3", QStringLiteral("欢迎"), p.welcome},
                          {"Label4", QString(), p.childName},
                          {"Label2", QStringLiteral("小朋友使用三字经"), p.tail},
                          "Picture1",
                          p.photo};
  } else {
    o.list3Shown = false;
  }
  return o;
}
}  // namespace

PagedReaderWindow::PagedReaderWindow(const ClassicProfile& profile)
    : ClassicReader(profile, PagedFrame(profile), QRect(360, 3000, 1215, 420),
                    WithList(profile) ? QRect(120, 3960, 1215, 420) : QRect(120, 6840, 1215, 420)) {
  const bool withList = WithList(profile);
  const bool pageHand = !withList;  // the page buttons beside a visible list keep the normal pointer
  const ButtonRow& row = profile.buttons;
  Pic->setFocusPolicy(Qt::NoFocus);

  if (!withList && profile.translation == ClassicProfile::Translation::Button) {
    Command6 = MakeButton("Command6", profile.translationCaption, row.command6, true);
    connect(Command6, &qv::CommandButton::Click, this, [this]() { Command6_Click(); });
  }
  Command1 = MakeButton("Command1", QStringLiteral("首  页"), row.command1, pageHand);
  Command2 = MakeButton("Command2", QStringLiteral("上一页"), row.command2, pageHand);
  Command3 = MakeButton("Command3", QStringLiteral("下一页"), row.command3, pageHand);
  Command4 = MakeButton("Command4", QStringLiteral("尾  页"), row.command4, pageHand);
  connect(Command1, &qv::CommandButton::Click, this, [this]() { Command1_Click(); });
  connect(Command2, &qv::CommandButton::Click, this, [this]() { Command2_Click(); });
  connect(Command3, &qv::CommandButton::Click, this, [this]() { Command3_Click(); });
  connect(Command4, &qv::CommandButton::Click, this, [this]() { Command4_Click(); });
  if (!withList) {
    Command8 = MakeButton("Command8", QStringLiteral("目  录"), row.command8, true);
    Command9 = MakeButton("Command9", QStringLiteral("隐藏目录"), row.command8, true);
    Command9->hide();
    connect(Command8, &qv::CommandButton::Click, this, [this]() { Command8_Click(); });
    connect(Command9, &qv::CommandButton::Click, this, [this]() { Command9_Click(); });
  }
  Command10 = MakeButton("Command10", QStringLiteral("暂  停"), row.command10, true);
  PlayButton = MakeButton(withList ? "Command6" : "Command7", QStringLiteral("播  放"), row.command10, true);
  PlayButton->hide();
  connect(Command10, &qv::CommandButton::Click, this, [this]() { Command10_Click(); });
  connect(PlayButton, &qv::CommandButton::Click, this, [this]() { Command7_Click(); });

  if (profile.pinyin) {
    Label2 = MakeLabel("Label2", QStringLiteral("拼音版"), QPoint(5640, 7920),
                       qv::WinFont(QStringLiteral("宋体"), 10.5, true));
    Label2->SetForeColor(qv::WinColor(kDarkBlue));
    Label2->setCursor(Hand);
    connect(Label2, &qv::Label::Click, this, [this]() { Label2_Click(); });
  }

  // Focus runs along the button row, then to the entry list.
  QList<QWidget*> order;
  for (QWidget* w : std::initializer_list<QWidget*>{Command6, Command1, Command2, Command3, Command4, Command8,
                                                    Command9, Command10, PlayButton, BackButton, List3}) {
    if (w) order << w;
  }
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  SetStartFocus(order.front());
}

void PagedReaderWindow::Warn(const QString& text) {
  qv::MsgBox(text, QStringLiteral("警告"), qv::MsgIcon::Exclamation);
}

void PagedReaderWindow::Command1_Click() {
  try {
    List3->SetListIndex(0);
  } catch (...) {
    ShowSystemError();
  }
}

void PagedReaderWindow::Command2_Click() {
  try {
    if (List3->ListIndex() != 0) List3->SetListIndex(List3->ListIndex() - 1);
    else Warn(QStringLiteral("已经是第一页"));
  } catch (...) {
    ShowSystemError();
  }
}

void PagedReaderWindow::Command3_Click() {
  try {
    if (List3->ListCount() == List3->ListIndex() + 1) Warn(QStringLiteral("已经是最后一页"));
    else List3->SetListIndex(List3->ListIndex() + 1);
  } catch (...) {
    ShowSystemError();
  }
}

void PagedReaderWindow::Command4_Click() {
  try {
    List3->SetListIndex(List3->ListCount() - 1);
  } catch (...) {
    ShowSystemError();
  }
}

void PagedReaderWindow::Command10_Click() {
  PauseAudio();
  Command10->hide();
  PlayButton->show();
}

void PagedReaderWindow::Command7_Click() {
  ResumeAudio();
  PlayButton->hide();
  Command10->show();
}

void PagedReaderWindow::Command8_Click() {
  List3->show();
  Command9->show();
  Command8->hide();
}

void PagedReaderWindow::Command9_Click() {
  List3->hide();
  Command8->show();
  Command9->hide();
}

void PagedReaderWindow::Command6_Click() { OpenTranslation(); }

void PagedReaderWindow::Label2_Click() { OpenPinyin(); }
