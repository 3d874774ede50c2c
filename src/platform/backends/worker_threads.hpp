// Running one job's shares side by side: on worker threads on the desktop, one after the other on the calling
// thread in the browser (a page without cross-origin isolation has no threads). The PNG writer uses it.
//
//   const int shares = engine::workerShareCount(requested);   // 1 .. kMaxWorkerShares
//   engine::runWorkerShares(shares, [&](int share, int shares) { /* every item i with i % shares == share */
//   });
//
// The work itself must not depend on how many threads ran it: the same shares run either way.
//
// Work that goes on beside the frame (decoding a scene's pictures while it plays) runs in a WorkerGroup:
//
//   engine::WorkerGroup group(4, [&] { /* take items until none are left */ });   // joined when it goes
#pragma once

#include <functional>
#include <memory>

namespace engine {

// The most shares a job is split into.
inline constexpr int kMaxWorkerShares = 8;

// `requested` shares (0: one for each core of the machine), limited to 1 .. kMaxWorkerShares.
int workerShareCount(int requested);

// Runs work(share, shares) for every share in 0 .. shares - 1 and returns when all have ended. On the desktop
// the calling thread runs share 0 and worker threads the others; `work` must not throw.
void runWorkerShares(int shares, const std::function<void(int share, int shares)>& work);

// Whether this platform can run work on a thread beside the frame (false in the browser).
bool haveWorkerThreads();

// `count` threads each running `work` beside the caller, joined when the group goes. Where there are no
// worker threads, `work` runs once on the calling thread before the constructor returns. `work` must not
// throw.
class WorkerGroup {
 public:
  WorkerGroup();
  WorkerGroup(int count, std::function<void()> work);
  WorkerGroup(WorkerGroup&&) noexcept;
  WorkerGroup& operator=(WorkerGroup&&) noexcept;
  ~WorkerGroup();

 private:
  struct Threads;
  std::unique_ptr<Threads> threads_;
};

}  // namespace engine
