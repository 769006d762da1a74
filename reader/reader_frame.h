#pragma once
// The frame that every reader window shares, the verse reader's included:
// a borderless full-screen form whose 800 x 600 panel `Pic` is centred at
// load, the entry list `List3` whose selection is the current entry, the
// back button, the continuous-play switch with its state label `Label1`
// and its timer `Timer1`, and optionally the greeting with the child's
// name and photo.
//
// A window stands on the frame by
//   - passing FrameOptions that name and place the shared controls (the
//     switch is Image4 on the classics and Image7 on the verse reader, the
//     back button Command5 or Command1, the photo box Picture1 or Picture2),
//   - adding its own controls to `Pic` in its constructor,
//   - implementing LoadEntries (fill List3), List3_Click (show the
//     selected entry) and EntryEnded (has the current entry finished?).
//
// What the frame does:
//   Form_Load      StopWaveSound; ApplySkinAndCentre; LoadEntries;
//                  LoadGreeting (when there is a greeting); select entry 0,
//                  which runs List3_Click at once. One error trap: the
//                  first failure shows the error box and skips the rest.
//   Timer1_Timer   while continuous play is on, every FrameOptions::tickMs:
//                  when EntryEnded(), select the next entry (the first after
//                  the last). A failure outside the selection's own handler
//                  switches continuous play off, then shows the error box.
//   Image4_Click   the switch: "连续播放关闭着" (dark blue, timer off) and
//                  "连续播放开启中" (red, timer on) by turns.
//   Command5_Click the back button: unloads the window.
//   Form_Unload    stops the timer. Windows that hold more (the recited
//                  audio) extend it and call this one.
// List3_Click runs, to its end, whenever List3's selection changes: a
// click, an arrow key, or code setting ListIndex (qv::ListBox raises Click
// before the setter returns).
#include <QCursor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "qv/forms.h"
#include "qv/skin.h"

// One label of the greeting.
struct GreetingLabel {
  const char* name = "";  // control name
  QString caption{};      // empty for the child's name
  QPoint at{};            // twips within the panel
};

// The greeting: "欢迎", the child's name (blue, from config/name.ini), a
// closing text, and the photo box (from config/photo.ini, a default
// portrait until then).
struct Greeting {
  GreetingLabel welcome{};
  GreetingLabel name{};
  GreetingLabel tail{};
  const char* photo = "Picture1";
  QPoint photoAt{};
};

struct FrameOptions {
  QString window{};                       // object name, "J" + deliverable
  std::uint32_t backColor = 0x80000008u;  // form background, &H..& form
  QRect list3{};                          // twips within the panel
  bool list3Shown = true;                 // false: a hidden directory
  const char* backButton = "Command5";
  QPoint backAt{};
  bool backHand = true;                   // hand cursor over the back button
  const char* switchImage = "Image4";
  QPoint switchAt{};
  QString switchTip = QStringLiteral("连续播放开关");  // empty: no tooltip
  QPoint label1At{};
  int tickMs = 1000;                      // Timer1's interval
  std::optional<Greeting> greeting{};
};

class ReaderFrame : public qv::Form {
  Q_OBJECT
 public:
  explicit ReaderFrame(const FrameOptions& options);

 protected:
  void Form_Load() override;
  void Form_Unload() override;
  void showEvent(QShowEvent* event) override;

  // Fills List3 (and whatever lists run beside it). Reports its own
  // failures; a failure that escapes goes to Form_Load's trap.
  virtual void LoadEntries() = 0;
  // Shows the selected entry; traps and reports its own failures.
  virtual void List3_Click() = 0;
  // Whether the current entry has finished, asked at every tick.
  virtual bool EntryEnded() = 0;

  // The child's name into the name label and the photo into the photo box;
  // reports its own failures.
  void LoadGreeting();
  void Timer1_Timer();
  // The switch (the switch image's Click, whatever its name).
  void Image4_Click();
  // Continuous play off: timer disabled, Label1 "连续播放关闭着" in dark blue.
  void SwitchContinuousPlayOff();
  bool ContinuousPlayOn() const;
  // The back button (its Click, whatever its name).
  void Command5_Click();

  // The widget that takes the focus when the window shows (default Pic).
  void SetStartFocus(QWidget* w) { startFocus_ = w; }

  // A transparent label on the panel, sized to its caption.
  qv::Label* MakeLabel(const char* name, const QString& caption, QPoint at, const QFont& font);
  // A command button on the panel at (left, 8400), 1050 x 375.
  qv::CommandButton* MakeButton(const char* name, const QString& caption, int left, bool hand);

  QCursor Hand;  // the hand cursor stored with the window
  qv::SkinControl Skin1;
  qv::Timer* Timer1 = nullptr;
  qv::PictureBox* Pic = nullptr;
  qv::ListBox* List3 = nullptr;
  qv::CommandButton* BackButton = nullptr;
  qv::Image* SwitchImage = nullptr;
  qv::Label* Label1 = nullptr;
  qv::Label* NameLabel = nullptr;   // greeting only
  qv::PictureBox* Photo = nullptr;  // greeting only

 private:
  QWidget* startFocus_ = nullptr;
};

// Captions and colours of the continuous-play state label.
inline const QString kContinuousPlayOff = QStringLiteral("连续播放关闭着");
inline const QString kContinuousPlayOn = QStringLiteral("连续播放开启中");
constexpr std::uint32_t kDarkBlue = 0x00C00000u;
constexpr std::uint32_t kRed = 0x000000FFu;
