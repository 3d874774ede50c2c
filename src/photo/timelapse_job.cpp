/*
 * Drives a time-lapse maker to its end in one of two ways. In Thread mode a worker steps it, and
 * the bytes or the exception come back through thread_. In Steps mode the caller's advance(),
 * finish() or result() step it, and the outcome lands in file_ or error_.
 */
#include "photo/timelapse_job.hpp"

#include <stdexcept>

#include "platform/backends/worker_threads.hpp"

namespace nail {

namespace {
constexpr const char* kStopped = "the time-lapse was stopped before it was made";
}

TimelapseJob::Mode TimelapseJob::defaultMode() {
  return engine::haveWorkerThreads() ? Mode::Thread : Mode::Steps;
}

TimelapseJob::TimelapseJob(std::shared_ptr<const TimelapseScene> scene, Mode mode)
    : mode_(mode), work_(std::make_shared<Work>(std::move(scene))) {
  if (mode_ == Mode::Thread) {
    // The lambda holds its own shared pointer, so the maker and the stop flag live as long as the
    // worker needs them.
    thread_.emplace([work = work_] {
      while (!work->maker.done()) {
        if (work->stopped.load(std::memory_order_relaxed)) throw std::runtime_error(kStopped);
        work->maker.step();
      }
      return work->maker.take();
    });
  }
}

TimelapseJob::~TimelapseJob() {
  // The thread, if still running, ends at its next step; the future waits for that.
  stop();
}

void TimelapseJob::stop() {
  work_->stopped.store(true, std::memory_order_relaxed);
  // No worker watches the flag in Steps mode, so the message itself turns ready() true. A file
  // already made or an earlier error stays.
  if (mode_ == Mode::Steps && !file_ && error_.empty()) error_ = kStopped;
}

void TimelapseJob::takeStep() {
  try {
    work_->maker.step();
    if (work_->maker.done()) file_ = work_->maker.take();
  } catch (const std::exception& e) {
    // Keeping the message ends the job: the loops in advance() and finish() stop on ready().
    error_ = e.what();
  }
}

void TimelapseJob::advance(std::chrono::microseconds budget) {
  if (mode_ != Mode::Steps) return;
  const auto start = std::chrono::steady_clock::now();
  do {
    if (ready()) return;
    takeStep();
  } while (std::chrono::steady_clock::now() - start < budget);
}

void TimelapseJob::finish() {
  if (mode_ != Mode::Steps) return;
  while (!ready())
    takeStep();
}

bool TimelapseJob::ready() const {
  if (mode_ == Mode::Thread) return thread_->ready();
  return file_ || !error_.empty();
}

std::vector<std::uint8_t>& TimelapseJob::result() {
  if (mode_ == Mode::Thread) return thread_->result();
  finish();
  if (file_) return *file_;
  throw std::runtime_error(error_);
}

}  // namespace nail
