#include "platform/picture_raster.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/backends/quad_raster.hpp"

namespace engine {

namespace {

std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

void drawPicture(Image& target, PixelRect clip, const Image& source, const QuadDraw& quad) {
  if (target.empty() || source.empty()) return;
  if (!(quad.size.x > 0) || !(quad.size.y > 0) || !std::isfinite(quad.centre.x) ||
      !std::isfinite(quad.centre.y) || !std::isfinite(quad.size.x) || !std::isfinite(quad.size.y) ||
      !std::isfinite(quad.rotationDegrees))
    return;
  const int x0 = std::max(clip.x, 0), y0 = std::max(clip.y, 0);
  const int x1 = std::min(clip.x + clip.w, target.width()), y1 = std::min(clip.y + clip.h, target.height());
  if (x1 <= x0 || y1 <= y0) return;
  // The rasterizer reads and writes ARGB words; an Image's R, G, B, A bytes are the same words with red and
  // blue exchanged, and it treats the three colours alike, so only the tint's red and blue swap places.
  const RasterTarget out{reinterpret_cast<std::uint32_t*>(target.bytes().data()),
                         static_cast<int>(target.pitch()), target.width(), target.height()};
  const RasterSource in{reinterpret_cast<const std::uint32_t*>(source.bytes().data()),
                        static_cast<int>(source.pitch()), source.width(), source.height()};
  rasterQuad(out, {x0, y0, x1 - x0, y1 - y0}, in,
             {.centre = quad.centre,
              .size = quad.size,
              .rotationDegrees = quad.rotationDegrees,
              .flipX = quad.flipX,
              .flipY = quad.flipY,
              .r = toByte(quad.tint.b),
              .g = toByte(quad.tint.g),
              .b = toByte(quad.tint.r),
              .a = toByte(quad.tint.a)});
}

}  // namespace engine
