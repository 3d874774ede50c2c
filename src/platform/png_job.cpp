#include "platform/png_job.hpp"

#include <stdexcept>
#include <utility>

#include "platform/backends/worker_threads.hpp"

namespace engine {

PngJob::PngJob(std::shared_ptr<const Image> image, PngOptions options) : image_(std::move(image)) {
  if (!image_) throw std::invalid_argument("a PNG job needs an image");
  const Image* pixels = image_.get();
  encoding_ = std::async(haveWorkerThreads() ? std::launch::async : std::launch::deferred,
                         [pixels, options] { return encodePng(*pixels, options); });
}

const std::vector<std::uint8_t>& PngJob::bytes() {
  if (bytes_) return *bytes_;
  if (encoding_.valid()) {
    try {
      bytes_ = encoding_.get();
      return *bytes_;
    } catch (const std::exception& e) {
      // The future is spent: later calls say the same as this one.
      error_ = std::string("the PNG could not be made: ") + e.what();
    }
  }
  throw std::runtime_error(error_);
}

}  // namespace engine
