// The reader of the Doctrine of the Mean: paged.
#include "profile.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    .name = "meanpath",
    .layout = ClassicProfile::Layout::Paged,
    .index = ClassicProfile::Index::ThreeField,
    .picture = {IdRule::List1, 0},
    .audio = {IdRule::List2, 0},
    .translation = ClassicProfile::Translation::Button,
    .translationCaption = QStringLiteral("译文详解"),
    .page = {IdRule::List1, 0},
    .pic1 = {360, 360, 11250, 7500},
    .list3 = {10200, 5880, 1455, 2040},
    .image4 = {240, 8160},
    .label1 = {720, 8040},
    .buttons = {960, 2280, 3600, 4920, 6240, 7560, 8880, 10200},
};
}  // namespace

class meanpath : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowmeanpathForm() {
    ShowReaderWindow(kProfile);
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(meanpath, "meanpath1.meanpath", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9108}", "meanpath", "meanpath1")

#include "component.moc"
