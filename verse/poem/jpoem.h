#pragma once
// The verse reader window: a hundred titles at the right, each played as a
// movie that the verse package serving its position writes out for the
// player; continuous play goes on to the next title when a movie ends.
//
//   LoadPoemTitles  the title list ("CONFIG" 101) into List3, one item a
//                   line, blanks trimmed (the leading ideographic space
//                   stays).
//   List3_Click     package n = p \ 20 + 1 writes movie p - 20(n - 1) + 101
//                   to temp.swf; the player takes it, the file goes.
//   EntryEnded      the movie is no longer playing, or is at its last frame
//                   as the player counts.
#include "qv/com.h"
#include "reader_frame.h"

namespace qv {
class FlashPlayer;
}

class Jpoem : public ReaderFrame {
  Q_OBJECT
 public:
  Jpoem();

 protected:
  void LoadEntries() override { LoadPoemTitles(); }
  void List3_Click() override;
  bool EntryEnded() override;

 private:
  void LoadPoemTitles();
  void Image7_Click() { Image4_Click(); }
  void Command1_Click() { Command5_Click(); }

  qv::PictureBox* Picture1 = nullptr;  // disabled: the movie takes no input
  qv::FlashPlayer* swf = nullptr;
  qv::com::ObjectRef PackageObject;    // the verse package, during its call
};
