/*
 * Runs work on several threads in two ways. runWorkerShares splits one job and blocks until it is
 * done, while a WorkerGroup runs copies of a function beside its owner.
 */
#include "platform/backends/worker_threads.hpp"

#include <algorithm>
#include <thread>
#include <vector>

namespace engine {

int workerShareCount(int requested) {
  int shares = requested;
  // hardware_concurrency() may return 0 when the count is unknown, hence the floor of 1.
  if (shares <= 0) shares = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return std::clamp(shares, 1, kMaxWorkerShares);
}

void runWorkerShares(int shares, const std::function<void(int share, int shares)>& work) {
  // The calling thread takes a share too; the workers are joined before this returns.
  std::vector<std::jthread> workers;
  for (int share = 1; share < shares; ++share)
    workers.emplace_back(work, share, shares);
  work(0, shares);
}

bool haveWorkerThreads() {
  return true;
}

struct WorkerGroup::Threads {
  std::vector<std::jthread> running;
};

WorkerGroup::WorkerGroup() = default;

WorkerGroup::WorkerGroup(int count, std::function<void()> work) : threads_(std::make_unique<Threads>()) {
  for (int i = 0; i < count; ++i)
    threads_->running.emplace_back(work);
}

WorkerGroup::WorkerGroup(WorkerGroup&&) noexcept = default;
WorkerGroup& WorkerGroup::operator=(WorkerGroup&&) noexcept = default;
// Joins the threads; the work gets no stop token, so it must end by itself.
WorkerGroup::~WorkerGroup() = default;

}  // namespace engine
