// The reader of the Three Character Classic: page buttons beside a visible list.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "three",
    .layout = ClassicProfile::Layout::PagedWithList,
    .index = ClassicProfile::Index::TwoField,
    .picture = {IdRule::List3, 0},
    .audio = {IdRule::List2, 0},
    .pic1 = {840, 1080, 8700, 6000},
    .pic1AutoSize = false,
    .list3 = {9720, 2520, 1455, 4560},
    .photo = {9720, 1080},
    .welcome = {480, 240},
    .childName = {1800, 240},
    .tail = {2640, 240},
    .image4 = {120, 8400},
    .label1 = {600, 8760},
    .buttons = {.command1 = 2280, .command2 = 3600, .command3 = 4920, .command4 = 6240,
                .command10 = 7560, .command5 = 8880},
};
}  // namespace

class three : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowthreeForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(three, "three1.three", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9105}", "three", "three1")

#include "component.moc"
