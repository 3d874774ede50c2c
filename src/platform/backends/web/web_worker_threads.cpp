// The browser's side of worker_threads.hpp: the page runs without threads, so every share runs in turn on the
// calling thread. Because the shares are the same as on the desktop, so is the result.
#include <algorithm>

#include "platform/backends/worker_threads.hpp"

namespace engine {

int workerShareCount(int requested) {
  // One share: on a single thread, splitting would only add the per-share start-up.
  return requested <= 0 ? 1 : std::clamp(requested, 1, kMaxWorkerShares);
}

void runWorkerShares(int shares, const std::function<void(int share, int shares)>& work) {
  for (int share = 0; share < shares; ++share)
    work(share, shares);
}

bool haveWorkerThreads() {
  return false;
}

struct WorkerGroup::Threads {};

WorkerGroup::WorkerGroup() = default;

WorkerGroup::WorkerGroup(int, std::function<void()> work) {
  work();
}

WorkerGroup::WorkerGroup(WorkerGroup&&) noexcept = default;
WorkerGroup& WorkerGroup::operator=(WorkerGroup&&) noexcept = default;
WorkerGroup::~WorkerGroup() = default;

}  // namespace engine
