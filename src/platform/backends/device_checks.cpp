#include "platform/backends/device_checks.hpp"

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// Window sides accepted, in window pixels.
constexpr int kMaxWindowSide = 16384;

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

std::uint8_t colourChannel(float value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= 1) return 255;
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

bool drawPlaceable(const char* operation, Vec2 centre, Vec2 size, float reach, PixelSize output) {
  if (!finite(centre) || !finite(size))
    throw std::invalid_argument(std::string(operation) + ": centre and size must be finite numbers");
  if (!(size.x > 0 && size.y > 0)) return false;
  if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > static_cast<float>(output.w) ||
      centre.y - reach > static_cast<float>(output.h))
    return false;
  if (std::abs(centre.x) > kMaxDrawExtent || std::abs(centre.y) > kMaxDrawExtent || size.x > kMaxDrawExtent ||
      size.y > kMaxDrawExtent)
    throw std::invalid_argument(std::string(operation) + ": centre (" + std::to_string(centre.x) + ", " +
                                std::to_string(centre.y) + ") size " + std::to_string(size.x) + " x " +
                                std::to_string(size.y) + " is beyond the drawable range of " +
                                std::to_string(static_cast<int>(kMaxDrawExtent)) + " pixels");
  return true;
}

SnappedEdges snappedEdges(Vec2 centre, Vec2 size) {
  return {std::round(centre.x - size.x / 2), std::round(centre.y - size.y / 2),
          std::round(centre.x + size.x / 2), std::round(centre.y + size.y / 2)};
}

std::string textureHandleText(TextureHandle texture) {
  return "texture handle (slot " + std::to_string(texture.index) + ", generation " +
         std::to_string(texture.generation) + ")";
}

std::string pixelRectText(const PixelRect& r) {
  return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
         std::to_string(r.h) + ")";
}

void validateWindowDesc(const WindowDesc& desc) {
  auto side = [](const char* field, int value) {
    if (value < 1 || value > kMaxWindowSide)
      throw std::invalid_argument(std::string("window ") + field + " " + std::to_string(value) +
                                  " is outside 1 .. " + std::to_string(kMaxWindowSide));
  };
  side("width", desc.width);
  side("height", desc.height);
  if (desc.logicalSize == PixelSize{0, 0}) return;  // the drawable area's own size
  side("logical width", desc.logicalSize.w);
  side("logical height", desc.logicalSize.h);
}

}  // namespace engine
