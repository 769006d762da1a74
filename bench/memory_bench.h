#pragma once
// Memory: the private (dirty) memory of recitor, started from a program
// folder of its own on the run's X server, at its menu and in each state
// the menu opens; beside a bare Qt window and a bare web view on the same
// server.
#include <benchmark/benchmark.h>

namespace bench {

// Counters (MB of Private_Dirty): menu_mb, reader_mb, movie_mb,
// translation_mb, translation_helpers_mb (the web engine's processes).
// Each state in a recitor process of its own, opened from its menu.
void MemoryRecitor(benchmark::State& state);
// Counter dirty_mb: the cold starts' bare Qt window, shown.
void MemoryBareWindow(benchmark::State& state);
// Counters dirty_mb, helpers_dirty_mb: a bare web view showing the same
// translation page.
void MemoryBareWeb(benchmark::State& state);

}  // namespace bench
