#pragma once
// Cold start: a program spawned on an X server of the run's own until its
// window is mapped and until it shows painted content.
#include <benchmark/benchmark.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace bench {

// Counters: mapped_ms, painted_ms (from the spawn).
// recitor from a program folder of its own, to its menu.
void ColdStartRecitor(benchmark::State& state);
// A bare Qt window of the same size, measured the same way.
void ColdStartBareWindow(benchmark::State& state);

// Ends the X server, if one was started.
void StopXServer();

// The run's X server, started on first use: its display name. Throws
// std::runtime_error when it cannot start.
std::string XDisplay();
// Starts `argv` on the run's X server with `env` added to the cold starts'
// environment, waits until its window titled Qiravo shows painted content,
// runs `whileUp` with its process id, then ends it. Throws
// std::runtime_error when it does not show.
void WhileShown(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::function<void(pid_t)>& whileUp);

}  // namespace bench
