// The WebGL render device in a real browser: one frame of known draws read back, with the frame filling the
// canvas (read from the canvas) and with a frame twice the canvas's size (drawn letterboxed, and drawn again
// at its own size for the read-back), then the texture handles. Prints one line per check and finally
// "device-check: passed" or "device-check: N failed"; run.mjs loads it in headless Chromium.
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/backends/web/webgl_render_device.hpp"
#include "platform/image.hpp"

namespace {

using engine::Blend;
using engine::Image;
using engine::PixelRect;
using engine::Rgba8;
using engine::TextureHandle;

// Failed checks are only counted, so one wrong pixel does not stop the checks after it; main()
// turns the count into the last line.
int failures = 0;

void check(bool ok, const std::string& what) {
  if (!ok) ++failures;
  std::printf("device-check: %s %s\n", ok ? "ok" : "FAIL", what.c_str());
}

void expectPixel(const Image& image, int x, int y, Rgba8 want, const char* what) {
  const Rgba8 got = image.pixel(x, y);
  // Blending by one half may round either way.
  auto near = [](int a, int b) { return std::abs(a - b) <= 1; };
  const bool ok = near(got.r, want.r) && near(got.g, want.g) && near(got.b, want.b) && near(got.a, want.a);
  check(ok, std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) +
                "): " + std::to_string(got.r) + " " + std::to_string(got.g) + " " + std::to_string(got.b) +
                " " + std::to_string(got.a) + ", want " + std::to_string(want.r) + " " +
                std::to_string(want.g) + " " + std::to_string(want.b) + " " + std::to_string(want.a));
}

// The frame, in units of `k` output pixels: a 64 x 48 layout drawn at k = 1 or 2.
void drawAndRead(engine::WebGlRenderDevice& device, TextureHandle quarters, int k, bool ownAlpha) {
  // Quads and fills take float positions, while the clip rectangle below takes whole pixels and
  // uses k itself.
  const auto f = static_cast<float>(k);
  device.beginFrame({0, 0, 0, 1});
  device.fillRect({.centre = {8 * f, 8 * f}, .size = {16 * f, 16 * f}, .color = {1, 0, 0, 1}});
  // The 2 x 2 texture is stretched over x 32 to 48 and y 0 to 16, so each texel fills an 8 x 8
  // block and (36, 4) falls in the top-left one.
  device.drawQuad({.texture = quarters, .centre = {40 * f, 8 * f}, .size = {16 * f, 16 * f}});
  device.drawQuad({.texture = quarters, .centre = {40 * f, 30 * f}, .size = {16 * f, 16 * f}, .flipX = true});
  device.drawQuad(
      {.texture = quarters, .centre = {16 * f, 30 * f}, .size = {16 * f, 16 * f}, .rotationDegrees = 90});
  // The source is the single texel in column 1, row 0, so the whole quad comes out green.
  device.drawQuad({.texture = quarters,
                   .centre = {56 * f, 40 * f},
                   .size = {8 * f, 8 * f},
                   .source = PixelRect{1, 0, 1, 1}});
  // Half of 255 is 127.5, wanted as 128; the alpha stays 255 because the black below is opaque.
  device.fillRect({.centre = {56 * f, 8 * f}, .size = {8 * f, 8 * f}, .color = {1, 0, 0, 0.5f}});
  device.fillRect(
      {.centre = {56 * f, 20 * f}, .size = {8 * f, 8 * f}, .color = {1, 0, 0, 0.5f}, .blend = Blend::Opaque});
  // The tint multiplies each channel: red times (0, 1, 1) leaves black, while green is unchanged.
  device.drawQuad(
      {.texture = quarters, .centre = {40 * f, 44 * f}, .size = {8 * f, 8 * f}, .tint = {0, 1, 1, 1}});
  // The fill below covers the whole layout, so only the clip keeps it off the earlier draws; it
  // comes last so that a clip that fails spoils their samples too.
  device.setClip(PixelRect{0, 40 * k, 8 * k, 8 * k});
  device.fillRect({.centre = {32 * f, 24 * f}, .size = {64 * f, 48 * f}, .color = {0, 1, 0, 1}});
  // The same device draws the second pass, whose first draws lie outside this rectangle.
  device.setClip(std::nullopt);
  const Image frame = device.readPixels();
  device.present();

  check(frame.width() == 64 * k && frame.height() == 48 * k,
        "the read-back is the logical frame: " + std::to_string(frame.width()) + " x " +
            std::to_string(frame.height()));
  const Rgba8 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255},
      black{0, 0, 0, 255};
  struct Case {
    int x, y;
    Rgba8 want;
    const char* what;
  };
  // Positions are in layout units with row 0 on top, and the loop scales them: at k = 2 the sample
  // (36, 4) reads pixel (72, 8).
  const Case cases[] = {
      {1, 1, red, "a fill at the top-left is at the top of the read-back"},
      {20, 20, black, "the clear colour"},
      {36, 4, red, "texture's top-left quarter"},
      {44, 4, green, "texture's top-right quarter"},
      {36, 12, blue, "texture's bottom-left quarter"},
      {44, 12, white, "texture's bottom-right quarter"},
      {36, 26, green, "mirrored left-right"},
      {20, 26, red, "turned 90 degrees clockwise: top-left to top-right"},
      {12, 26, blue, "turned 90 degrees clockwise: bottom-left to top-left"},
      {56, 40, green, "a source rectangle"},
      {56, 8, {128, 0, 0, 255}, "half-transparent red over black"},
      {56,
       20,
       {255, 0, 0, static_cast<std::uint8_t>(ownAlpha ? 128 : 255)},
       "the opaque blend copies colour"},
      {38, 42, black, "cyan tint on red"},
      {42, 42, green, "cyan tint on green"},
      {4, 44, green, "inside the clip"},
      {12, 44, black, "outside the clip"},
  };
  for (const Case& c : cases)
    expectPixel(frame, c.x * k, c.y * k, c.want, c.what);
}

}  // namespace

