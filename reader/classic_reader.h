#pragma once
// What the reader windows of the text classics add to the frame: the
// hidden id lists, the page index loaders, the entry display with its
// recited audio, the audio mode that continuous play watches, and the
// openers of the translation and pinyin windows. The layouts (list, paged,
// paged with visible list) stand on it and add their own controls.
//
//   LoadEntries   by the profile's index kind: LoadPageIndex (List1, List2,
//                 List3), LoadPageIdPairs (List3, List2), or nothing for a
//                 fixed entry list, which List3 holds from the start.
//   List3_Click   CloseAudio; Pic1 := the page picture (blank when missing);
//                 the recitation written to temp.wma, marked hidden and
//                 started; the tooltip when the profile has one.
//   EntryEnded    the mode query reads "stopped".
//   Form_Unload   the frame's, then CloseAudio.
#include <QStringList>
#include <functional>

#include "profile.h"
#include "reader_frame.h"

class ClassicReader : public ReaderFrame {
  Q_OBJECT
 protected:
  // `list1` and `list2` place the hidden id lists; List1 exists for a
  // three-field index and a fixed entry list only.
  ClassicReader(const ClassicProfile& profile, const FrameOptions& frame, QRect list1, QRect list2);

  void LoadEntries() override;
  void List3_Click() override;
  bool EntryEnded() override;
  void Form_Unload() override;

  void LoadPageIndex();
  void LoadPageIdPairs();

  // Writes the selected entry's translation page to temp.htm and shows the
  // translation window modally (Label2_Click, or Command6_Click).
  void OpenTranslation();
  // Writes the selected entry's pinyin text to temp.txt and shows the
  // pinyin window modally. Without a selected entry: the error box.
  void OpenPinyin();

  // The id that `rule` gives the entry at `p`: a list value read as a 16-
  // or 32-bit integer, plus the offset, within that range. Throws Failure
  // (type mismatch, overflow, no such entry).
  int EntryId(const IdRule& rule, int p, bool sixteenBit) const;

  const ClassicProfile& profile_;
  char StatusReply[255] = {};
  qv::PictureBox* Pic1 = nullptr;
  qv::ListBox* List1 = nullptr;
  qv::ListBox* List2 = nullptr;

 private:
  void LoadIndexResource(int fields, const std::function<void(const QStringList&)>& append);
};
