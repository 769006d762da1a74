// The main menu: eleven buttons under their animated pictures on a
// centred panel; each button follows the pointer and opens its window.
#include "jmenu.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include "child.h"
#include "cursors.h"
#include "qv/files.h"
#include "qv/media.h"
#include "setting.h"

namespace {
// Pictures stored with the window.
constexpr int kMenuPicture = 1;
constexpr int kTitlePicture = 2;
constexpr int kIcon = 3;
constexpr int kIcon16 = 4;
constexpr int kIcon32 = 5;
constexpr int kAniGifBase = 100;  // "FORM" 100 + N: picture of CommandN
}  // namespace

Jmenu::Jmenu()
    : buttons_{{
          {3, "学唐诗", 960, 3075, 600, 1080, 1920, 1920, 114, "poem1.poem", "ShowpoemForm"},
          {4, "三字经", 3840, 3075, 3480, 1200, 1920, 1680, 112, "three1.three", "ShowthreeForm"},
          {2, "大学", 6840, 3075, 6480, 1080, 1920, 1920, 107, "greatlearn1.greatlearn", "ShowgreatlearnForm"},
          {1, "中庸", 9720, 3075, 9480, 1200, 1680, 1665, 115, "meanpath1.meanpath", "ShowmeanpathForm"},
          {5, "孝经", 960, 5715, 600, 3720, 1950, 1950, 113, "filialcanon1.filialcanon", "ShowfilialcanonForm"},
          {6, "弟子规", 3840, 5715, 3360, 3600, 1950, 1950, 108, "pupilcode1.pupilcode", "ShowpupilcodeForm"},
          {7, "千字文", 6960, 5715, 6480, 3600, 1950, 1950, 111, "thousandchars1.thousandchars",
           "ShowthousandcharsForm"},
          {8, "笠翁对韵", 9720, 5715, 9360, 3720, 1860, 1800, 110, "rhymepairs1.rhymepairs",
           "ShowrhymepairsForm"},
          {11, "百家姓", 960, 8355, 600, 6240, 1905, 1920, 116, "surnames1.surnames", "ShowsurnamesForm"},
          {12, "设置软件", 3840, 8355, 3480, 6240, 1920, 1920, 117, nullptr, nullptr},
          {10, "退    出", 9720, 8355, 9360, 6360, 1815, 1815, 109, nullptr, nullptr},
      }} {
  setObjectName("Jmenu");
  setWindowTitle("Qiravo");
  MakeFullScreen(qv::WinColor(0x80000008u));
  QIcon icon;
  for (int id : {kIcon16, kIcon32, kIcon}) {
    QPixmap pm = ResourcePixmap("FORM", id);
    if (!pm.isNull()) icon.addPixmap(pm);
  }
  setWindowIcon(icon);

  // The focus sink: first in the tab order, behind the panel.
  Text1 = new qv::TextBox(this);
  Text1->setObjectName("Text1");
  qv::Place(Text1, 7320, 4560, 615, 270);

  Pic = new qv::PictureBox(this);
  Pic->setObjectName("Pic");
  Pic->SetBackColor(qv::WinColor(0x80000005u));
  qv::Place(Pic, 120, 240, 12000, 9000);
  Pic->SetAutoSize(true);
  Pic->SetPicture(ResourcePixmap("FORM", kMenuPicture));
  Pic->raise();
  Pic->installEventFilter(this);

  Image1 = new qv::Image(Pic);
  Image1->setObjectName("Image1");
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  qv::Place(Image1, 2400, 0, 7500, 1125);
  Image1->SetPicture(ResourcePixmap("FORM", kTitlePicture));

  Timer1 = new qv::Timer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  connect(Timer1, &QTimer::timeout, this, [this]() { Timer1_Timer(); });

  QWidget* previous = Text1;
  for (MenuButton& b : buttons_) {
    b.picture = new qv::AniGif(Pic);
    b.picture->setObjectName(QString("AniGIF%1").arg(b.number));
    qv::Place(b.picture, b.picLeft, b.picTop, b.picWidth, b.picHeight);
    QByteArray gif;
    if (ReadResource("FORM", kAniGifBase + b.number, gif)) b.picture->LoadFromData(gif);

    b.button = new qv::CommandButton(QString::fromUtf8(b.caption), Pic);
    b.button->setObjectName(QString("Command%1").arg(b.number));
    qv::Place(b.button, b.left, b.top, 1050, 375);
    MenuButton* mb = &b;
    connect(b.button, &qv::CommandButton::GotFocus, this, [this, mb]() { Command_GotFocus(*mb); });
    connect(b.button, &qv::CommandButton::MouseMove, this,
            [this, mb](int, int, float x, float y) { Command_MouseMove(*mb, x, y); });
    if (b.progId) {
      connect(b.button, &qv::CommandButton::Click, this, [this, mb]() { ReaderClick(*mb); });
    } else if (b.number == 10) {
      connect(b.button, &qv::CommandButton::Click, this, [this]() { Command10_Click(); });
    } else if (b.number == 12) {
      connect(b.button, &qv::CommandButton::Click, this, [this]() { Command12_Click(); });
    }
  }
  // Tab order: Text1, then the panel's buttons in table order.
  for (MenuButton& b : buttons_) {
    setTabOrder(previous, b.button);
    previous = b.button;
  }
}

