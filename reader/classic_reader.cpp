// The text classics' reader windows: id lists, index, entry display,
// recited audio, translation and pinyin openers.
#include "classic_reader.h"

#include <cstring>

#include "audio.h"
#include "child.h"
#include "page_index.h"
#include "qv/error.h"
#include "qv/files.h"
#include "yw.h"
#include "zy.h"

ClassicReader::ClassicReader(const ClassicProfile& profile, const FrameOptions& frame, QRect list1, QRect list2)
    : ReaderFrame(frame), profile_(profile) {
  Pic1 = new qv::PictureBox(Pic);
  Pic1->setObjectName("Pic1");
  qv::Place(Pic1, profile.pic1.x(), profile.pic1.y(), profile.pic1.width(), profile.pic1.height());
  Pic1->SetAutoSize(profile.pic1AutoSize);
  Pic1->lower();  // everything else on the panel lies over the page

  for (const QString& e : profile.fixedEntries) List3->AddItem(e);

  List2 = new qv::ListBox(Pic);
  List2->setObjectName("List2");
  qv::Place(List2, list2.x(), list2.y(), list2.width(), list2.height());
  List2->hide();
  if (profile.index != ClassicProfile::Index::TwoField) {
    List1 = new qv::ListBox(Pic);
    List1->setObjectName("List1");
    qv::Place(List1, list1.x(), list1.y(), list1.width(), list1.height());
    List1->hide();
  }
}

void ClassicReader::LoadEntries() {
  switch (profile_.index) {
    case ClassicProfile::Index::ThreeField: LoadPageIndex(); break;
    case ClassicProfile::Index::TwoField: LoadPageIdPairs(); break;
    case ClassicProfile::Index::Fixed: break;
  }
}

void ClassicReader::LoadPageIndex() {
  LoadIndexResource(3, [this](const QStringList& r) {
    List1->AddItem(r[0]);
    List2->AddItem(r[1]);
    List3->AddItem(r[2]);
  });
}

void ClassicReader::LoadPageIdPairs() {
  LoadIndexResource(2, [this](const QStringList& r) {
    List3->AddItem(r[0]);
    List2->AddItem(r[1]);
  });
}

void ClassicReader::LoadIndexResource(int fields, const std::function<void(const QStringList&)>& append) {
  // The index passes through temp.ini, which is gone again on every path.
  // A file left by an earlier run would keep its tail after a shorter
  // index, so it goes first.
  const std::string temp = InProgramFolder("temp.ini");
  try {
    qv::KillQuiet(temp);
    SaveResourceToFile(101, "CONFIG", temp);
    qv::FieldReader reader(qv::ReadFileBytes(temp));
    ReadIndexRecords(reader, fields, append);
    qv::Kill(temp);
  } catch (...) {
    ShowSystemError();
    qv::KillQuiet(temp);
  }
}

int ClassicReader::EntryId(const IdRule& rule, int p, bool sixteenBit) const {
  auto read = [&](const qv::ListBox* list) -> long long {
    if (!list) qv::Raise(qv::kErrObjectNotSet);
    const QString v = list->List(p);
    return sixteenBit ? qv::ToInt16(v) : qv::ToInt32(v);
  };
  long long id = rule.offset;
  switch (rule.source) {
    case IdRule::List1: id += read(List1); break;
    case IdRule::List2: id += read(List2); break;
    case IdRule::List3: id += read(List3); break;
    case IdRule::Position: id += p; break;
    case IdRule::Fixed: break;
  }
  const long long lo = sixteenBit ? -32768 : -2147483648LL;
  const long long hi = sixteenBit ? 32767 : 2147483647LL;
  if (id < lo || id > hi) qv::Raise(qv::kErrOverflow, std::to_string(id));
  return static_cast<int>(id);
}

void ClassicReader::List3_Click() {
  try {
    const int p = List3->ListIndex();
    CloseAudio();
    Pic1->SetPicture(LoadResourcePicture(EntryId(profile_.picture, p, false), "CUSTOM"));
    const std::string wma = InProgramFolder("temp.wma");
    SaveResourceToFile(static_cast<std::int16_t>(EntryId(profile_.audio, p, true)), "CUSTOM", wma);
    qv::SetAttr(wma, qv::kAttrHidden);
    StartAudio();
    if (profile_.tooltip) List3->setToolTip(List3->List(p));
  } catch (...) {
    ShowSystemError();
  }
}

bool ClassicReader::EntryEnded() {
  QueryAudioMode(StatusReply, sizeof StatusReply);
  return std::strncmp(StatusReply, "stopped", 7) == 0;
}

void ClassicReader::Form_Unload() {
  ReaderFrame::Form_Unload();
  CloseAudio();
}

void ClassicReader::OpenTranslation() {
  try {
    const int p = List3->ListIndex();
    const auto id = static_cast<std::int16_t>(EntryId(profile_.page, p, true));
    // The page replaces whatever an earlier run left under that name.
    const std::string htm = InProgramFolder("temp.htm");
    qv::KillQuiet(htm);
    SaveResourceToFile(id, "YW", htm);
    (new yw)->ShowModal();
  } catch (...) {
    ShowSystemError();
  }
}

void ClassicReader::OpenPinyin() {
  try {
    const int p = List3->ListIndex();
    List3->List(p);  // an entry must be selected
    const std::string txt = InProgramFolder("temp.txt");
    qv::KillQuiet(txt);
    SaveResourceToFile(static_cast<std::int16_t>(161 + p), "CUSTOM", txt);
    (new zy)->ShowModal();
  } catch (...) {
    ShowSystemError();
  }
}
