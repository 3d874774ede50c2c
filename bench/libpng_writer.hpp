// libpng's own PNG writer on the calling thread: the yardstick the capture benchmark measures the game's
// writer (engine::encodePng) against.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image.hpp"

namespace bench {

// The image as an 8-bit RGBA or RGB PNG written by libpng (`threads` is not read); throws
// std::invalid_argument for what the game's writer refuses too, std::runtime_error when libpng fails.
std::vector<std::uint8_t> encodePngWithLibpng(const engine::Image& image,
                                              const engine::PngOptions& options = {});

}  // namespace bench
