#pragma once
// The translation window: shows the page file program folder + "/temp.htm"
// and deletes that file when it unloads.
#include "qv/forms.h"

namespace qv {
class WebBrowser;
}

class yw : public qv::Form {
  Q_OBJECT
 public:
  yw();

 protected:
  void Form_Load() override;
  void Form_Unload() override;

 private:
  void Command1_Click();

  qv::WebBrowser* Web = nullptr;
  qv::CommandButton* Command1 = nullptr;
};
