// Windows and controls on Qt Widgets.
#include "qv/forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QIcon>
#include <QRegularExpression>
#include <QTextLayout>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "qv/error.h"

namespace qv {

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / kTwipsPerPixel)); }
double PixelsToTwips(int pixels) { return static_cast<double>(pixels) * kTwipsPerPixel; }

void Place(QWidget* w, int leftTw, int topTw, int widthTw, int heightTw) {
  w->setGeometry(TwipsToPixels(leftTw), TwipsToPixels(topTw), TwipsToPixels(widthTw),
                 TwipsToPixels(heightTw));
}

void Move(QWidget* w, int leftTw, int topTw) { w->move(TwipsToPixels(leftTw), TwipsToPixels(topTw)); }

namespace {
QSize gScreenOverride;
std::function<void(Form*)>& ModalHook() {
  static std::function<void(Form*)> hook;
  return hook;
}
QPointer<QWidget> gCapture;
}  // namespace

namespace {
// The primary screen's place on the desktop.
QRect ScreenRect() {
  if (gScreenOverride.isValid() && !gScreenOverride.isEmpty()) return QRect(QPoint(0, 0), gScreenOverride);
  if (QScreen* s = QGuiApplication::primaryScreen()) return s->geometry();
  return {0, 0, 800, 600};
}
}  // namespace

QSize ScreenSize() { return ScreenRect().size(); }

void SetScreenSizeOverride(QSize pixels) { gScreenOverride = pixels; }

QPoint CentredPosition(QSize screenTw, QSize panelTw) {
  return {(screenTw.width() - panelTw.width()) / 2, (screenTw.height() - panelTw.height()) / 2};
}

QColor WinColor(std::uint32_t value) {
  if (value & 0x80000000u) {
    switch (value & 0xFFu) {
      case 0x05: return QColor(255, 255, 255);  // window
      case 0x08: return QColor(0, 0, 0);        // window text
      case 0x0F: return QColor(240, 240, 240);  // button face
      case 0x12: return QColor(0, 0, 0);        // button text
      default: return QColor(0, 0, 0);
    }
  }
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

QFont WinFont(const QString& name, double points, bool bold) {
  QString family;
  if (name == QStringLiteral("宋体")) family = QStringLiteral("Noto Serif CJK SC");
  else if (name == QStringLiteral("楷体_GB2312") || name == QStringLiteral("楷体"))
    family = QStringLiteral("AR PL UKai CN");
  else family = QStringLiteral("Noto Sans CJK SC");
  QFont f(family);
  f.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

// ---- Form ----

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose, false);
}

Form::~Form() = default;

void Form::SetModalHook(std::function<void(Form*)> hook) { ModalHook() = std::move(hook); }

void Form::MakeFullScreen(const QColor& background) {
  fullScreen_ = true;
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, background);
  setPalette(pal);
  setAutoFillBackground(true);
  setGeometry(ScreenRect());
}

void Form::MakeToolWindow(int clientWidthTw, int clientHeightTw) {
  toolWindow_ = true;
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(TwipsToPixels(clientWidthTw), TwipsToPixels(clientHeightTw));
}

void Form::ShowWindow() {
  if (toolWindow_) {
    const QRect screen = ScreenRect();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
  }
  if (fullScreen_) {
    // Covers the whole screen, the desktop's panels included.
    setGeometry(ScreenRect());
    if (gScreenOverride.isEmpty()) showFullScreen();
    else show();
  } else {
    show();
  }
  raise();
  activateWindow();
}

namespace {
// Loaded forms in the order they loaded.
std::vector<QPointer<Form>>& LoadedForms() {
  static std::vector<QPointer<Form>> forms;
  return forms;
}
}  // namespace

void Form::Load() {
  if (loaded_) return;
  loaded_ = true;
  auto& forms = LoadedForms();
  forms.erase(std::remove_if(forms.begin(), forms.end(), [](const QPointer<Form>& f) { return f.isNull(); }),
              forms.end());
  forms.emplace_back(this);
  Form_Load();
}

