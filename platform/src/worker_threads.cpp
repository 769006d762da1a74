// Threads kept for reuse: each runs one task at a time and then waits,
// kept, for the next; a few are kept, the rest end.
#include "worker_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace qv::media::internal {
namespace {

// Threads kept waiting at most; more finish when their task is done.
constexpr std::size_t kMaxWaiting = 4;

struct Worker {
  std::mutex mu;
  std::condition_variable cv;
  std::packaged_task<void()> task;  // valid while one is handed over
};

// Kept for the whole process: the threads wait on it until the process ends.
struct Pool {
  std::mutex mu;
  std::vector<Worker*> waiting;
};

Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

void Loop(Worker* w) {
  Pool& pool = ThePool();
  for (;;) {
    std::packaged_task<void()> task;
    {
      std::unique_lock<std::mutex> lock(w->mu);
      w->cv.wait(lock, [w] { return w->task.valid(); });
      task = std::move(w->task);
    }
    task();
    task = std::packaged_task<void()>();  // what it held goes before the thread waits
    std::lock_guard<std::mutex> lock(pool.mu);
    if (pool.waiting.size() >= kMaxWaiting) {
      delete w;
      return;
    }
    pool.waiting.push_back(w);
  }
}

}  // namespace

void RunOnWorker(std::packaged_task<void()> task) {
  Pool& pool = ThePool();
  Worker* w = nullptr;
  {
    std::lock_guard<std::mutex> lock(pool.mu);
    if (!pool.waiting.empty()) {
      w = pool.waiting.back();
      pool.waiting.pop_back();
    }
  }
  if (w) {
    {
      std::lock_guard<std::mutex> lock(w->mu);
      w->task = std::move(task);
    }
    w->cv.notify_one();
    return;
  }
  auto* fresh = new Worker;
  fresh->task = std::move(task);
  try {
    std::thread(Loop, fresh).detach();
  } catch (...) {
    delete fresh;  // the task goes with it: its future reports a broken promise
    throw;
  }
}

}  // namespace qv::media::internal
