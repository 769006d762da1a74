#pragma once
// The pinyin window: reads the text file program folder + "/temp.txt" into
// its text box at load and deletes the file.
#include "qv/forms.h"

class zy : public qv::Form {
  Q_OBJECT
 public:
  zy();

 protected:
  void Form_Load() override;
};
