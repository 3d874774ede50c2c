// Running one job's shares side by side: on worker threads on the desktop, one after the other on the calling
// thread in the browser (a page without cross-origin isolation has no threads). The PNG writer uses it.
//
//   const int shares = engine::workerShareCount(requested);   // 1 .. kMaxWorkerShares
//   engine::runWorkerShares(shares, [&](int share, int shares) { /* every item i with i % shares == share */
//   });
//
// The work itself must not depend on how many threads ran it: the same shares run either way.
#pragma once

#include <functional>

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

}  // namespace engine
