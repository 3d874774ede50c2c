/*
 * Draws small scenes through a render device and checks the pixels read back, first on an
 * off-screen device and then on windowed ones opened with SDL's dummy driver. A typical test makes
 * a texture, begins a frame, draws and calls readPixels before present, since a presented frame
 * can no longer be read. Plain cases compare chosen pixels with values worked out by hand. Cases
 * about repeated draws compare whole frames with those of a newly made device that has nothing
 * kept from earlier draws. The windowed fixture also changes the process environment and the
 * shared log, and puts the driver variable back afterwards.
 */
#include "platform/render_device.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/video.hpp"
#include "platform/log.hpp"

namespace engine {
namespace {

constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255};
constexpr Rgba8 kGrey{60, 60, 60, 255};
// The same grey as kGrey, written as floats: 60 / 255 converts back to exactly 60, so pixels that
// no draw touched can be compared with kGrey at zero tolerance.
constexpr Color kGreyClear{60 / 255.0f, 60 / 255.0f, 60 / 255.0f, 1};

// Calls colourAt once for each pixel, row by row, with (0, 0) as the top-left corner.
Image makeImage(int width, int height, const std::function<Rgba8(int, int)>& colourAt) {
  Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, colourAt(x, y));
  return image;
}

// Red top-left, green top-right, blue bottom-left, white bottom-right.
Image quadrants(int side) {
  return makeImage(side, side, [side](int x, int y) {
    // The middle column and row belong to the right and bottom quarters: with side 64, 0..31 is
    // left or top and 32..63 is right or bottom.
    const bool right = x >= side / 2, bottom = y >= side / 2;
    return bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
  });
}

// Compares channel by channel, alpha included. The bytes widen to int before the subtraction, so 3
// - 5 gives -2 and not a wrapped value; tolerance 0 asks for an exact match.
bool near(Rgba8 got, Rgba8 want, int tolerance) {
  auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) && close(got.a, want.a);
}

