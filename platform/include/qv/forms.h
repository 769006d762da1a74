#pragma once
// Windows and controls: thin Qt widgets that keep the behaviour the
// windows rely on (twips, full-screen borderless windows with a centred
// panel, modal show, lists whose selection from code raises Click at once,
// auto-sizing transparent labels, pointer capture).
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "qv/export.h"

class QEventLoop;

namespace qv {

constexpr int kTwipsPerPixel = 15;
QV_EXPORT int TwipsToPixels(double twips);
QV_EXPORT double PixelsToTwips(int pixels);

// Places a widget by twips within its parent.
QV_EXPORT void Place(QWidget* w, int leftTw, int topTw, int widthTw, int heightTw);
QV_EXPORT void Move(QWidget* w, int leftTw, int topTw);

// The screen in pixels; tests may set another size.
QV_EXPORT QSize ScreenSize();
QV_EXPORT void SetScreenSizeOverride(QSize pixels);  // empty size: real screen

// Left and top, in twips, that centre a panel of `panelTw` on `screenTw`.
QV_EXPORT QPoint CentredPosition(QSize screenTw, QSize panelTw);

// A colour as the windows write it: &H00BBGGRR&, or a system colour
// (&H80000005& window, &H80000008& window text).
QV_EXPORT QColor WinColor(std::uint32_t value);

// A font named as the windows name it, mapped to the installed faces.
QV_EXPORT QFont WinFont(const QString& name, double points, bool bold);

// A window. Load runs before it first shows; Unload runs however it closes.
class QV_EXPORT Form : public QWidget {
  Q_OBJECT
 public:
  explicit Form(QWidget* parent = nullptr);
  ~Form() override;

  // Loads when needed and shows without waiting.
  void Show();
  // Loads when needed, shows modally over every other window and returns
  // once the form has unloaded. The form deletes itself afterwards.
  void ShowModal();
  // Runs Form_Unload, hides the window, ends a modal show and discards
  // the form.
  void Unload();
  bool IsLoaded() const { return loaded_; }

  // Tests: called for every modal form once it shows.
  static void SetModalHook(std::function<void(Form*)> hook);

 protected:
  virtual void Form_Load() {}
  virtual void Form_Unload() {}
  // Borderless, covering the whole screen, with this background colour.
  void MakeFullScreen(const QColor& background);
  // A fixed tool window: a small title bar with its close box only, not
  // resizable, not in the taskbar; its client area is the given size and
  // it is centred on the screen when it shows.
  void MakeToolWindow(int clientWidthTw, int clientHeightTw);
  void closeEvent(QCloseEvent* event) override;

 private:
  void Load();
  void ShowWindow();
  bool loaded_ = false;
  bool unloading_ = false;
  bool fullScreen_ = false;
  bool toolWindow_ = false;
  QEventLoop* modalLoop_ = nullptr;
};

// Unloads every loaded form, the last loaded (the topmost modal one) first
// and the main window last, after closing any message box or file dialog
// that is open, so that each window's unload runs as on a normal close.
QV_EXPORT void UnloadAllForms();

// A picture box or panel: paints its picture at its top left corner.
class QV_EXPORT PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);  // a null pixmap clears it
  const QPixmap& Picture() const { return picture_; }
  bool HasPicture() const { return !picture_.isNull(); }
  void SetAutoSize(bool on);
  void SetBackColor(const QColor& c);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPixmap picture_;
  QColor back_;
  bool autoSize_ = false;
};

// A label: transparent, optionally sized to its caption, clickable.
class QV_EXPORT Label : public QLabel {
  Q_OBJECT
 public:
  explicit Label(QWidget* parent = nullptr);
  void SetCaption(const QString& text);
  QString Caption() const { return text(); }
  void SetAutoSize(bool on);
  void SetForeColor(const QColor& c);
  QColor ForeColor() const { return fore_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Lines are as tall as the font's em, as the windows' labels are, so a
  // label near the panel's edge is not cut off. With word wrap on, the text
  // breaks at its line breaks and wraps within the label's width.
  void paintEvent(QPaintEvent* event) override;

 private:
  bool autoSize_ = false;
  QColor fore_;
};

// An image control: shows a picture, clickable.
class QV_EXPORT Image : public QLabel {
  Q_OBJECT
 public:
  explicit Image(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);

 signals:
  void Click();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A command button. GotFocus follows every focus gain; MouseMove reports
// pointer moves in twips relative to the button (also outside it while the
// button holds the capture).
class QV_EXPORT CommandButton : public QPushButton {
  Q_OBJECT
 public:
  explicit CommandButton(const QString& caption, QWidget* parent = nullptr);

 signals:
  void GotFocus();
  void MouseMove(int button, int shift, float xTw, float yTw);
  void Click();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// An option button in graphical style: a button showing a picture that
// stays pressed once clicked, until another option button of the same
// parent is clicked. None is pressed at first.
class QV_EXPORT OptionButton : public QPushButton {
  Q_OBJECT
 public:
  explicit OptionButton(QWidget* parent = nullptr);
  void SetPicture(const QPixmap& picture);
  bool Value() const { return isChecked(); }

 signals:
  void Click();
};

// Pointer capture: every pointer move goes to `w` until released.
QV_EXPORT void SetCapture(QWidget* w);
QV_EXPORT void ReleaseCapture();
QV_EXPORT QWidget* CaptureWidget();

// A list box. Setting the selection from code raises Click before the
// setter returns, as a click or an arrow key does.
class QV_EXPORT ListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit ListBox(QWidget* parent = nullptr);
  void AddItem(const QString& text);
  int ListCount() const { return count(); }
  QString List(int index) const;   // throws Failure for an index out of range
  int ListIndex() const { return currentRow(); }
  void SetListIndex(int index);    // throws Failure for an index out of range

 signals:
  void Click();
};

// A text box without border.
class QV_EXPORT TextBox : public QLineEdit {
  Q_OBJECT
 public:
  explicit TextBox(QWidget* parent = nullptr);
};

// A timer that is either enabled (ticking at its interval) or not.
class QV_EXPORT Timer : public QTimer {
  Q_OBJECT
 public:
  explicit Timer(QObject* parent = nullptr);
  void SetEnabled(bool on);
  bool Enabled() const { return isActive(); }
};

// Converts a text to a 16- or 32-bit integer as the windows do; throws
// Failure (type mismatch, overflow).
QV_EXPORT int ToInt16(const QString& text);
QV_EXPORT int ToInt32(const QString& text);

}  // namespace qv
