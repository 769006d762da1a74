// The reader of the Classic of Filial Piety: paged, two-field index.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "filialcanon",
    .layout = ClassicProfile::Layout::Paged,
    .index = ClassicProfile::Index::TwoField,
    .picture = {IdRule::List3, 0},
    .audio = {IdRule::List2, 0},
    .translation = ClassicProfile::Translation::Button,
    .translationCaption = QStringLiteral("译  文"),
    .page = {IdRule::List3, 0},
    .pic1 = {360, 360, 11250, 7500},
    .list3 = {10320, 5880, 1335, 2040},
    .image4 = {120, 8280},
    .label1 = {600, 8040},
    .buttons = {960, 2280, 3600, 4920, 6240, 7560, 8880, 10200},
};
}  // namespace

class filialcanon : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowfilialcanonForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(filialcanon, "filialcanon1.filialcanon", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9107}", "filialcanon", "filialcanon1")

#include "component.moc"
