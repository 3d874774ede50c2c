/*
 * Starts encoding an image through an OffFrameJob and passes on the bytes, adding context to a
 * runtime_error on the way out.
 */
#include "platform/png_job.hpp"

#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

namespace {

std::shared_ptr<const Image> checked(std::shared_ptr<const Image> image) {
  if (!image) throw std::invalid_argument("a PNG job needs an image");
  return image;
}

}  // namespace

// Null is refused while image_ is set, before the encoding can dereference the bare pointer it
// captures.
PngJob::PngJob(std::shared_ptr<const Image> image, PngOptions options)
    : image_(checked(std::move(image))),
      encoding_([pixels = image_.get(), options] { return encodePng(*pixels, options); }) {}

const std::vector<std::uint8_t>& PngJob::bytes() {
  try {
    return encoding_.result();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the PNG could not be made: ") + e.what());
  }
}

}  // namespace engine
