#pragma once
// The paged reader windows: one large page with a row of page buttons
// under it. The paged layout keeps its entry list as a directory that two
// buttons show and hide and has a translation button (and, on the pinyin
// reader, a pinyin label); the paged layout with visible list shows the
// entry list beside the page, with the greeting and photo above, and has
// neither directory buttons nor translation.
#include "classic_reader.h"

class PagedReaderWindow : public ClassicReader {
  Q_OBJECT
 public:
  explicit PagedReaderWindow(const ClassicProfile& profile);

 private:
  void Command1_Click();   // first page
  void Command2_Click();   // previous page, or the warning on the first
  void Command3_Click();   // next page, or the warning on the last
  void Command4_Click();   // last page
  void Command10_Click();  // pause
  void Command7_Click();   // resume (the play button; Command6 beside a visible list)
  void Command8_Click();   // show the directory
  void Command9_Click();   // hide the directory
  void Command6_Click();   // translation
  void Label2_Click();     // pinyin
  static void Warn(const QString& text);

  qv::CommandButton* Command6 = nullptr;  // translation (paged layout)
  qv::CommandButton* Command1 = nullptr;
  qv::CommandButton* Command2 = nullptr;
  qv::CommandButton* Command3 = nullptr;
  qv::CommandButton* Command4 = nullptr;
  qv::CommandButton* Command8 = nullptr;
  qv::CommandButton* Command9 = nullptr;
  qv::CommandButton* Command10 = nullptr;
  qv::CommandButton* PlayButton = nullptr;  // Command7, or Command6 beside a visible list
  qv::Label* Label2 = nullptr;              // pinyin
};
