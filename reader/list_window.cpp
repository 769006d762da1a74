// The list-layout reader window.
#include "list_window.h"

#include "audio.h"

namespace {
const QString kPause = QStringLiteral("暂停播放");
const QString kResume = QStringLiteral("恢复播放");

FrameOptions ListFrame(const ClassicProfile& p) {
  FrameOptions o;
  o.window = QStringLiteral("J") + QString::fromLatin1(p.name);
  o.list3 = p.list3;
  o.backAt = QPoint(10800, 8400);
  o.switchAt = p.image4;
  o.label1At = p.label1;
  o.greeting = Greeting{{"Label4", QStringLiteral("欢迎"), p.welcome},
                        {"Label3", QString(), p.childName},
                        {"Label5", QStringLiteral("小朋友"), p.tail},
                        "Picture1",
                        p.photo};
  return o;
}
}  // namespace

ListReaderWindow::ListReaderWindow(const ClassicProfile& profile)
    : ClassicReader(profile, ListFrame(profile), QRect(120, 6720, 855, 420), QRect(120, 7200, 855, 420)) {
  Pic1->setFocusPolicy(Qt::StrongFocus);
  const QFont labelFont = qv::WinFont(QStringLiteral("宋体"), 10.5, true);
  if (profile.translation == ClassicProfile::Translation::Label) {
    Label2 = MakeLabel("Label2", QStringLiteral("译文详解"), QPoint(3960, 8280), labelFont);
    Label2->SetForeColor(qv::WinColor(kDarkBlue));
    Label2->setCursor(Hand);
    connect(Label2, &qv::Label::Click, this, [this]() { Label2_Click(); });
  }
  Label7 = MakeLabel("Label7", kPause, profile.pause, labelFont);
  Label7->SetForeColor(qv::WinColor(kDarkBlue));
  Label7->setCursor(Hand);
  Label7->setToolTip(QStringLiteral("播放控制"));
  connect(Label7, &qv::Label::Click, this, [this]() { Label7_Click(); });

  setTabOrder(Pic, BackButton);
  setTabOrder(BackButton, List3);
  setTabOrder(List3, Pic1);
  setTabOrder(Pic1, Photo);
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

void ListReaderWindow::Label2_Click() { OpenTranslation(); }
