/*
 * Validates and converts values on their way to the graphics device, and builds the error texts
 * for them. Bad arguments throw std::invalid_argument, while a quad that would merely show nothing
 * is reported as false, so the caller can skip it. The functions keep no state.
 */
#include "platform/backends/device_checks.hpp"

#include <cmath>
#include <stdexcept>

namespace engine {

namespace {

// Window sides accepted, in window pixels.
constexpr int kMaxWindowSide = 16384;

std::string sizeText(int w, int h) {
  return std::to_string(w) + " x " + std::to_string(h);
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

std::uint8_t colourChannel(float value) {
  if (!(value > 0)) return 0;  // also NaN
  if (value >= 1) return 255;
  // Adding a half rounds to the nearest step: 0.5 gives 127.5, then 128.
  return static_cast<std::uint8_t>(value * 255.0f + 0.5f);
}

// False means there is nothing to draw; true means the quad may go to the device. `reach` is how
// far the quad may extend from its centre in any direction.
bool drawPlaceable(const char* operation, Vec2 centre, Vec2 size, float reach, PixelSize output) {
  // This has to come first: a NaN centre makes every later comparison false and would pass as
  // placeable.
  if (!finite(centre) || !finite(size))
    throw std::invalid_argument(std::string(operation) + ": centre and size must be finite numbers");
  if (!(size.x > 0 && size.y > 0)) return false;
  if (centre.x + reach < 0 || centre.y + reach < 0 || centre.x - reach > static_cast<float>(output.w) ||
      centre.y - reach > static_cast<float>(output.h))
    return false;
  // Tested after the off-screen case, so a far-away quad that misses the output is skipped without
  // an error, while a huge one that touches it throws.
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

void throwNoTexture(const char* operation, TextureHandle texture) {
  throw std::invalid_argument(std::string(operation) + ": " + textureHandleText(texture) +
                              (texture.isNone() ? " is none" : " is stale: its texture was destroyed"));
}

void checkTextureImage(const Image& image) {
  if (image.empty())
    throw std::invalid_argument("createTexture: the image is " + sizeText(image.width(), image.height()) +
                                " pixels; a texture needs at least one");
}

// The image must match the whole texture even when only a small area changes. An area of zero
// width or height is accepted. In a 64-wide texture, width 4 fits up to x = 60.
void checkTextureUpdate(const Image& image, PixelRect area, PixelSize texture) {
  if (image.width() != texture.w || image.height() != texture.h)
    throw std::invalid_argument("updateTexture: the image is " + sizeText(image.width(), image.height()) +
                                " pixels, the texture " + sizeText(texture.w, texture.h));
  // Written so that no sum can overflow.
  if (area.w < 0 || area.h < 0 || area.x < 0 || area.y < 0 || area.x > texture.w - area.w ||
      area.y > texture.h - area.h)
    throw std::invalid_argument("updateTexture: area " + pixelRectText(area) + " is not inside the " +
                                sizeText(texture.w, texture.h) + " texture");
}

PixelRect drawSource(const std::optional<PixelRect>& source, PixelSize texture) {
  if (!source) return {0, 0, texture.w, texture.h};
  const PixelRect& s = *source;
  // Unlike an update area, a source rectangle must hold at least one pixel.
  if (s.w <= 0 || s.h <= 0 || s.x < 0 || s.y < 0 || s.x > texture.w - s.w || s.y > texture.h - s.h)
    throw std::invalid_argument("drawQuad: source rectangle " + pixelRectText(s) + " is not inside the " +
                                sizeText(texture.w, texture.h) + " texture");
  return s;
}

void validateWindowDesc(const WindowDesc& desc) {
  auto side = [](const char* field, int value) {
    if (value < 1 || value > kMaxWindowSide)
      throw std::invalid_argument(std::string("window ") + field + " " + std::to_string(value) +
                                  " is outside 1 .. " + std::to_string(kMaxWindowSide));
  };
  side("width", desc.width);
  side("height", desc.height);
  // Only 0 x 0 skips the logical checks; 0 x 600 goes on and throws for its width.
  if (desc.logicalSize == PixelSize{0, 0}) return;  // the drawable area's own size
  side("logical width", desc.logicalSize.w);
  side("logical height", desc.logicalSize.h);
}

}  // namespace engine
