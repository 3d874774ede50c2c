// Drawing a picture into another picture in memory, the way the off-screen device draws a turned, scaled or
// tinted sprite (premultiplied bilinear sampling with soft edges, blended source-over): for frames made away
// from the screen, such as a time-lapse's. It needs no device or runtime, so it may run on a worker thread.
//
//   engine::Image frame(960, 540, {255, 255, 255, 255});
//   engine::drawPicture(frame, {0, 0, 960, 540}, nail, {.centre = {480, 270}, .size = {64, 96},
//                                                      .rotationDegrees = 15, .tint = {1, 0.5f, 0.5f, 1}});
#pragma once

#include "platform/image.hpp"
#include "platform/render_device.hpp"

namespace engine {

// Blends `source` as `quad` (its texture, source rectangle and blend left out) over `target` within `clip`
// (target pixels, cut to the target). A quad of no size, or with a number that is not finite, draws nothing.
void drawPicture(Image& target, PixelRect clip, const Image& source, const QuadDraw& quad);

}  // namespace engine
