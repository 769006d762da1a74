#pragma once
// Shared by the benchmarks that run Qt in their own process: running the
// event loop until something has happened, and quieting the offscreen
// platform.
#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "support.h"

namespace bench {

// Runs the event loop until `pred` holds or `timeoutMs` has passed.
template <typename Pred>
bool PumpUntil(Pred pred, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!pred() && Clock::now() < end) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return pred();
}

inline void Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

// Passes every Qt message on but the offscreen platform's note, at every
// show, that it cannot raise windows.
void QuietOffscreenMessages();

}  // namespace bench
