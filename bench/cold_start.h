#pragma once
// Cold start: a program spawned on an X server of the run's own until its
// window is mapped and until it shows painted content.
#include <benchmark/benchmark.h>

namespace bench {

// Counters: mapped_ms, painted_ms (from the spawn).
// recitor from a program folder of its own, to its menu.
void ColdStartRecitor(benchmark::State& state);
// A bare Qt window of the same size, measured the same way.
void ColdStartBareWindow(benchmark::State& state);

// Ends the X server, if one was started.
void StopXServer();

}  // namespace bench
