#pragma once
// Shared by the translation benchmarks: when a web view first shows its
// page, and the memory of the process and of the web engine's helpers.
#include <QApplication>
#include <QEvent>
#include <optional>
#include <thread>

#include "pump.h"
#include "support.h"

class QObject;

namespace bench {

// Notes the first paint of a web view (the QQuickWidget inside it) that
// shows page content rather than an empty page, after Arm. A paint that
// comes while the last one is being looked at is not looked at itself.
class PaintProbe {
 public:
  void Arm() {
    at_.reset();
    armed_ = true;
  }
  bool Painted() const { return at_.has_value(); }
  const std::optional<Clock::time_point>& At() const { return at_; }
  // Called by the application after every paint event it delivered.
  void NotePaint(QObject* receiver);

 private:
  bool armed_ = false;
  bool checking_ = false;
  std::optional<Clock::time_point> at_;
};

// An application that shows `probe` every paint it delivers.
class ProbeApp : public QApplication {
 public:
  ProbeApp(int& argc, char** argv, PaintProbe& probe) : QApplication(argc, argv), probe_(probe) {}
  bool notify(QObject* receiver, QEvent* event) override {
    const bool paint = event->type() == QEvent::Paint;
    const bool done = QApplication::notify(receiver, event);
    if (paint) probe_.NotePaint(receiver);
    return done;
  }

 private:
  PaintProbe& probe_;
};

struct Memory {
  double selfRssMb = 0;
  double selfPssMb = 0;
  double helpersPssMb = 0;  // every process below this one
  // Private_Dirty: memory the process alone has written, which the system
  // cannot take back without swap.
  double selfDirtyMb = 0;
  double helpersDirtyMb = 0;
};
Memory ReadMemory();

}  // namespace bench