int main() {
  try {
    // A size of {0, 0} leaves the frame size to the canvas, which has to be 64 x 48 for the layout
    // to fit at k = 1.
    auto device = engine::WebGlRenderDevice::create("#screen", {0, 0});
    check(device->outputSize() == engine::PixelSize{64, 48}, "the frame takes the canvas's size");
    // Four different colours, so that a flip, a turn or swapped rows each changes what a sample
    // reads.
    Image quarters(2, 2);
    quarters.setPixel(0, 0, {255, 0, 0, 255});
    quarters.setPixel(1, 0, {0, 255, 0, 255});
    quarters.setPixel(0, 1, {0, 0, 255, 255});
    quarters.setPixel(1, 1, {255, 255, 255, 255});
    // Nearest keeps each quarter one solid colour when stretched; smoothing would mix neighbouring
    // texels into the samples.
    const TextureHandle texture = device->createTexture(quarters, engine::TextureFilter::Nearest);

    std::printf("device-check: the frame fills the canvas\n");
    drawAndRead(*device, texture, 1, false);  // the canvas has no alpha of its own
    std::printf("device-check: a frame twice the canvas's size\n");
    // Only the frame doubles, not the canvas. The read-back then keeps the alpha that was drawn,
    // so the opaque half-transparent fill reads 128 instead of 255.
    device->resizeOutput({128, 96});
    check(device->isValid(texture), "a window's device keeps its textures across a resize");
    drawAndRead(*device, texture, 2, true);

    device->destroyTexture(texture);
    check(!device->isValid(texture), "a destroyed texture's handle reads as invalid");
    // The new texture takes over the freed index, so only the generation tells the old handle from
    // the new one.
    const TextureHandle reused = device->createTexture(quarters);
    check(reused.index == texture.index && reused.generation != texture.generation,
          "the slot is reused with a new generation");
    check(!device->isValid(texture), "the old handle stays invalid after the slot's reuse");
    // The stale handle is used inside an open frame while its slot holds a live texture, so the
    // draw has to be refused for the generation.
    device->beginFrame({0, 0, 0, 1});
    bool threw = false;
    try {
      device->drawQuad({.texture = texture, .centre = {1, 1}, .size = {1, 1}});
    } catch (const std::invalid_argument&) {
      threw = true;
    }
    check(threw, "drawing with the stale handle throws");
    device->present();
  } catch (const std::exception& e) {
    // An exception that gets here skips the remaining checks but counts as a failure, so the
    // closing line is still printed.
    check(false, std::string("unexpected exception: ") + e.what());
  }
  if (failures == 0)
    std::printf("device-check: passed\n");
  else
    std::printf("device-check: %d failed\n", failures);
  // The exit code is 0 even after failures; the outcome is in the printed line.
  return 0;
}
