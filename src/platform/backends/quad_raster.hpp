// Drawing a turned or mirrored textured quad straight into 32-bit ARGB pixels, smoothly (bilinear, with
// soft edges), for the off-screen software device.
//
//   engine::RasterTarget frame{pixels, pitchBytes, 1920, 1080};
//   engine::RasterSource picture{texels, pitchBytes, 128, 128};        // the part of a texture to draw
//   engine::rasterQuad(frame, {0, 0, 1920, 1080}, picture,
//                      {.centre = {960, 540}, .size = {256, 128}, .rotationDegrees = 30});
//
// SDL's software renderer turns a sprite by making a resampled copy of it on the heap for every draw, which
// costs ten to twenty upright draws; this walks the covered pixels once, samples the picture with
// premultiplied bilinear filtering (texels outside the picture count as transparent, so edges come out
// antialiased) and blends source-over, as SDL's blend mode does. It allocates nothing.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/math.hpp"

namespace engine {

// Pixels written by rasterQuad: ARGB8888 words, `pitch` bytes a row.
struct RasterTarget {
  std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int w = 0, h = 0;
};

// A clip rectangle in output pixels, inside the target.
struct RasterClip {
  int x = 0, y = 0, w = 0, h = 0;
};

// Pixels read by rasterQuad: ARGB8888 words with straight (not premultiplied) alpha, `pitch` bytes a row.
struct RasterSource {
  const std::uint32_t* pixels = nullptr;
  int pitch = 0;
  int w = 0, h = 0;
};

// Where and how the quad lands: output pixels, y down, turning clockwise.
struct RasterQuad {
  Vec2 centre{};
  Vec2 size{};
  float rotationDegrees = 0;
  bool flipX = false, flipY = false;
  // Colour and alpha factors, 0 to 255 (SDL's colour and alpha modulation).
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
};

// Blends `quad` of `source` over `target` within `clip`. Sizes must be positive and values finite (the device
// checks them first).
void rasterQuad(const RasterTarget& target, const RasterClip& clip, const RasterSource& source,
                const RasterQuad& quad);

// A quad's samples kept for drawing it again: premultiplied ARGB words, untinted, over `area` counted from
// the pixel its centre lies in (0 where the quad leaves the pixel alone). `area` is the part of `reach` (all
// the quad can touch, with its soft edge) that lay inside the frame when the samples were made: a quad
// hanging far off the frame (the salon's zoomed hand) keeps only what shows.
struct QuadSamples {
  RasterClip reach;
  RasterClip area;
  std::vector<std::uint32_t> pixels;
  std::vector<std::pair<int, int>> rows;  // per row of `area`: the columns [first, end) holding samples
};

// The whole pixel a quad's centre lies in, along one axis; a quad moved by whole pixels has the same samples.
int quadOrigin(float centre);
// The samples renderQuadSamples makes for `quad` within `window` (output pixels, the frame), counted from the
// quad's origin as QuadSamples::area is; empty (w or h 0) when the quad misses the window.
RasterClip quadSamplesArea(const RasterQuad& quad, const RasterClip& window);
// The samples rasterQuad would blend for `quad` (its tint left out), all of those within `window`; `out`'s
// buffers are reused.
void renderQuadSamples(const RasterSource& source, const RasterQuad& quad, const RasterClip& window,
                       QuadSamples& out);
// Makes again the samples that read `changed` (texels of `source`, the picture as it is now), after those
// texels changed (a stroke painted on a nail); the rest are kept. `quad` is the one the samples were made
// for, or one moved from it by whole pixels.
void refreshQuadSamples(const RasterSource& source, const RasterQuad& quad, const RasterClip& changed,
                        QuadSamples& out);
// Whether `samples` hold every sample a quad at `centre` (the one they were made for, or one moved from it by
// whole pixels) blends within `clip`.
bool quadSamplesCover(const QuadSamples& samples, Vec2 centre, const RasterClip& clip);
// Blends kept samples over `target` within `clip` for a quad at `centre` (the one they were made for, or one
// moved from it by whole pixels), with a tint: exactly the pixels rasterQuad would have drawn, where the
// samples cover them (quadSamplesCover).
void blendQuadSamples(const RasterTarget& target, const RasterClip& clip, const QuadSamples& samples,
                      Vec2 centre, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a);

}  // namespace engine
