// What every drawing device and window backend checks and rounds the same way: colour channels, a draw's
// placement, pixel-snapped edges, a texture's arguments, the texts of their error messages, a window
// description's sides.
//
//   if (!engine::drawPlaceable("drawQuad", quad.centre, quad.size, reach, output)) return;  // throws for NaN
//   const engine::SnappedEdges e = engine::snappedEdges(quad.centre, quad.size);
//   const std::uint8_t red = engine::colourChannel(tint.r);
//   const engine::PixelRect source = engine::drawSource(quad.source, slot.size);  // throws if not inside
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/backends/video.hpp"
#include "platform/math.hpp"
#include "platform/render_device.hpp"

namespace engine {

// Draws may be placed within this many pixels of the origin, and be this large.
inline constexpr float kMaxDrawExtent = 1 << 20;

// A 0..1 colour value as a byte: below 0 and NaN are 0, 1 and above 255, rounded in between.
std::uint8_t colourChannel(float value);

// Checks a draw's placement: throws std::invalid_argument for a non-finite centre or size and for one beyond
// kMaxDrawExtent; false when nothing of it can show on an `output`-sized frame (an empty size, or wholly off
// it, `reach` being the draw's farthest extent from its centre).
bool drawPlaceable(const char* operation, Vec2 centre, Vec2 size, float reach, PixelSize output);

// A draw's edges rounded to whole pixels, so that neighbouring quads meet without gaps or overlaps.
struct SnappedEdges {
  float left = 0, top = 0, right = 0, bottom = 0;
};
SnappedEdges snappedEdges(Vec2 centre, Vec2 size);

// "texture handle (slot 3, generation 2)" and "(x, y, w x h)", for error messages.
std::string textureHandleText(TextureHandle texture);
std::string pixelRectText(const PixelRect& rect);

// Throws std::invalid_argument for `operation` on a handle that names no texture: "is none" for the none
// handle, "is stale: its texture was destroyed" for any other.
[[noreturn]] void throwNoTexture(const char* operation, TextureHandle texture);

// Throws std::invalid_argument for createTexture of an image without pixels.
void checkTextureImage(const Image& image);

// Throws std::invalid_argument for updateTexture of an `image` of another size than the `texture`-sized one's
// or an `area` not inside it.
void checkTextureUpdate(const Image& image, PixelRect area, PixelSize texture);

// The texture pixels a draw takes from a `texture`-sized texture: `source`, else all of them; throws
// std::invalid_argument for an empty source or one not inside the texture.
PixelRect drawSource(const std::optional<PixelRect>& source, PixelSize texture);

// Throws std::invalid_argument naming the first window or logical-frame side of `desc` outside 1 .. 16384
// (a logical size of {0, 0} means the drawable area's own size).
void validateWindowDesc(const WindowDesc& desc);

}  // namespace engine
