// The reader of the Thousand Character Classic.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "thousandchars",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::TwoField,
    .picture = {IdRule::List3, 0},
    .audio = {IdRule::List2, 0},
    .tooltip = true,
    .translation = ClassicProfile::Translation::Label,
    .page = {IdRule::Fixed, 101},  // one page for every entry
    .pic1 = {240, 600, 9750, 7500},
    .list3 = {10320, 1920, 1500, 6180},
    .photo = {10320, 600},
    .welcome = {360, 120},
    .childName = {1800, 120},
    .tail = {2640, 120},
    .pause = {5880, 8280},
    .image4 = {120, 8400},
    .label1 = {720, 8760},
};
}  // namespace

class thousandchars : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowthousandcharsForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(thousandchars, "thousandchars1.thousandchars", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9103}", "thousandchars", "thousandchars1")

#include "component.moc"