void UnloadAllForms() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(w);
    if (dialog && dialog->isVisible()) dialog->reject();
  }
  const std::vector<QPointer<Form>> forms = LoadedForms();
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (*it) (*it)->Unload();
}

void Form::Show() {
  Load();
  if (unloading_) return;
  ShowWindow();
}

void Form::ShowModal() {
  QPointer<Form> self(this);
  try {
    Load();
  } catch (...) {
    // A load that fails shows nothing: the form unloads and goes, and the
    // failure goes on to the caller.
    if (self) Unload();
    throw;
  }
  if (!self || unloading_) {
    if (self) deleteLater();
    return;
  }
  setWindowModality(Qt::ApplicationModal);
  ShowWindow();
  QEventLoop loop;
  modalLoop_ = &loop;
  if (ModalHook()) {
    QTimer::singleShot(0, this, [this]() {
      if (ModalHook() && !unloading_) ModalHook()(this);
    });
  }
  if (!unloading_) loop.exec(QEventLoop::DialogExec);
  modalLoop_ = nullptr;
  if (self) self->deleteLater();
}

void Form::Unload() {
  if (unloading_) return;
  unloading_ = true;
  if (gCapture && (gCapture == this || isAncestorOf(gCapture))) ReleaseCapture();
  if (loaded_) Form_Unload();
  hide();
  if (modalLoop_) modalLoop_->quit();
  else deleteLater();
}

void Form::closeEvent(QCloseEvent* event) {
  event->accept();
  Unload();
}

// ---- PictureBox ----

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetPicture(const QPixmap& picture) {
  picture_ = picture;
  if (autoSize_ && !picture_.isNull()) resize(picture_.deviceIndependentSize().toSize());
  update();
}

void PictureBox::SetAutoSize(bool on) {
  autoSize_ = on;
  if (on && !picture_.isNull()) resize(picture_.deviceIndependentSize().toSize());
}

void PictureBox::SetBackColor(const QColor& c) {
  back_ = c;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (back_.isValid()) p.fillRect(rect(), back_);
  if (!picture_.isNull()) p.drawPixmap(0, 0, picture_);
}

// ---- Label ----

Label::Label(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
  setTextFormat(Qt::PlainText);
}

void Label::SetCaption(const QString& text) {
  setText(text);
  if (autoSize_) adjustSize();
}

void Label::SetAutoSize(bool on) {
  autoSize_ = on;
  if (on) adjustSize();
}

void Label::SetForeColor(const QColor& c) {
  fore_ = c;
  QPalette pal = palette();
  pal.setColor(QPalette::WindowText, c);
  setPalette(pal);
}

namespace {
int EmPixels(const QFont& f) {
  return f.pixelSize() > 0 ? f.pixelSize() : QFontMetrics(f).height();
}
}  // namespace

QSize Label::sizeHint() const {
  QFontMetrics fm(font());
  const int em = EmPixels(font());
  return {fm.horizontalAdvance(text()) + 1, em + (em + 4) / 5};
}

void Label::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setFont(font());
  p.setPen(palette().color(QPalette::WindowText));
  QFontMetrics fm(font());
  const int em = EmPixels(font());
  if (wordWrap()) {
    // Each paragraph wraps within the width; lines about an em apart, as
    // the windows' fonts set them, the first where a single line's would be.
    const int pitch = em + std::max(1, em / 12);
    qreal baseline = (em * 22 + 12) / 25;
    for (const QString& para : text().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
      QTextLayout layout(para, font());
      layout.beginLayout();
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width());
        line.setPosition(QPointF(0, baseline - line.ascent()));
        baseline += pitch;
      }
      layout.endLayout();
      layout.draw(&p, QPointF(0, 0));
      if (layout.lineCount() == 0) baseline += pitch;
    }
    return;
  }
  const int textWidth = fm.horizontalAdvance(text());
  int x = 0;
  if (alignment() & Qt::AlignHCenter) x = (width() - textWidth) / 2;
  else if (alignment() & Qt::AlignRight) x = width() - textWidth;
  p.drawText(x, (em * 22 + 12) / 25, text());
}

