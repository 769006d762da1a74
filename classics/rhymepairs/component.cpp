// The reader of the rhyme-pair primer: paged, with translation and pinyin.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "rhymepairs",
    .layout = ClassicProfile::Layout::Paged,
    .index = ClassicProfile::Index::ThreeField,
    .picture = {IdRule::List1, 90},  // pages 191 on
    .audio = {IdRule::List2, 0},
    .translation = ClassicProfile::Translation::Button,
    .translationCaption = QStringLiteral("译文详解"),
    .page = {IdRule::List1, 0},
    .pinyin = true,
    .pic1 = {360, 360, 11250, 7500},
    .list3 = {10080, 5640, 1455, 2040},
    .image4 = {120, 8160},
    .label1 = {600, 8040},
    .buttons = {840, 2160, 3480, 4800, 6120, 7440, 8760, 10080},
};
}  // namespace

class rhymepairs : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowrhymepairsForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(rhymepairs, "rhymepairs1.rhymepairs", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9106}", "rhymepairs", "rhymepairs1")

#include "component.moc"