void Jmenu::Form_Load() {
  try {
    const std::string skin = InProgramFolder("skin.skn");
    if (!qv::FileExists(skin)) SaveResourceToFile(101, "SKIN", skin);
    ApplySkinAndCentre(Skin1, Pic);
    ReadCursorId();
    WriteCursorFile();
  } catch (...) {
    ShowSystemError();
  }
  Timer1->SetEnabled(true);
}

void Jmenu::showEvent(QShowEvent* event) {
  qv::Form::showEvent(event);
  Text1->setFocus(Qt::OtherFocusReason);
}

bool Jmenu::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Pic && event->type() == QEvent::Paint && !panelPainted_) {
    panelPainted_ = true;
    // Once the menu is on the screen, the sound libraries load beside it,
    // so that the first focus sound does not wait for them.
    QTimer::singleShot(0, this, [] { qv::media::Preload(); });
  }
  return qv::Form::eventFilter(watched, event);
}

void Jmenu::Timer1_Timer() {
  // Once per run: the cursor in use is kept, then the chosen one installed.
  Timer1->SetEnabled(false);
  try {
    SavedCursor = qv::CopyIcon(qv::GetCursor());
    InstallCursorFile();
  } catch (...) {
  }
}

void Jmenu::Command_GotFocus(MenuButton& b) {
  b.picture->Play();
  PlayResourceSound(b.soundId, "CUSTOM");
}

void Jmenu::Command_MouseMove(MenuButton& b, float x, float y) {
  const int width = static_cast<int>(qv::PixelsToTwips(b.button->width()));
  const int height = static_cast<int>(qv::PixelsToTwips(b.button->height()));
  if (x >= 0 && x <= width && y >= 0 && y <= height) {
    b.button->setFocus(Qt::MouseFocusReason);
    qv::SetCapture(b.button);
  } else {
    b.picture->Stop();
    b.picture->SetFrame(0);
    Text1->setFocus(Qt::MouseFocusReason);
    qv::ReleaseCapture();
  }
}

void Jmenu::ReaderClick(MenuButton& b) {
  try {
    b.picture->Stop();
    b.picture->SetFrame(0);
    ReaderObject = qv::com::CreateObject(QString::fromLatin1(b.progId));
    qv::com::CallByName(ReaderObject, b.method);
    ReaderObject.Release();
  } catch (...) {
    ShowSystemError();
    ReaderObject.Release();
  }
}

void Jmenu::Command10_Click() { Unload(); }

void Jmenu::Command12_Click() {
  try {
    for (MenuButton& b : buttons_) {
      if (b.number != 12) continue;
      b.picture->Stop();
      b.picture->SetFrame(0);
    }
    auto* setting = new Setting();
    setting->ShowModal();
  } catch (...) {
    ShowSystemError();
  }
}

void Jmenu::Form_Unload() {
  StopWaveSound();
  qv::SetSystemCursor(SavedCursor, qv::OCR_NORMAL);
  Timer1->SetEnabled(false);
}
