// Verse package 1: the movies of the first twenty titles of the verse
// reader, written out one at a time for its player.
#include "child.h"
#include "qv/com.h"

class versepack01 : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  // Writes movie `MusicID` to temp.swf in the program folder; an id this
  // package holds no movie for writes nothing.
  Q_INVOKABLE QVariant SaveVerse1(qint16 MusicID) {
    SaveResourceToFile(MusicID, "CUSTOM", InProgramFolder("temp.swf"));
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(versepack01, "versepack1.versepack01", "{44B16AD6-A01A-4D97-8F0B-F070B8D3A270}",
                          "versepack01", "versepack1")

#include "component.moc"
