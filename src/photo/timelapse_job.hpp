// The photo panel's time-lapse while it is made (core/timelapse.hpp): on a thread of its own where the
// platform has threads, else in steps taken a few milliseconds at a time by the frames that call advance(),
// so no frame waits for the whole file. Both make the same bytes.
//
// A job that is no longer wanted is stopped: a thread ends at its next step (a few milliseconds), a stepped
// job takes no more. The thread owns what it works on with the job (shared), so a stopped job can be kept
// until ready() and then dropped, which never waits; dropping one still running waits for its current step.
//
//   TimelapseJob job(scene, TimelapseJob::defaultMode());
//   every frame:  job.advance(TimelapseJob::kSliceBudget);  if (job.ready()) save(job.result());
//   no longer wanted:  job.stop();  keep it until job.ready(), then let it go
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/timelapse.hpp"
#include "platform/off_frame_job.hpp"

namespace nail {

class TimelapseJob {
 public:
  enum class Mode { Thread, Steps };
  // What a frame gives the stepped job at most (it always takes one step).
  static constexpr std::chrono::microseconds kSliceBudget{4000};

  // Thread where the platform has worker threads, else Steps.
  static Mode defaultMode();

  // Throws std::invalid_argument for a scene a time-lapse cannot be made of.
  TimelapseJob(std::shared_ptr<const TimelapseScene> scene, Mode mode);
  TimelapseJob(const TimelapseJob&) = delete;
  TimelapseJob& operator=(const TimelapseJob&) = delete;
  ~TimelapseJob();

  Mode mode() const { return mode_; }
  // Steps: takes steps until `budget` has passed (at least one) or the file is made. Thread: nothing.
  void advance(std::chrono::microseconds budget);
  // Steps: takes every step left. Thread: nothing (result() waits).
  void finish();
  // True once result() would neither wait nor take a step: the file is made, the work failed or it stopped.
  bool ready() const;
  // The file, waiting for the thread if need be; throws std::runtime_error saying why there is none (the
  // work failed, or it was stopped), each time it is asked.
  std::vector<std::uint8_t>& result();
  // No more work: a thread ends at its next step.
  void stop();

 private:
  // What the work and its owner share: the thread may outlive nothing it uses.
  struct Work {
    TimelapseMaker maker;
    std::atomic<bool> stopped{false};
    explicit Work(std::shared_ptr<const TimelapseScene> scene) : maker(std::move(scene)) {}
  };
  void takeStep();

  Mode mode_;
  std::shared_ptr<Work> work_;
  std::optional<engine::OffFrameJob<std::vector<std::uint8_t>>> thread_;
  // Steps: the file once made, or what stopped it.
  std::optional<std::vector<std::uint8_t>> file_;
  std::string error_;
};

}  // namespace nail
