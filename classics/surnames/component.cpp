// The reader of the Hundred Family Surnames: seven entries stored with the window.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "surnames",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::Fixed,
    .fixedEntries = {QStringLiteral("百家姓01"), QStringLiteral("百家姓02"), QStringLiteral("百家姓03"),
                     QStringLiteral("百家姓04"), QStringLiteral("百家姓05"), QStringLiteral("百家姓06"),
                     QStringLiteral("百家姓07")},
    .picture = {IdRule::Position, 101},
    .audio = {IdRule::Position, 108},
    .tooltip = true,
    .pic1 = {240, 600, 9750, 7500},
    .list3 = {10320, 1920, 1500, 6180},
    .photo = {10320, 600},
    .welcome = {360, 120},
    .childName = {1800, 120},
    .tail = {2640, 120},
    .pause = {5040, 8280},
    .image4 = {120, 8400},
    .label1 = {720, 8760},
};
}  // namespace

class surnames : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowsurnamesForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(surnames, "surnames1.surnames", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9104}", "surnames", "surnames1")

#include "component.moc"
