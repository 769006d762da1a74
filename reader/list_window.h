#pragma once
// The list-layout reader window: entry list at the right, page picture at
// the left, greeting at the top, continuous play, pause and back below.
#include <QCursor>
#include <QStringList>
#include <functional>

#include "profile.h"
#include "qv/forms.h"
#include "qv/skin.h"

class ListReaderWindow : public qv::Form {
  Q_OBJECT
 public:
  explicit ListReaderWindow(const ClassicProfile& profile);

 protected:
  void Form_Load() override;
  void Form_Unload() override;
  void showEvent(QShowEvent* event) override;

 private:
  void LoadPageIndex();
  void LoadPageIdPairs();
  void LoadIndexResource(int fields, const std::function<void(const QStringList&)>& append);
  void LoadGreeting();
  void List3_Click();
  void Command5_Click();
  void Timer1_Timer();
  void Image4_Click();
  void Label7_Click();
  void Label2_Click();
  void SwitchContinuousPlayOff();

  const ClassicProfile& profile_;
  char StatusReply[255] = {};

  qv::Timer* Timer1 = nullptr;
  qv::PictureBox* Pic = nullptr;
  qv::PictureBox* Picture1 = nullptr;
  qv::ListBox* List3 = nullptr;
  qv::PictureBox* Pic1 = nullptr;
  qv::CommandButton* Command5 = nullptr;
  qv::ListBox* List2 = nullptr;
  qv::ListBox* List1 = nullptr;
  qv::SkinControl Skin1;
  qv::Label* Label2 = nullptr;
  qv::Label* Label7 = nullptr;
  qv::Label* Label3 = nullptr;
  qv::Label* Label4 = nullptr;
  qv::Label* Label5 = nullptr;
  qv::Label* Label1 = nullptr;
  qv::Image* Image4 = nullptr;
};
