#pragma once
// The settings window: the cursor grid with its save and default buttons,
// the child's name and the child's photo.
#include <array>

#include "qv/dialog.h"
#include "qv/forms.h"
#include "qv/skin.h"

class Setting : public qv::Form {
  Q_OBJECT
 public:
  Setting();

 protected:
  void Form_Load() override;

 private:
  void ReadNameAndPhoto();
  void Option_Click(int n);
  void Command6_Click();
  void Command8_Click();
  void Command9_Click();
  void Command11_Click();
  void Command15_Click();
  void Command1_Click();
  void SaveLine(const char* file, const QString& text);

  qv::SkinControl Skin1;
  qv::PictureBox* Pic = nullptr;
  qv::Image* Image1 = nullptr;
  std::array<qv::OptionButton*, 25> Option{};
  qv::TextBox* Text1 = nullptr;
  qv::TextBox* Text2 = nullptr;
  qv::CommonDialog CD1;
};
