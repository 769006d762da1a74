#pragma once
// The full-screen main menu.
#include <array>

#include "qv/anigif.h"
#include "qv/com.h"
#include "qv/forms.h"
#include "qv/skin.h"

class Jmenu : public qv::Form {
  Q_OBJECT
 public:
  Jmenu();

  // One menu button with its animated picture.
  struct MenuButton {
    int number;                 // N of CommandN / AniGIFN
    const char* caption;
    int left, top;              // twips within Pic
    int picLeft, picTop, picWidth, picHeight;
    int soundId;                // "CUSTOM" focus sound
    const char* progId;         // reader component, or null
    const char* method;         // its show method
    qv::CommandButton* button = nullptr;
    qv::AniGif* picture = nullptr;
  };

  // The component created by a reader click, held while its window is open.
  qv::com::ObjectRef ReaderObject;

 protected:
  void Form_Load() override;
  void Form_Unload() override;
  void showEvent(QShowEvent* event) override;
  // Sees the panel's first paint.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Command_GotFocus(MenuButton& b);
  void Command_MouseMove(MenuButton& b, float x, float y);
  void ReaderClick(MenuButton& b);
  void Command10_Click();
  void Command12_Click();
  void Timer1_Timer();

  qv::SkinControl Skin1;
  qv::PictureBox* Pic = nullptr;
  qv::Image* Image1 = nullptr;
  qv::TextBox* Text1 = nullptr;
  qv::Timer* Timer1 = nullptr;
  std::array<MenuButton, 11> buttons_;
  bool panelPainted_ = false;
};
