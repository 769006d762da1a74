#pragma once
// Threads kept for reuse by the media engine's decoders, so that opening a
// sound (every entry of a reader, every movie) does not start a thread: a
// new thread costs its stack and its first run, which on some systems
// takes the processor of the window thread that opened the sound.
#include <future>

namespace qv::media::internal {

// Runs `task` on a kept thread that waits for work, or on a new one when
// none waits, and returns at once; the task's future is ready once it has
// returned. Throws std::system_error when no thread can be started.
void RunOnWorker(std::packaged_task<void()> task);

}  // namespace qv::media::internal
