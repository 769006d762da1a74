// A small reader with fixture content, three-field index.
#include "list_window.h"
#include "qv/com.h"

namespace {
const ClassicProfile kProfile{
    "fixture", ClassicProfile::Index::ThreeField, {},
    QRect(240, 600, 9750, 7500), true,
    QPoint(10320, 600), QPoint(10320, 1920),
    QPoint(360, 120), QPoint(1800, 120), QPoint(2640, 120),
    true, QPoint(5880, 8280), 0};
}  // namespace

class ReaderFixture : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowForm() {
    (new ListReaderWindow(kProfile))->ShowModal();
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(ReaderFixture, FIXTURE_PROGID, FIXTURE_CLSID, "ReaderFixture", "fixture1")

#include "fixture_component.moc"