// Goes through std::to_string because a byte-sized channel streamed directly would print as a
// character.
std::string text(Rgba8 c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

// GoogleTest builds a new fixture object for each test, so textures, clips and kept samples do not
// carry over from one test to the next.
class HeadlessDevice : public ::testing::Test {
 protected:
  // No display is involved: the device must work with DISPLAY unset and without SDL's video subsystem.
  std::unique_ptr<RenderDevice> device = createHeadlessRenderDevice(400, 300);

  // Expects each listed pixel of the frame drawn so far.
  void expectPixels(const std::vector<std::pair<std::pair<int, int>, Rgba8>>& expected, int tolerance = 0) {
    // Read once for the whole list. The frame stays open afterwards, so a test can check, draw
    // more and check again, as the clip test does; a frame must have been begun and not yet
    // presented.
    const Image frame = device->readPixels();
    for (const auto& [at, colour] : expected) {
      const Rgba8 got = frame.pixel(at.first, at.second);
      EXPECT_TRUE(near(got, colour, tolerance)) << "pixel (" << at.first << ", " << at.second << ") is "
                                                << text(got) << ", expected " << text(colour);
    }
  }
};

TEST(HeadlessRenderDevice, ClearColourReadsBackOverTheWholeFrame) {
  auto device = createHeadlessRenderDevice(1920, 1080);
  EXPECT_EQ(device->outputSize(), (PixelSize{1920, 1080}));
  // Chosen to land on whole bytes: 0.2 x 255 = 51, 0.4 x 255 = 102 and 0.6 x 255 = 153, so the
  // comparison below needs no tolerance.
  device->beginFrame({0.2f, 0.4f, 0.6f, 1});
  const Image frame = device->readPixels();
  ASSERT_EQ(frame.width(), 1920);
  ASSERT_EQ(frame.height(), 1080);
  const Rgba8 want{51, 102, 153, 255};
  // Mismatches are counted and checked once, since an expectation for each of the 2,073,600 pixels
  // could flood the output.
  int wrong = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      wrong += frame.pixel(x, y) != want;
  EXPECT_EQ(wrong, 0);
  device->present();
  // present closes the frame, so there is nothing left to read until the next beginFrame.
  EXPECT_THROW(device->readPixels(), std::logic_error);

  EXPECT_THROW(createHeadlessRenderDevice(0, 10), std::invalid_argument);
}

TEST_F(HeadlessDevice, OpaqueQuadLandsCentredWithItsTopRowUp) {
  // The colour changes at texture row 30. The quad's top is at 150 - 30 = 120, so the change falls
  // at screen row 150: (249, 149) is still red and (150, 150) is already green.
  const TextureHandle tex =
      device->createTexture(makeImage(100, 60, [](int, int y) { return y < 30 ? kRed : kGreen; }));
  device->beginFrame(kGreyClear);
  device->drawQuad({.texture = tex, .centre = {200, 150}, .size = {100, 60}, .blend = Blend::Opaque});
  // Covers x 150..249 and y 120..179, red rows on top (smaller y).
  expectPixels({{{150, 120}, kRed},
                {{249, 149}, kRed},
                {{150, 150}, kGreen},
                {{249, 179}, kGreen},
                {{149, 150}, kGrey},
                {{250, 150}, kGrey},
                {{200, 119}, kGrey},
                {{200, 180}, kGrey}});
}

// Each case lists the colours expected in the four quarters after the turn. At 90 degrees the
// bottom-left quarter moves to the top left, so blue comes first. With flipX as well, the mirrored
// rows are green, red over white, blue, and the turn then gives white, green over blue, red.
TEST_F(HeadlessDevice, FlipsAndRotationsTurnTheQuadClockwiseOnScreen) {
  const TextureHandle tex = device->createTexture(quadrants(64));
  struct Case {
    float degrees;
    bool flipX, flipY;
    Rgba8 topLeft, topRight, bottomLeft, bottomRight;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {0,   false, false, kRed,   kGreen, kBlue,  kWhite},
      {360, false, false, kRed,   kGreen, kBlue,  kWhite},
      {0,   true,  false, kGreen, kRed,   kWhite, kBlue},
      {0,   false, true,  kBlue,  kWhite, kRed,   kGreen},
      {90,  false, false, kBlue,  kRed,   kWhite, kGreen},
      {-90, false, false, kGreen, kWhite, kRed,   kBlue},
      {180, false, false, kWhite, kBlue,  kGreen, kRed},
      {450, false, false, kBlue,  kRed,   kWhite, kGreen},
      {90,  true,  false, kWhite, kGreen, kBlue,  kRed},  // mirrored first, then turned
  };
  // clang-format on
  for (const Case& c : cases) {
    // Tags a failed pixel with its case, because the failure text itself names only the
    // coordinates and colours.
    SCOPED_TRACE(std::to_string(c.degrees) + " degrees, flip x " + std::to_string(c.flipX) + ", flip y " +
                 std::to_string(c.flipY));
    device->beginFrame(kGreyClear);
    device->drawQuad({.texture = tex,
                      .centre = {200, 150},
                      .size = {64, 64},
                      .rotationDegrees = c.degrees,
                      .flipX = c.flipX,
                      .flipY = c.flipY,
                      .blend = Blend::Opaque});
    // The square covers x 168..231 and y 118..181, and a multiple of 90 degrees maps it onto
    // itself. The four probes sit in the middle of the quarters, 16 pixels from the edges, and
    // (200, 110) lies just above the square.
    expectPixels({{{184, 134}, c.topLeft},
                  {{216, 134}, c.topRight},
                  {{184, 166}, c.bottomLeft},
                  {{216, 166}, c.bottomRight},
                  {{200, 110}, kGrey}});
  }
}

// Probes at (120, 150) and (280, 150) would be white if the quad were not turned, since it would
// then cover x 100..299. The inner and outer probes stay a few pixels off the turned edges, so how
// an edge pixel is rounded does not matter.
TEST_F(HeadlessDevice, QuadTurnedNinetyDegreesCoversTheTurnedArea) {
  const TextureHandle tex = device->createTexture(Image(200, 40, kWhite));
  device->beginFrame(kGreyClear);
  device->drawQuad({.texture = tex, .centre = {200, 150}, .size = {200, 40}, .rotationDegrees = 90});
  // Now 40 wide (x 180..219) and 200 high (y 50..249).
  expectPixels({{{200, 55}, kWhite},
                {{200, 244}, kWhite},
                {{183, 150}, kWhite},
                {{216, 150}, kWhite},
                {{120, 150}, kGrey},
                {{280, 150}, kGrey},
                {{175, 150}, kGrey},
                {{200, 45}, kGrey},
                {{200, 255}, kGrey}});
}

// Alpha blending takes source x alpha + background x (1 - alpha). Quarter-alpha green over red
// gives 255 x 0.75 = 191 red and 255 x 0.25 = 64 green. A tint multiplies the texel first: (200,
// 100, 50) by (0.5, 1, 0.2) is (100, 100, 10). Opaque skips the mixing and writes the source alpha
// into the frame, hence 128 and 64 there.
TEST_F(HeadlessDevice, TintAlphaAndBlendingGiveTheExpectedPixel) {
  struct Case {
    const char* name;
    Rgba8 texel;  // the texture's colour; unused by fills
    Color tint;   // the quad's tint or the fill's colour
    Blend blend;
    // Selects fillRect over drawQuad; the texture is still created for fills but not drawn.
    bool fill;
    Color background;
    Rgba8 expected;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"half-alpha red tint over blue",      kWhite,               {1, 0, 0, 0.5f},    Blend::Alpha,  false, {0, 0, 1, 1}, {128, 0, 127, 255}},
      {"half-transparent texel over black",  {255, 255, 255, 128}, {},                 Blend::Alpha,  false, {0, 0, 0, 1}, {128, 128, 128, 255}},
      {"colour tint multiplies",             {200, 100, 50, 255},  {0.5f, 1, 0.2f, 1}, Blend::Alpha,  false, {0, 0, 0, 1}, {100, 100, 10, 255}},
      {"opaque copies colour and alpha",     {255, 255, 255, 128}, {},                 Blend::Opaque, false, {0, 0, 1, 1}, {255, 255, 255, 128}},
      {"quarter-alpha green fill over red",  {},                   {0, 1, 0, 0.25f},   Blend::Alpha,  true,  {1, 0, 0, 1}, {191, 64, 0, 255}},
      {"opaque fill replaces",               {},                   {0, 1, 0, 0.25f},   Blend::Opaque, true,  {1, 0, 0, 1}, {0, 255, 0, 64}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureHandle tex = device->createTexture(Image(16, 16, c.texel));
    device->beginFrame(c.background);
    if (c.fill)
      device->fillRect({.centre = {100, 100}, .size = {16, 16}, .color = c.tint, .blend = c.blend});
    else
      device->drawQuad(
          {.texture = tex, .centre = {100, 100}, .size = {16, 16}, .tint = c.tint, .blend = c.blend});
    // Two steps of tolerance leave room for rounding halves such as 127.5 either way.
    expectPixels({{{100, 100}, c.expected}}, 2);
    device->destroyTexture(tex);
  }
}

// A background drawn over the whole frame stands in for the clear; anything less must leave the clear
// showing.
TEST_F(HeadlessDevice, FrameCoveringDrawsReplaceTheClearAndSmallerOnesKeepIt) {
  // The two probes tell a full cover from a partial one: the corner shows whether the clear is
  // still there, the middle whether the draw arrived. A width of 398 centred on 201 covers x
  // 2..399, so column 0 keeps the grey; a height of 298 centred on 151 likewise starts at row 2.
  struct Case {
    const char* name;
    bool fill;
    Vec2 centre, size;
    Blend blend;
    Rgba8 corner, middle;  // pixels (0, 0) and (200, 150)
  };
  // Alpha 0.25 becomes 64, matching the texel of the picture below, so fills and pictures share
  // their expected values. Blended over grey 60 it gives 60 x 0.75 = 45 for red and blue, and 45 +
  // 64 = 109 for green.
  const Color green{0, 1, 0, 0.25f};
  // clang-format off
  const std::vector<Case> cases = {
      {"opaque fill over the frame",       true,  {200, 150}, {400, 300}, Blend::Opaque, {0, 255, 0, 64},    {0, 255, 0, 64}},
      {"opaque fill past every edge",      true,  {200, 150}, {420, 320}, Blend::Opaque, {0, 255, 0, 64},    {0, 255, 0, 64}},
      {"opaque fill one pixel short",      true,  {201, 150}, {398, 300}, Blend::Opaque, kGrey,              {0, 255, 0, 64}},
      {"blended fill over the frame",      true,  {200, 150}, {400, 300}, Blend::Alpha,  {45, 109, 45, 255}, {45, 109, 45, 255}},
      {"opaque picture over the frame",    false, {200, 150}, {400, 300}, Blend::Opaque, {0, 255, 0, 64},    {0, 255, 0, 64}},
      {"opaque picture one pixel short",   false, {200, 151}, {400, 298}, Blend::Opaque, kGrey,              {0, 255, 0, 64}},
  };
  // clang-format on
  const TextureHandle tex = device->createTexture(Image(4, 4, Rgba8{0, 255, 0, 64}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device->beginFrame(kGreyClear);
    if (c.fill)
      device->fillRect({.centre = c.centre, .size = c.size, .color = green, .blend = c.blend});
    else
      device->drawQuad({.texture = tex, .centre = c.centre, .size = c.size, .blend = c.blend});
    expectPixels({{{0, 0}, c.corner}, {{200, 150}, c.middle}}, 1);
    device->present();
  }
}

// One device goes through the clip's whole life: set, set to nothing visible, lifted, and dropped
// by a new frame. Order matters, because each check relies on what the earlier steps left in the
// frame.
TEST_F(HeadlessDevice, ClipCutsDrawsUntilClearedOrTheNextFrame) {
  const FillDraw everything{.centre = {200, 150}, .size = {400, 300}, .color = {1, 0, 0, 1}};
  device->beginFrame(kGreyClear);
  // Covers x 50..149 and y 40..119; the probes below sit on the first and last pixels inside and
  // on the first ones outside.
  device->setClip(PixelRect{50, 40, 100, 80});
  device->fillRect(everything);
  expectPixels({{{50, 40}, kRed},
                {{149, 119}, kRed},
                {{49, 40}, kGrey},
                {{150, 40}, kGrey},
                {{50, 39}, kGrey},
                {{50, 120}, kGrey}});

  // A clip with nothing of the output in it hides everything, where SDL alone would clip nothing.
  device->setClip(PixelRect{500, 0, 10, 10});
  device->fillRect(everything);
  // This clip lies within the output but has no area, which must also hide everything and not
  // count as having no clip.
  device->setClip(PixelRect{10, 10, 0, 0});
  device->fillRect(everything);
  expectPixels({{{300, 200}, kGrey}});

  // nullopt lifts the clip. The small blue fill then reaches (300, 200), which both empty clips
  // had kept grey.
  device->setClip(std::nullopt);
  device->fillRect({.centre = {300, 200}, .size = {10, 10}, .color = {0, 0, 1, 1}});
  expectPixels({{{300, 200}, kBlue}});

  // Pixel (300, 200) is outside this clip, so it can turn red only if beginFrame dropped the clip.
  device->setClip(PixelRect{0, 0, 10, 10});
  device->beginFrame(kGreyClear);
  device->fillRect(everything);
  expectPixels({{{300, 200}, kRed}});

  EXPECT_THROW(device->setClip(PixelRect{0, 0, -1, 5}), std::invalid_argument);
}

TEST_F(HeadlessDevice, TextureRoundTripsFromImageAndSourceRectsPickPart) {
  // A fixed seed makes the same picture on every run. Random alpha bytes are included so that a
  // lost or blended alpha shows up.
  std::mt19937 random(11);
  Image image(37, 23);
  for (auto& byte : image.bytes())
    byte = static_cast<std::uint8_t>(random());
  const TextureHandle tex = device->createTexture(image, TextureFilter::Nearest);
  EXPECT_EQ(device->textureSize(tex), (PixelSize{37, 23}));

  device->beginFrame(kGreyClear);
  // Top-left corner at (10, 20); an opaque copy keeps every channel, alpha included.
  device->drawQuad(
      {.texture = tex, .centre = {10 + 18.5f, 20 + 11.5f}, .size = {37, 23}, .blend = Blend::Opaque});
  // Both sides of the texture are odd, so the centre needs the half pixels: 10 + 37 / 2 = 28.5.
  // With the quad as large as the texture, texel (x, y) falls on pixel (10 + x, 20 + y).
  const Image frame = device->readPixels();
  int wrong = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      wrong += frame.pixel(10 + x, 20 + y) != image.pixel(x, y);
  EXPECT_EQ(wrong, 0);

  // The bottom-right quadrant alone, stretched over the quad.
  const TextureHandle parts = device->createTexture(quadrants(64));
  device->beginFrame(kGreyClear);
  // The 32 x 32 source is stretched to 100 x 100, covering x 150..249. The red, green and blue
  // quarters touch the source's top-left corner, so the probe at (152, 102) would show them if
  // sampling reached past the source rectangle.
  device->drawQuad(
      {.texture = parts, .centre = {200, 150}, .size = {100, 100}, .source = PixelRect{32, 32, 32, 32}});
  expectPixels({{{152, 102}, kWhite}, {{200, 150}, kWhite}, {{247, 197}, kWhite}});
}

TEST_F(HeadlessDevice, UpdatingATextureChangesOnlyTheGivenArea) {
  Image image(30, 20, kRed);
  const TextureHandle tex = device->createTexture(image, TextureFilter::Nearest);
  // The image changes everywhere, but only its area (5, 4, 10 x 6) is sent.
  image.fill(kGreen);
  // The whole image is passed, with the same size as the texture; the area picks the texels to
  // copy from it, at the same position in both.
  device->updateTexture(tex, image, {5, 4, 10, 6});
  device->updateTexture(tex, image, {0, 0, 0, 0});  // empty: nothing
  device->beginFrame(kGreyClear);
  // Centred on half its size, the quad starts at (0, 0), so frame coordinates equal texel
  // coordinates in the loop below.
  device->drawQuad({.texture = tex, .centre = {15, 10}, .size = {30, 20}, .blend = Blend::Opaque});
  const Image frame = device->readPixels();
  int wrong = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // The area's far edges are exclusive: x 5..14 and y 4..9 are green, everything around them
      // stays red.
      const bool inside = x >= 5 && x < 15 && y >= 4 && y < 10;
      wrong += frame.pixel(x, y) != (inside ? kGreen : kRed);
    }
  EXPECT_EQ(wrong, 0);

  // Inputs that updateTexture must refuse, each with its full message. In the first, 25 + 6 = 31
  // passes the width of 30 by a single texel.
  struct Case {
    TextureHandle texture;
    Image image;
    PixelRect area;
    std::string message;
  } cases[] = {
      {tex,
       Image(30, 20),
       {25, 0, 6, 1},
       "updateTexture: area (25, 0, 6 x 1) is not inside the 30 x 20 texture"},
      {tex,
       Image(30, 20),
       {-1, 0, 2, 2},
       "updateTexture: area (-1, 0, 2 x 2) is not inside the 30 x 20 texture"},
      {tex,
       Image(30, 20),
       {0, 0, -2, 2},
       "updateTexture: area (0, 0, -2 x 2) is not inside the 30 x 20 texture"},
      {tex, Image(20, 20), {0, 0, 1, 1}, "updateTexture: the image is 20 x 20 pixels, the texture 30 x 20"},
      {TextureHandle{},
       Image(30, 20),
       {0, 0, 1, 1},
       "updateTexture: texture handle (slot 0, generation 0) is none"},
  };
  for (const Case& c : cases) {
    try {
      device->updateTexture(c.texture, c.image, c.area);
      // Reached only when nothing was thrown; an exception of another type leaves the loop and
      // fails the test.
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

// A turned quad drawn again as before is blended from samples kept from its first draw; the frame must be the
// one drawing it afresh gives, also moved by whole pixels, tinted otherwise, and after its texture changed.
TEST_F(HeadlessDevice, ATurnedQuadDrawnAgainGivesTheSamePixelsAsDrawnAfresh) {
  // Colours rise along x and y without wrapping (39 x 6 = 234, 29 x 8 = 232), so a sample taken
  // from the wrong place changes the result. The five left columns are partly transparent, so the
  // background counts too.
  const Image picture = makeImage(40, 30, [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 8), 200,
                 static_cast<std::uint8_t>(x < 5 ? 120 : 255)};
  });
  auto frameOf = [](RenderDevice& d, TextureHandle t, std::vector<QuadDraw> quads) {
    d.beginFrame(kGreyClear);
    for (QuadDraw& q : quads) {
      q.texture = t;
      d.drawQuad(q);
    }
    return d.readPixels();
  };
  // The quarter and half pixel in the centre matter: moved shifts it by exactly (131, 70), which
  // keeps the same fractions, so the same samples still fit.
  const QuadDraw still{.centre = {100.25f, 80.5f}, .size = {60, 45}, .rotationDegrees = 33};
  QuadDraw moved = still;
  moved.centre = {231.25f, 150.5f};
  QuadDraw tinted = moved;
  tinted.tint = {1, 0.5f, 0.25f, 0.6f};
  const std::vector<QuadDraw> scene{still, moved, tinted};

  const TextureHandle kept = device->createTexture(picture);
  const Image first = frameOf(*device, kept, scene);  // the still quad afresh, the others from its samples
  EXPECT_EQ(frameOf(*device, kept, scene), first);
  // Each quad alone, from the kept samples, against a device that never saw it and draws it afresh.
  for (const QuadDraw& quad : scene) {
    auto fresh = createHeadlessRenderDevice(400, 300);
    EXPECT_EQ(frameOf(*device, kept, {quad}), frameOf(*fresh, fresh->createTexture(picture), {quad}))
        << "quad at " << quad.centre.x << ", " << quad.centre.y;
  }
  // A changed texture is not drawn from the old samples.
  Image changed = picture;
  changed.setPixel(20, 15, kGreen);
  // Only the changed texel is sent, yet kept samples that used it must no longer be drawn.
  device->updateTexture(kept, changed, {20, 15, 1, 1});
  auto fresh = createHeadlessRenderDevice(400, 300);
  EXPECT_EQ(frameOf(*device, kept, {moved}), frameOf(*fresh, fresh->createTexture(changed), {moved}));
  // Proves that the green texel is visible at all; without this, the comparison above could pass
  // on a change that nobody sees.
  EXPECT_NE(frameOf(*device, kept, scene), first);
}

// Draws `quads` of texture `t` in a frame of its own and reads the frame back.
Image frameOf(RenderDevice& d, TextureHandle t, std::vector<QuadDraw> quads) {
  d.beginFrame(kGreyClear);
  for (QuadDraw& q : quads) {
    // The quads are a copy, so the caller's list stays as it was and can be drawn on another
    // device, where the texture has a different handle.
    q.texture = t;
    d.drawQuad(q);
  }
  return d.readPixels();
}

// What a device that never saw the picture draws for `quads`.
Image drawnAfresh(const Image& picture, const std::vector<QuadDraw>& quads) {
  // A new device for each call is the reference: it has no samples from earlier draws to reuse.
  auto fresh = createHeadlessRenderDevice(400, 300);
  return frameOf(*fresh, fresh->createTexture(picture), quads);
}

// Neighbouring texels differ, so a misplaced sample shows, and the four left columns are partly
// transparent. Tall pictures wrap: row 37 gives 259, stored as 3, which does no harm to a
// comparison between two devices.
Image gradient(int width, int height) {
  return makeImage(width, height, [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(x * 5), static_cast<std::uint8_t>(y * 7), 180,
                 static_cast<std::uint8_t>(x < 4 ? 100 : 255)};
  });
}

// A quad hanging off the frame keeps only the samples that show; moved by whole pixels to show more of it,
// it is drawn as a device that never saw it draws it, and so is it back where it was.
TEST_F(HeadlessDevice, AQuadPartlyOffTheFrameDrawsTheSameWhereverItMoves) {
  const Image picture = gradient(50, 40);
  // Before the turn the quad spans rows 160 to 420 of a frame 300 high, so a large part of it lies
  // below the edge.
  const QuadDraw low{.centre = {200.25f, 290.5f}, .size = {330, 260}, .rotationDegrees = 7};
  QuadDraw up = low;
  // A whole-pixel move keeps the fraction .5 but brings in rows that were off the frame before,
  // for which the samples of the low position are not enough.
  up.centre.y -= 130;
  const TextureHandle kept = device->createTexture(picture);
  const Image first = frameOf(*device, kept, {low});
  EXPECT_EQ(frameOf(*device, kept, {low}), first);  // from its samples
  EXPECT_EQ(frameOf(*device, kept, {low}), first);
  EXPECT_EQ(frameOf(*device, kept, {up}), drawnAfresh(picture, {up}));
  EXPECT_EQ(frameOf(*device, kept, {up}), drawnAfresh(picture, {up}));
  EXPECT_EQ(frameOf(*device, kept, {low}), first);
}

// One parameter set for PaintedQuad: a quad to keep and the area of its picture that changes while
// it is kept.
struct PaintedCase {
  const char* name;
  QuadDraw quad;
  PixelRect changed;  // texels painted each frame, moved along by one texel a frame
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter, which
// would otherwise appear as raw bytes.
void PrintTo(const PaintedCase& c, std::ostream* os) {
  *os << c.name;
}

// Carries only the parameter; the test body makes its own device.
class PaintedQuad : public ::testing::TestWithParam<PaintedCase> {};

// A kept quad whose picture is painted a few texels at a time (a nail in the salon) makes only those samples
// again: every frame equals what a device drawing the changed picture afresh gives, at the picture's edges
// too.
TEST_P(PaintedQuad, DrawsAsTheChangedPictureDrawnAfresh) {
  auto device = createHeadlessRenderDevice(400, 300);
  Image picture = gradient(48, 36);
  const TextureHandle texture = device->createTexture(picture);
  const PaintedCase& c = GetParam();
  frameOf(*device, texture, {c.quad});
  frameOf(*device, texture, {c.quad});  // kept from here on
  for (int step = 0; step < 3; ++step) {
    PixelRect area = c.changed;
    // Keeps the moving area inside the picture. An area at x 20 goes to 20, 21 and 22, while one
    // at x 45 and 3 wide stays at 48 - 3 = 45, because updateTexture rejects an area that leaves
    // the texture.
    area.x = std::min(area.x + step, picture.width() - area.w);
    for (int y = area.y; y < area.y + area.h; ++y)
      for (int x = area.x; x < area.x + area.w; ++x)
        picture.setPixel(
            x, y, step == 1 ? Rgba8{0, 0, 0, 0} : Rgba8{250, static_cast<std::uint8_t>(40 * step), 10, 255});
    // Painted texels stay in the picture from step to step, and step 1 makes its area fully
    // transparent, so the samples must follow changes in alpha as well as in colour. Only this
    // step's area is sent.
    device->updateTexture(texture, picture, area);
    EXPECT_EQ(frameOf(*device, texture, {c.quad}), drawnAfresh(picture, {c.quad})) << "after step " << step;
  }
}

// The cases vary angle, scale, flip and the edge that is painted; the last one hangs off the top
// and right of the frame. The names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    HeadlessDevice, PaintedQuad,
    ::testing::Values(
        PaintedCase{"inside_turned",
                    {.centre = {200.5f, 150.25f}, .size = {110, 80}, .rotationDegrees = 33},
                    {20, 15, 3, 2}},
        PaintedCase{"corner_scaled_up", {.centre = {180.0f, 140.0f}, .size = {106, 79}}, {0, 0, 2, 2}},
        PaintedCase{"right_edge_flipped",
                    {.centre = {220.75f, 160.5f}, .size = {60, 45}, .rotationDegrees = -11, .flipX = true},
                    {45, 10, 3, 26}},
        PaintedCase{"bottom_edge_shrunk", {.centre = {100.5f, 90.5f}, .size = {30, 22}}, {5, 33, 20, 3}},
        PaintedCase{"off_the_frame",
                    {.centre = {395.5f, 10.5f}, .size = {120, 90}, .rotationDegrees = 90},
                    {10, 0, 30, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// A scaled opaque picture that stays still is copied from the pixels SDL stretched for it: the same frames as
// drawn afresh, also after its picture changed, and when a clip cuts it (which SDL stretches otherwise).
TEST_F(HeadlessDevice, AStillScaledOpaquePictureGivesTheSamePixelsAsStretchedAfresh) {
  Image picture = makeImage(64, 48, [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5),
                 static_cast<std::uint8_t>(x ^ y), 255};
  });
  const QuadDraw photo{
      .centre = {150, 120}, .size = {157, 93}, .source = PixelRect{3, 2, 58, 44}, .blend = Blend::Opaque};
  QuadDraw moved = photo;
  // Moved by whole pixels, (101, 60), and overlapping the first picture, so the drawing order
  // shows in the result too.
  moved.centre = {251, 180};
  const TextureHandle kept = device->createTexture(picture);
  const Image afresh = drawnAfresh(picture, {photo, moved});
  // Repeated so that the first draw and the later, repeated ones are all held to the same
  // reference frame.
  for (int frame = 0; frame < 4; ++frame)
    EXPECT_EQ(frameOf(*device, kept, {photo, moved}), afresh) << "frame " << frame;
  // Texel (30, 20) lies inside the source rectangle, so the change has to appear in the stretched
  // picture.
  picture.setPixel(30, 20, kGreen);
  device->updateTexture(kept, picture, {30, 20, 1, 1});
  EXPECT_EQ(frameOf(*device, kept, {photo}), drawnAfresh(picture, {photo}));
  // The same check again: the line above tests the draw right after the change, this one a repeat
  // of it.
  EXPECT_EQ(frameOf(*device, kept, {photo}), drawnAfresh(picture, {photo}));
  // The clip covers x 100..189 and y 100..159, wholly within the picture, so all four sides are
  // cut. It is set after beginFrame, which would drop it.
  auto clipped = [&](RenderDevice& d, TextureHandle t) {
    d.beginFrame(kGreyClear);
    d.setClip(PixelRect{100, 100, 90, 60});
    QuadDraw q = photo;
    q.texture = t;
    d.drawQuad(q);
    return d.readPixels();
  };
  auto fresh = createHeadlessRenderDevice(400, 300);
  EXPECT_EQ(clipped(*device, kept), clipped(*fresh, fresh->createTexture(picture)));
}

TEST_F(HeadlessDevice, StaleHandlesReadInvalidAndDrawingWithThemIsAClearError) {
  const TextureHandle first = device->createTexture(Image(8, 4, kRed));
  EXPECT_TRUE(device->isValid(first));
  device->destroyTexture(first);
  EXPECT_FALSE(device->isValid(first));
  EXPECT_EQ(device->textureSize(first), std::nullopt);

  // The freed slot is reused under a new generation; the old handle stays dead.
  const TextureHandle second = device->createTexture(Image(2, 2, kBlue));
  // The slot number is the same, so the two handles differ only in their generation; that is what
  // isValid has to compare.
  EXPECT_EQ(second.index, first.index);
  EXPECT_NE(second, first);
  EXPECT_FALSE(device->isValid(first));
  device->destroyTexture(first);  // ignored: it must not free the new texture
  EXPECT_TRUE(device->isValid(second));
  EXPECT_EQ(device->textureSize(second), (PixelSize{2, 2}));

  device->beginFrame(kGreyClear);
  // Returns the message of the rejected draw, or "no error" when it was accepted, so that the
  // checks below fail with readable text. It needs the frame begun above, since drawing outside a
  // frame is an error of its own.
  auto drawError = [&](TextureHandle tex) {
    try {
      device->drawQuad({.texture = tex, .centre = {10, 10}, .size = {8, 8}});
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_NE(drawError(first).find("stale"), std::string::npos) << drawError(first);
  EXPECT_NE(drawError(TextureHandle{}).find("none"), std::string::npos) << drawError(TextureHandle{});
  EXPECT_FALSE(device->isValid(TextureHandle{}));
  // The refused draws must have left the frame as it was cleared.
  expectPixels({{{10, 10}, kGrey}});
}

TEST_F(HeadlessDevice, BadDrawsAreRejectedAndHarmlessOnesDrawNothing) {
  const TextureHandle tex = device->createTexture(Image(32, 32, kRed));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // No frame has been begun yet, so even a valid quad is refused.
  EXPECT_THROW(device->drawQuad({.texture = tex, .centre = {10, 10}, .size = {8, 8}}), std::logic_error);
  device->beginFrame(kGreyClear);

  // Each entry has one bad value among otherwise good ones. The first source ends at 20 + 16 = 36,
  // past the 32 texels of the picture.
  const std::vector<std::pair<const char*, QuadDraw>> rejected = {
      {"source outside",
       {.texture = tex, .centre = {10, 10}, .size = {8, 8}, .source = PixelRect{20, 0, 16, 16}}},
      {"empty source",
       {.texture = tex, .centre = {10, 10}, .size = {8, 8}, .source = PixelRect{0, 0, 0, 16}}},
      {"nan centre", {.texture = tex, .centre = {nan, 10}, .size = {8, 8}}},
      {"nan angle", {.texture = tex, .centre = {10, 10}, .size = {8, 8}, .rotationDegrees = nan}},
      {"huge size", {.texture = tex, .centre = {10, 10}, .size = {1e12f, 8}}},
  };
  for (const auto& [name, quad] : rejected)
    EXPECT_THROW(device->drawQuad(quad), std::invalid_argument) << name;
  EXPECT_THROW(device->fillRect({.centre = {10, nan}, .size = {8, 8}}), std::invalid_argument);
  EXPECT_THROW(device->createTexture(Image()), std::invalid_argument);

  // Zero size and far off screen are simply nothing to see.
  device->drawQuad({.texture = tex, .centre = {200, 150}, .size = {0, 50}});
  device->drawQuad({.texture = tex, .centre = {1e15f, 150}, .size = {50, 50}, .rotationDegrees = 30});
  // A negative size counts as empty and is not an error, unlike the huge and NaN values above.
  device->fillRect({.centre = {200, 150}, .size = {-5, 50}});
  expectPixels({{{200, 150}, kGrey}});
}

// SDL's dummy video driver opens windows without a display and offers no accelerated renderer, so this runs
// the window path end to end, software fallback included.
class DummyVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv runs, because the pointer from getenv may stop being
    // valid once the variable is replaced.
    if (const char* driver = std::getenv("SDL_VIDEODRIVER")) saved_ = driver;
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    Log::instance().setQuiet(true);
    // Starts the shared log empty, so that the counts in a test cover only its own messages.
    Log::instance().clear();
  }
  // Runs after a failed assertion too. The variable belongs to the whole process, so later tests
  // would otherwise inherit the dummy driver.
  void TearDown() override {
    if (saved_)
      ::setenv("SDL_VIDEODRIVER", saved_->c_str(), 1);
    else
      ::unsetenv("SDL_VIDEODRIVER");
    Log::instance().setQuiet(false);
  }
  // Empty when the variable was not set at all, in which case TearDown removes it again.
  std::optional<std::string> saved_;
};

TEST_F(DummyVideo, WindowDrawsTheLogicalFrameWhateverItsSize) {
  // The window is 1280 x 800 but the frame stays 1920 x 1080: draws and read-back use the logical
  // size, whatever the window measures.
  WindowedVideo video = createWindowedVideo({.width = 1280, .height = 800, .vsync = false});
  EXPECT_EQ(video.window->size(), (PixelSize{1280, 800}));
  EXPECT_EQ(video.device->outputSize(), (PixelSize{1920, 1080}));
  EXPECT_EQ(video.device->name(), "software");
  EXPECT_EQ(Log::instance().count(LogLevel::Info, "video",
                                  "drawing with the software renderer (software, 1920 x 1080 logical frame)"),
            1);

  const TextureHandle tex = video.device->createTexture(quadrants(64));
  // The quad covers x 1856..1919 and y 1016..1079, flush with the frame's bottom-right corner. The
  // second round shows that present and pollEvents leave the device ready to draw the same frame
  // again.
  for (int frame = 0; frame < 2; ++frame) {
    video.device->beginFrame({0, 0, 1, 1});
    video.device->drawQuad(
        {.texture = tex, .centre = {1888, 1048}, .size = {64, 64}, .blend = Blend::Opaque});
    const Image shot = video.device->readPixels();
    ASSERT_EQ(shot.width(), 1920);
    ASSERT_EQ(shot.height(), 1080);
    EXPECT_EQ(shot.pixel(1919, 1079), kWhite);
    EXPECT_EQ(shot.pixel(1857, 1017), kRed);
    EXPECT_EQ(shot.pixel(0, 0), kBlue);
    video.device->present();
    std::vector<RawInputEvent> events;
    video.window->pollEvents(events);
  }

  // Either may go first.
  video.window.reset();
  // The device must still take a whole frame after its window is gone.
  video.device->beginFrame({0, 0, 0, 1});
  video.device->present();
}

// Off screen a blended fill is our own; it must give exactly the pixels SDL's fill gives in a window, over
// every value of every channel, for fills clear, faint, half, strong and whole, clipped and not.
TEST_F(DummyVideo, ABlendedFillOffScreenGivesThePixelsOfSdlsOwnFill) {
  WindowedVideo video = createWindowedVideo({.width = 256, .height = 256, .vsync = false});
  // Makes the logical frame match the picture pixel for pixel, so that no scaling disturbs the
  // comparison.
  video.device->resizeOutput({256, 256});
  auto offscreen = createHeadlessRenderDevice(256, 256);
  // Red takes every value along x and green along y; x ^ y and x + 3y, kept to the low byte, run
  // through all 256 values in each row for blue and alpha.
  const Image every = makeImage(256, 256, [](int x, int y) {
    return Rgba8{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), static_cast<std::uint8_t>(x ^ y),
                 static_cast<std::uint8_t>((x + 3 * y) & 0xff)};
  });
  auto drawn = [&every](RenderDevice& d, const FillDraw& fill, std::optional<PixelRect> clip) {
    const TextureHandle texture = d.createTexture(every);
    d.beginFrame(kGreyClear);
    d.drawQuad({.texture = texture, .centre = {128, 128}, .size = {256, 256}, .blend = Blend::Opaque});
    d.setClip(clip);
    d.fillRect(fill);
    d.fillRect(fill);  // over the first: other values again
    Image frame = d.readPixels();
    // The lambda runs twelve times on each device, for six colours with and without a clip, so
    // each texture is released before the next one is made.
    d.destroyTexture(texture);
    return frame;
  };
  for (const Color colour :
       {Color{0.1f, 0.2f, 0.3f, 0}, Color{1, 0.5f, 0, 0.02f}, Color{0.2f, 0.4f, 0.6f, 0.5f},
        Color{0, 0, 0, 0.6f}, Color{0.9f, 1, 0.3f, 0.97f}, Color{1, 1, 1, 1}})
    for (const std::optional<PixelRect> clip :
         {std::optional<PixelRect>{}, std::optional<PixelRect>{{30, 40, 100, 90}}}) {
      // Covers the full width but only rows 35..244, so the comparison also checks the fill's top
      // and bottom edges and the untouched rows beyond them.
      const FillDraw fill{.centre = {120, 140}, .size = {300, 210}, .color = colour, .blend = Blend::Alpha};
      EXPECT_EQ(drawn(*offscreen, fill, clip), drawn(*video.device, fill, clip))
          << "colour " << colour.r << ", " << colour.g << ", " << colour.b << ", " << colour.a
          << (clip ? " clipped" : "");
    }
}

TEST_F(DummyVideo, BadWindowSettingsNameTheField) {
  const std::vector<std::pair<WindowDesc, std::string>> cases = {
      {{.width = 0}, "width"},
      {{.height = 20000}, "height"},
      {{.logicalSize = {1920, -1}}, "logical height"},
  };
  // The other fields keep their defaults, so the message can only be about the one that was set.
  // Searching for the field's name leaves the rest of the wording free.
  for (const auto& [desc, field] : cases) {
    try {
      createWindowedVideo(desc);
      ADD_FAILURE() << field << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// A logical size of 0 x 0 makes the frame take the window's own size, here 1080 x 2400. Resizing
// the output of a windowed device keeps its textures, unlike the off-screen device in the next
// test.
TEST_F(DummyVideo, AWindowsFrameCanBeItsDrawableAreaAndChangesSizeKeepingTextures) {
  WindowedVideo video =
      createWindowedVideo({.width = 1080, .height = 2400, .vsync = false, .logicalSize = {0, 0}});
  EXPECT_EQ(video.device->outputSize(), (PixelSize{1080, 2400}));
  const TextureHandle tex = video.device->createTexture(quadrants(64));
  video.device->resizeOutput({1920, 864});
  EXPECT_EQ(video.device->outputSize(), (PixelSize{1920, 864}));
  EXPECT_TRUE(video.device->isValid(tex));
  video.device->beginFrame({0, 0, 1, 1});
  // Covers x 1856..1919 and y 800..863, the bottom-right corner of the new frame, so a frame still
  // using the old size would miss it.
  video.device->drawQuad({.texture = tex, .centre = {1888, 832}, .size = {64, 64}, .blend = Blend::Opaque});
  const Image shot = video.device->readPixels();
  ASSERT_EQ(shot.width(), 1920);
  ASSERT_EQ(shot.height(), 864);
  EXPECT_EQ(shot.pixel(1919, 863), kWhite);
  EXPECT_EQ(shot.pixel(0, 0), kBlue);
  video.device->present();
  // The refused resize must change nothing, as the size check after it shows.
  EXPECT_THROW(video.device->resizeOutput({0, 864}), std::invalid_argument);
  EXPECT_EQ(video.device->outputSize(), (PixelSize{1920, 864}));
}

// Resizing off screen invalidates the handles made before it, so a caller has to create its
// textures again.
TEST(OffscreenResize, TheFrameIsMadeAnewAndItsTexturesGo) {
  auto device = createHeadlessRenderDevice(320, 200);
  const TextureHandle tex = device->createTexture(quadrants(64));
  device->resizeOutput({100, 50});
  EXPECT_EQ(device->outputSize(), (PixelSize{100, 50}));
  EXPECT_FALSE(device->isValid(tex));
  const TextureHandle again = device->createTexture(quadrants(64));
  // A new handle must not equal an old one, or a stale handle could come to mean the new texture.
  EXPECT_NE(again, tex);
  device->beginFrame({0, 0, 1, 1});
  // Covers x 36..99 and y -14..49: the top 14 rows fall off the frame, and the white quarter ends
  // exactly at the last pixel, (99, 49).
  device->drawQuad({.texture = again, .centre = {68, 18}, .size = {64, 64}, .blend = Blend::Opaque});
  const Image shot = device->readPixels();
  ASSERT_EQ(shot.width(), 100);
  EXPECT_EQ(shot.pixel(99, 49), kWhite);
  EXPECT_EQ(shot.pixel(0, 0), kBlue);
}

}  // namespace
}  // namespace engine
