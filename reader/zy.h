#pragma once
// The pinyin window: reads the text file program folder + "/temp.txt" into
// its text box at load and deletes the file.
#include "qv/forms.h"

class QPlainTextEdit;

class zy : public qv::Form {
  Q_OBJECT
 public:
  zy();

 protected:
  void Form_Load() override;

 private:
  void LoadPinyinText();
  void Command1_Click();

  QPlainTextEdit* Text1 = nullptr;
  qv::CommandButton* Command1 = nullptr;
};
