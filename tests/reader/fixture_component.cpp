// Small readers with fixture content, one per layout and index kind.
// FIXTURE_KIND picks the profile.
#include "profile.h"
#include "qv/com.h"

namespace {
#define FIXTURE_LIST 1            // three-field index, translation label
#define FIXTURE_PAGED 2           // three-field index, pictures at List1 + 90, translation, pinyin
#define FIXTURE_PAGED_WITH_LIST 3 // two-field index beside a visible list
#define FIXTURE_FIXED 4           // seven stored entries, ids from the position
#define FIXTURE_PAIRS 5           // list layout, two-field index, page 101 for every entry

#if FIXTURE_KIND == FIXTURE_LIST
const ClassicProfile kProfile{
    .name = "fixture",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::ThreeField,
    .picture = {IdRule::List1, 0},
    .audio = {IdRule::List2, 0},
    .tooltip = true,
    .translation = ClassicProfile::Translation::Label,
    .page = {IdRule::List1, 0},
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
#elif FIXTURE_KIND == FIXTURE_PAIRS
const ClassicProfile kProfile{
    .name = "fixture",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::TwoField,
    .picture = {IdRule::List3, 0},
    .audio = {IdRule::List2, 0},
    .tooltip = true,
    .translation = ClassicProfile::Translation::Label,
    .page = {IdRule::Fixed, 101},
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
#elif FIXTURE_KIND == FIXTURE_FIXED
const ClassicProfile kProfile{
    .name = "fixture",
    .layout = ClassicProfile::Layout::List,
    .index = ClassicProfile::Index::Fixed,
    .fixedEntries = {"e1", "e2", "e3", "e4", "e5", "e6", "e7"},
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
#elif FIXTURE_KIND == FIXTURE_PAGED
const ClassicProfile kProfile{
    .name = "fixture",
    .layout = ClassicProfile::Layout::Paged,
    .index = ClassicProfile::Index::ThreeField,
    .picture = {IdRule::List1, 90},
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
#elif FIXTURE_KIND == FIXTURE_PAGED_WITH_LIST
const ClassicProfile kProfile{
    .name = "fixture",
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
#else
#error "unknown FIXTURE_KIND"
#endif
}  // namespace

class ReaderFixture : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(ReaderFixture, FIXTURE_PROGID, FIXTURE_CLSID, "ReaderFixture", "fixture1")

#include "fixture_component.moc"
