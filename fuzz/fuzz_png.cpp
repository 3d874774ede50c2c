// The PNG reader: the input decoded as a picture.
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "platform/image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)engine::decodePng(std::span<const std::uint8_t>(data, size), "fuzz.png");
  } catch (const std::runtime_error&) {
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
