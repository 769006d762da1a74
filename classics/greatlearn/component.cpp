// The reader of the Great Learning.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "greatlearn",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::ThreeField,
    .picture = {IdRule::List1, 0},
    .audio = {IdRule::List2, 0},
    .tooltip = true,
    .translation = ClassicProfile::Translation::Label,
    .page = {IdRule::List1, 0},
    .pic1 = {-60, 600, 10500, 7500},
    .list3 = {10460, 1920, 1500, 6180},
    .photo = {10450, 600},
    .welcome = {240, 120},
    .childName = {1680, 120},
    .tail = {2520, 120},
    .pause = {5880, 8280},
    .image4 = {120, 8400},
    .label1 = {720, 8760},
};
}  // namespace

class greatlearn : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowgreatlearnForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(greatlearn, "greatlearn1.greatlearn", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9102}", "greatlearn", "greatlearn1")

#include "component.moc"