void Label::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Click();
}

// ---- Image ----

Image::Image(QWidget* parent) : QLabel(parent) {
  setAttribute(Qt::WA_TranslucentBackground);
  setScaledContents(true);
}

void Image::SetPicture(const QPixmap& picture) { setPixmap(picture); }

void Image::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    emit Click();
}

// ---- CommandButton ----

CommandButton::CommandButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this]() { emit Click(); });
}

void CommandButton::focusInEvent(QFocusEvent* event) {
  QPushButton::focusInEvent(event);
  emit GotFocus();
}

void CommandButton::mouseMoveEvent(QMouseEvent* event) {
  QPushButton::mouseMoveEvent(event);
  QPointF p = event->position();
  emit MouseMove(static_cast<int>(event->buttons()), static_cast<int>(event->modifiers()),
                 static_cast<float>(p.x() * kTwipsPerPixel), static_cast<float>(p.y() * kTwipsPerPixel));
}

void CommandButton::mouseReleaseEvent(QMouseEvent* event) {
  // A push button gives up the capture when the mouse button is let go.
  if (gCapture == this) ReleaseCapture();
  QPushButton::mouseReleaseEvent(event);
}

void SetCapture(QWidget* w) {
  if (!w) return;
  if (gCapture == w) return;
  if (gCapture) gCapture->releaseMouse();
  gCapture = w;
  w->grabMouse();
}

void ReleaseCapture() {
  if (gCapture) gCapture->releaseMouse();
  gCapture = nullptr;
}

QWidget* CaptureWidget() { return gCapture; }

// ---- OptionButton ----

OptionButton::OptionButton(QWidget* parent) : QPushButton(parent) {
  setCheckable(true);
  setAutoExclusive(true);
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, [this]() { emit Click(); });
}

void OptionButton::SetPicture(const QPixmap& picture) {
  setIcon(QIcon(picture));
  setIconSize(picture.deviceIndependentSize().toSize());
}

// ---- ListBox ----

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row < 0) return;
    // A mouse press makes a row current before it selects it, and Click may
    // open a modal box: the list shows the chosen entry before Click runs.
    if (!selectionModel()->isSelected(currentIndex()))
      selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
    if (isVisible()) viewport()->repaint();
    emit Click();
  });
}

void ListBox::AddItem(const QString& text) { addItem(text); }

QString ListBox::List(int index) const {
  if (index < 0 || index >= count()) Raise(kErrInvalidCall, "列表索引 " + std::to_string(index));
  return item(index)->text();
}

void ListBox::SetListIndex(int index) {
  if (index < -1 || index >= count()) Raise(kErrInvalidPropertyValue, "列表索引 " + std::to_string(index));
  if (index == currentRow()) {
    if (index >= 0) emit Click();
    return;
  }
  setCurrentRow(index);
}

// ---- TextBox, Timer ----

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) { setFrame(false); }

Timer::Timer(QObject* parent) : QTimer(parent) {}

void Timer::SetEnabled(bool on) {
  if (on) start();
  else stop();
}

// ---- numbers ----

namespace {
long long ToInteger(const QString& text, long long lo, long long hi) {
  QString t = text.trimmed();
  bool ok = false;
  double v = t.toDouble(&ok);
  if (!ok || t.isEmpty() || !std::isfinite(v)) Raise(kErrTypeMismatch, t.toStdString());
  double r = std::nearbyint(v);  // round half to even
  if (r < static_cast<double>(lo) || r > static_cast<double>(hi)) Raise(kErrOverflow, t.toStdString());
  return static_cast<long long>(r);
}
}  // namespace

int ToInt16(const QString& text) { return static_cast<int>(ToInteger(text, -32768, 32767)); }
int ToInt32(const QString& text) {
  return static_cast<int>(ToInteger(text, -2147483648LL, 2147483647LL));
}

}  // namespace qv
