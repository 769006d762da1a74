// The settings window: a full-screen window in the look of the main menu
// where a parent picks the cursor and keeps the child's name and photo.
#include "setting.h"

#include <QFile>
#include <QIcon>

#include "child.h"
#include "cursors.h"
#include "qv/files.h"
#include "qv/msgbox.h"

namespace {
// Pictures stored with the window (the title and icons shared with the main menu).
constexpr int kPanelPicture = 7;
constexpr int kTitlePicture = 2;
constexpr int kIcon = 3;
constexpr int kIcon16 = 4;
constexpr int kIcon32 = 5;
constexpr int kHandCursor = 6;

const QString kSaved = QStringLiteral("成功保存！");
const QString kSaveTitle = QStringLiteral("保存对话框");

qv::CommandButton* Button(QWidget* parent, const char* name, const char* caption, int left, int top, int width,
                          int height) {
  auto* b = new qv::CommandButton(QString::fromUtf8(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  qv::Place(b, left, top, width, height);
  return b;
}

qv::Label* Caption(QWidget* parent, const char* name, const char* text, int left, int top, int width, int height) {
  auto* l = new qv::Label(parent);
  l->setObjectName(QString::fromLatin1(name));
  qv::Place(l, left, top, width, height);
  l->SetAutoSize(true);
  l->SetCaption(QString::fromUtf8(text));
  return l;
}

// The still picture of cursor "CUR" id: the frame of its first step.
QPixmap CursorStill(int id) {
  QByteArray bytes;
  if (!ReadResource("CUR", id, bytes)) return {};
  auto cursor = qv::ParseAniCursor(bytes);
  if (!cursor) return {};
  return QPixmap::fromImage(cursor->frames[static_cast<std::size_t>(cursor->steps.front().frame)].image);
}
}  // namespace

Setting::Setting() {
  setObjectName("Setting");
  setWindowTitle("Qiravo");
  MakeFullScreen(qv::WinColor(0x00000000u));
  QIcon icon;
  for (int id : {kIcon16, kIcon32, kIcon}) {
    QPixmap pm = ResourcePixmap("FORM", id);
    if (!pm.isNull()) icon.addPixmap(pm);
  }
  setWindowIcon(icon);
  QByteArray handBytes;
  ReadResource("FORM", kHandCursor, handBytes);
  const QCursor hand = qv::CursorFromBytes(handBytes);

  Pic = new qv::PictureBox(this);
  Pic->setObjectName("Pic");
  qv::Place(Pic, 240, 240, 12000, 9000);
  Pic->SetAutoSize(true);
  Pic->SetPicture(ResourcePixmap("FORM", kPanelPicture));

  Image1 = new qv::Image(Pic);
  Image1->setObjectName("Image1");
  Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
  qv::Place(Image1, 2400, 0, 7500, 1125);
  Image1->SetPicture(ResourcePixmap("FORM", kTitlePicture));

  // The cursor grid, its heading and its two buttons.
  // The two headings are buttons that do nothing; their captions fill them,
  // so they take a slightly smaller type than the action buttons.
  const QString heading = QStringLiteral("QPushButton { font-size: 9pt; padding: 0px; }");
  Button(Pic, "Command2", "自定义鼠标图标", 1800, 1560, 1455, 300)->setStyleSheet(heading);
  Caption(Pic, "Label1", "用鼠标点击下面的图标", 1800, 2160, 1800, 180);
  for (int n = 1; n <= 25; ++n) {
    auto* option = new qv::OptionButton(Pic);
    option->setObjectName(QString("Option%1").arg(n));
    qv::Place(option, 1800 + 600 * ((n - 1) % 5), 2400 + 720 * ((n - 1) / 5), 480, 600);
    option->SetPicture(CursorStill(100 + n));
    connect(option, &qv::OptionButton::Click, this, [this, n]() { Option_Click(n); });
    Option[static_cast<std::size_t>(n - 1)] = option;
  }
  auto* save = Button(Pic, "Command6", "保  存", 1920, 6120, 1050, 375);
  auto* byDefault = Button(Pic, "Command8", "默  认", 3360, 6120, 1050, 375);

  // The child's name and photo.
  Button(Pic, "Command10", "自定义宝贝名字、大头贴", 6360, 1560, 2175, 300)->setStyleSheet(heading);
  Caption(Pic, "Label3", "在下面填上宝贝的名字", 6360, 2160, 1800, 180);
  Text1 = new qv::TextBox(Pic);
  Text1->setObjectName("Text1");
  Text1->setFrame(true);
  Text1->setMaxLength(10);
  qv::Place(Text1, 6360, 2400, 2535, 375);
  auto* saveName = Button(Pic, "Command9", "保  存", 9000, 2400, 1050, 375);
  Caption(Pic, "Label4", "选择宝贝大头贴", 6360, 3240, 1260, 180);
  Text2 = new qv::TextBox(Pic);
  Text2->setObjectName("Text2");
  Text2->setFrame(true);
  qv::Place(Text2, 6360, 3480, 3615, 375);
  auto* open = Button(Pic, "Command11", "打  开", 7680, 4080, 1050, 375);
  auto* savePhoto = Button(Pic, "Command15", "保  存", 9000, 4080, 1050, 375);

  auto* note = new qv::Label(Pic);
  note->setObjectName("Label5");
  qv::Place(note, 6360, 5160, 3720, 915);
  note->setFont(qv::WinFont(QStringLiteral("宋体"), 10.5, true));
  note->SetForeColor(qv::WinColor(0x00FF0000u));
  note->setWordWrap(true);
  note->SetCaption(QStringLiteral("备注: \r\n     宝贝名字4个汉字为最佳,最长不超过10个字符。"
                                  "大头贴的文件必须为jpg格式,100(宽)×80(高)为最佳。"));

  auto* back = Button(Pic, "Command1", "返回主界面", 10440, 6720, 1050, 375);

  for (qv::CommandButton* b : {save, byDefault, saveName, open, savePhoto, back}) b->setCursor(hand);
  connect(save, &qv::CommandButton::Click, this, [this]() { Command6_Click(); });
  connect(byDefault, &qv::CommandButton::Click, this, [this]() { Command8_Click(); });
  connect(saveName, &qv::CommandButton::Click, this, [this]() { Command9_Click(); });
  connect(open, &qv::CommandButton::Click, this, [this]() { Command11_Click(); });
  connect(savePhoto, &qv::CommandButton::Click, this, [this]() { Command15_Click(); });
  connect(back, &qv::CommandButton::Click, this, [this]() { Command1_Click(); });
}

void Setting::Form_Load() {
  try {
    const QSize screen = qv::ScreenSize();
    const QPoint pos = qv::CentredPosition(
        QSize(screen.width() * qv::kTwipsPerPixel, screen.height() * qv::kTwipsPerPixel), QSize(12000, 9000));
    qv::Move(Pic, pos.x(), pos.y());
    Skin1.LoadSkinFile(QString::fromStdString(InProgramFolder("skin.skn")));
    Skin1.ApplySkin(Pic);
  } catch (...) {
    ShowSystemError();
    return;
  }
  ReadNameAndPhoto();
}

void Setting::ReadNameAndPhoto() {
  try {
    const std::string name = InProgramFolder("config/name.ini");
    if (qv::FileExists(name)) {
      qv::TextInput in(name);
      Text1->setText(in.ReadField());
    }
    const std::string photo = InProgramFolder("config/photo.ini");
    if (qv::FileExists(photo)) {
      qv::TextInput in(photo);
      Text2->setText(in.ReadField());
    }
  } catch (...) {
    ShowSystemError();
  }
}

void Setting::Option_Click(int n) { CursorId = static_cast<std::int16_t>(100 + n); }

void Setting::Command6_Click() {
  try {
    WriteCursorIdFile();
    DeleteCursorFile();
    WriteCursorFile();
    InstallCursorFile();
    qv::MsgBox(kSaved, kSaveTitle, qv::MsgIcon::Information);
  } catch (...) {
    ShowSystemError();
  }
}

void Setting::Command8_Click() {
  try {
    DeleteCursorFile();
    qv::TextOutput ico(InProgramFolder("config/ico.ini"));
    CursorId = kDefaultCursorId;
    ico.WriteLine(QString::number(CursorId));
    ico.Close();
    WriteCursorFile();
    InstallCursorFile();
    qv::MsgBox(kSaved, kSaveTitle, qv::MsgIcon::Information);
  } catch (...) {
    // The default button ends silently.
  }
}

void Setting::SaveLine(const char* file, const QString& text) {
  try {
    qv::TextOutput out(InProgramFolder(file));
    out.WriteLine(text);
    out.Close();
    qv::MsgBox(kSaved, kSaveTitle, qv::MsgIcon::Information);
  } catch (...) {
    ShowSystemError();
  }
}

void Setting::Command9_Click() { SaveLine("config/name.ini", Text1->text()); }

void Setting::Command15_Click() {
  if (Text2->text().isEmpty()) return;
  SaveLine("config/photo.ini", Text2->text());
}

void Setting::Command11_Click() {
  try {
    CD1.InitDir = QFile::decodeName(QByteArray::fromStdString(ProgramFolder()));
    CD1.Filter = QStringLiteral("图片文件(*.jpg)|*.jpg|");
    CD1.Flags = qv::cdlOFNHideReadOnly;
    CD1.ShowOpen();
    Text2->setText(CD1.FileName);
  } catch (...) {
    ShowSystemError();
  }
}

void Setting::Command1_Click() { Unload(); }
