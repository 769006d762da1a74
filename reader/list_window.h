#pragma once
// The list-layout reader window: entry list at the right, page picture at
// the left, greeting at the top; continuous play, translation label, pause
// label and back button below.
#include "classic_reader.h"

class ListReaderWindow : public ClassicReader {
  Q_OBJECT
 public:
  explicit ListReaderWindow(const ClassicProfile& profile);

 private:
  void Label7_Click();
  void Label2_Click();

  qv::Label* Label2 = nullptr;  // translation, where the profile has one
  qv::Label* Label7 = nullptr;  // pause label
};
