// The verse reader window.
#include "jpoem.h"

#include "child.h"
#include "qv/error.h"
#include "qv/files.h"
#include "qv/flash.h"

namespace {

constexpr int kTitlesPerPackage = 20;
constexpr int kPackages = 5;
constexpr int kFirstMovieId = 101;

FrameOptions PoemFrame() {
  FrameOptions o;
  o.window = QStringLiteral("Jpoem");
  o.backColor = 0x00000000u;
  o.list3 = QRect(10320, 1920, 1500, 6180);
  o.backButton = "Command1";
  o.backAt = QPoint(10800, 8400);
  o.switchImage = "Image7";
  o.switchAt = QPoint(120, 8400);
  o.switchTip = QString();
  o.label1At = QPoint(720, 8640);
  o.tickMs = 100;
  o.greeting = Greeting{{"Label4", QStringLiteral("欢迎"), QPoint(240, 120)},
                        {"Label3", QString(), QPoint(1680, 120)},
                        {"Label5", QStringLiteral("小朋友"), QPoint(2520, 120)},
                        "Picture2",
                        QPoint(10320, 600)};
  return o;
}

// The line without its leading and trailing blanks (U+0020 only).
QByteArray TrimBlanks(const QByteArray& line) {
  qsizetype from = 0, to = line.size();
  while (from < to && line[from] == ' ') ++from;
  while (to > from && line[to - 1] == ' ') --to;
  return line.mid(from, to - from);
}

}  // namespace

Jpoem::Jpoem() : ReaderFrame(PoemFrame()) {
  Picture1 = new qv::PictureBox(Pic);
  Picture1->setObjectName("Picture1");
  qv::Place(Picture1, 240, 600, 9750, 7500);
  Picture1->SetAutoSize(true);
  Picture1->SetBackColor(qv::WinColor(0x80000005u));
  Picture1->setEnabled(false);
  Picture1->lower();

  swf = new qv::FlashPlayer(Picture1);
  swf->setObjectName("swf");
  qv::Place(swf, 0, 0, 9750, 7500);
  swf->SetLoop(false);

  // The switch and the back button by this window's own names.
  disconnect(SwitchImage, &qv::Image::Click, this, nullptr);
  connect(SwitchImage, &qv::Image::Click, this, [this]() { Image7_Click(); });
  disconnect(BackButton, &qv::CommandButton::Click, this, nullptr);
  connect(BackButton, &qv::CommandButton::Click, this, [this]() { Command1_Click(); });

  setTabOrder(Pic, Photo);
  setTabOrder(Photo, List3);
  setTabOrder(List3, BackButton);
}

void Jpoem::LoadPoemTitles() {
  // The list passes through temp.ini, which is gone again on every path.
  // A file left by an earlier run would keep its tail after a shorter
  // list, or stand in for a missing one, so it goes first.
  const std::string temp = InProgramFolder("temp.ini");
  try {
    qv::KillQuiet(temp);
    SaveResourceToFile(101, "CONFIG", temp);
    const QByteArray text = qv::ReadFileBytes(temp);
    // Lines end at CR LF (a lone CR or LF too); the last at the end of the file.
    qsizetype at = 0;
    while (at < text.size()) {
      qsizetype end = at;
      while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
      List3->AddItem(qv::FromCodePage936(TrimBlanks(text.mid(at, end - at))));
      if (end < text.size() && text[end] == '\r') ++end;
      if (end < text.size() && text[end] == '\n') ++end;
      at = end;
    }
    qv::Kill(temp);
  } catch (...) {
    ShowSystemError();
    qv::KillQuiet(temp);
  }
}

void Jpoem::List3_Click() {
  try {
    const int p = List3->ListIndex();
    const std::string movie = InProgramFolder("temp.swf");
    swf->SetMovie(QString::fromStdString(ProgramFolder()));
    // A movie left by an earlier run must neither play under this title
    // nor lend its tail to the one the package writes over it.
    qv::KillQuiet(movie);
    if (p < kTitlesPerPackage * kPackages) {
      const int n = p < 20 ? 1 : p < 40 ? 2 : p < 60 ? 3 : p < 80 ? 4 : 5;
      PackageObject = qv::com::CreateObject(QStringLiteral("versepack%1.versepack0%1").arg(n));
      const auto MusicID =
          static_cast<qint16>(List3->ListIndex() - kTitlesPerPackage * (n - 1) + kFirstMovieId);
      const QByteArray method = "SaveVerse" + QByteArray::number(n);
      qv::com::CallByName(PackageObject, method.constData(), {QVariant::fromValue<qint16>(MusicID)});
      PackageObject.Release();
    }
    swf->SetMovie(QString::fromStdString(movie));
    swf->SetLoop(false);
    List3->setToolTip(List3->List(List3->ListIndex()));
    if (qv::FileExists(movie)) qv::Kill(movie);
  } catch (...) {
    // No tick may run while the box is open, and none after it.
    if (ContinuousPlayOn()) SwitchContinuousPlayOff();
    ShowSystemError();
  }
}

bool Jpoem::EntryEnded() {
  const bool playing = swf->Playing();
  const int frame = swf->CurrentFrame();
  const int total = swf->TotalFrames();
  return !playing || frame == total;
}
