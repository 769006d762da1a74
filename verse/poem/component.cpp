// The verse reader: Tang poems and prose pieces, each played as a movie.
#include "jpoem.h"
#include "qv/com.h"

class poem : public qv::com::Object {
  Q_OBJECT
 public:
  using qv::com::Object::Object;
  Q_INVOKABLE QVariant ShowpoemForm() {
    (new Jpoem)->ShowModal();
    return {};
  }
};

QV_COMPONENT_ENTRY_POINTS(poem, "poem1.poem", "{6E1F3A52-8C0B-4F4D-9A77-2B5D1C0E9109}", "poem", "poem1")

#include "component.moc"
