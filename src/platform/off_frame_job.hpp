// Work done away from the frame: on a thread of its own where the platform has threads, else (the browser)
// on the calling thread when its result is first asked for. The work must not touch the runtime or the
// scene: it gets copies of what it needs.
//
//   engine::OffFrameJob<std::vector<std::uint8_t>> job([scene] { return makeTimelapse(*scene); });
//   ...                                   // frames go on
//   if (job.ready()) use(job.result());   // result() waits when it is not
#pragma once

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/backends/worker_threads.hpp"

namespace engine {

template <class T>
class OffFrameJob {
 public:
  template <class Work>
  explicit OffFrameJob(Work work)
      : future_(
            std::async(haveWorkerThreads() ? std::launch::async : std::launch::deferred, std::move(work))) {}
  // Waits for work still running (the future does).
  ~OffFrameJob() = default;
  OffFrameJob(const OffFrameJob&) = delete;
  OffFrameJob& operator=(const OffFrameJob&) = delete;

  // True once result() would not wait for a thread (always in the browser, where result() does the work).
  bool ready() const {
    if (value_ || !future_.valid()) return true;
    return future_.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
  }
  // The work's result, waiting for it if need be; throws std::runtime_error with what the work threw, each
  // time it is asked.
  T& result() {
    if (value_) return *value_;
    if (future_.valid()) {
      try {
        value_ = future_.get();
        return *value_;
      } catch (const std::exception& e) {
        error_ = e.what();
      }
    }
    throw std::runtime_error(error_);
  }

 private:
  std::future<T> future_;
  std::optional<T> value_;
  std::string error_;
};

}  // namespace engine
