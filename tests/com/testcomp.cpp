// A minimal component for the tests: one class, a few methods.
#include "qv/com.h"
#include "qv/error.h"

namespace {

class TestComp : public qv::com::Object {
  Q_OBJECT
 public:
  explicit TestComp(std::atomic<int>* live) : Object(live) {}

  // Stands in for a reader's form: records the call, returns empty.
  Q_INVOKABLE QVariant ShowtestcompForm() {
    ++shown_;
    return {};
  }
  Q_INVOKABLE int TimesShown() const { return shown_; }
  Q_INVOKABLE QVariant Echo(const QVariant& value) { return value; }
  Q_INVOKABLE int Add(int a, int b) { return a + b; }
  Q_INVOKABLE void Fail() { throw qv::Failure(qv::kErrAutomation, "测试组件失败"); }

 private:
  int shown_ = 0;
};

}  // namespace

QV_COMPONENT_ENTRY_POINTS(TestComp, "testcomp1.testcomp", "{3F6A2C1E-8B4D-4E7A-9C15-2D7E0B9A4F63}",
                          "testcomp", "testcomp1")

#include "testcomp.moc"
