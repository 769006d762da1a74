// The reader of the Standards for Being a Good Pupil.
#include "list_window.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    "pupilcode", ClassicProfile::Index::ThreeField, {},
    QRect(240, 600, 9750, 7500), true,
    QPoint(10320, 600), QPoint(10320, 1920),
    QPoint(360, 120), QPoint(1800, 120), QPoint(2640, 120),
    true, QPoint(5880, 8280), 0};
}  // namespace

class pupilcode : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowpupilcodeForm() {
    (new ListReaderWindow(kProfile))->ShowModal();
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(pupilcode, "pupilcode1.pupilcode", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9101}",
                          "pupilcode", "pupilcode1")

#include "component.moc"
