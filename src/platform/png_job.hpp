// A picture's PNG made away from the frame: on a thread of its own where the platform has threads, else (the
// browser) on the calling thread when the bytes are first asked for. Either way the bytes are the same as
// encodePng's.
//
//   engine::PngJob job(photo, engine::kFramePng);     // starts at once; the frame goes on
//   ...                                              // a few frames later
//   const std::vector<std::uint8_t>& png = job.bytes();   // waits if it has not finished
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image.hpp"
#include "platform/off_frame_job.hpp"

namespace engine {

class PngJob {
 public:
  // Encodes `image` (kept alive and unchanged by the job) with `options`.
  PngJob(std::shared_ptr<const Image> image, PngOptions options);
  // Waits for an encoding still running; one never asked for in the browser is not made.
  ~PngJob() = default;
  PngJob(const PngJob&) = delete;
  PngJob& operator=(const PngJob&) = delete;

  // The PNG, waiting for the encoding if need be; throws what encodePng threw, each time it is asked.
  const std::vector<std::uint8_t>& bytes();

 private:
  // Declared before the encoding, so that it outlives the thread reading it.
  std::shared_ptr<const Image> image_;
  OffFrameJob<std::vector<std::uint8_t>> encoding_;
};

}  // namespace engine
