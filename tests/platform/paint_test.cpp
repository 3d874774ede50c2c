// Texture painting on the headless engine: stamps on a sprite's paint layer, clipped to the picture, strokes,
// erasing, what is sent to the texture, the shared brush, and the pointer relay's reports.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/paint.hpp"
#include "platform/renderer.hpp"
#include "platform/sprite.hpp"
#include "support/scene_render.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using testing_support::SceneRender;
using testing_support::screenPixel;
using Kind = RawInputEvent::Kind;
using Report = PaintInputEvent::Kind;

namespace {

constexpr Rgba8 kNail{200, 180, 160, 255}, kClear{0, 0, 0, 0}, kBlue{0, 0, 255, 255};

// A picture whose left `clearColumns` columns are transparent and the rest the nail colour.
Image halfClear(int w, int h, int clearColumns) {
  Image img(w, h, kNail);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < clearColumns; ++x)
      img.setPixel(x, y, kClear);
  return img;
}

// A camera showing one world unit per screen pixel (unless `cameraFields` says otherwise), a paintable sprite
// at the world origin (screen 960, 540) and the relay's container, laying strokes 60 units left of and 55
// above the finger as the salon does.
struct PaintTest : ::testing::Test {
  SceneRender r;
  PaintSurface* surface = nullptr;
  PaintInputRelay* relay = nullptr;

  void start(const std::string& cameraFields = "") {
    r.scene("Paint", R"({"objects":[
      {"name":"Cam","tag":"MainCamera","position":[0,0,-10],
       "components":[{"type":"Camera","backgroundColor":[0,0,1,1])" +
                         cameraFields + R"(}]},
      {"name":"Nail","components":[{"type":"SpriteRenderer","sprite":"Nail"},{"type":"PaintSurface"}]},
      {"name":"PaintContainer","components":[{"type":"PaintInputRelay","strokeOffset":[-60,55]}]}]})");
    Runtime& rt = r.start("Paint");
    surface = &rt.find("Nail")->requireComponent<PaintSurface>();
    relay = &rt.find("PaintContainer")->requireComponent<PaintInputRelay>();
    PaintCoordinator& paint = PaintCoordinator::of(rt);
    paint.brush().setColor({1, 0, 0, 1});
    paint.brush().setSize(1);  // 20 surface pixels
  }
  PaintCoordinator& paint() { return PaintCoordinator::of(r.runtime()); }
  Rgba8 layer(int x, int y) const { return surface->paintLayer().pixel(x, y); }
  Rgba8 shown(int x, int y) const { return surface->composite()->image().pixel(x, y); }
};

}  // namespace

TEST_F(PaintTest, StampsStayInsideThePicturesAlpha) {
  r.picture("Nail", halfClear(40, 40, 20));
  start();
  surface->stamp({20, 20});
  // Left of column 20 the picture is transparent: no paint there, and nothing shows.
  for (int x = 10; x < 20; ++x) {
    EXPECT_EQ(layer(x, 20), kClear) << x;
    EXPECT_EQ(shown(x, 20), kClear) << x;
  }
  for (int x = 20; x < 27; ++x) {
    EXPECT_EQ(layer(x, 20), (Rgba8{255, 0, 0, 255})) << x;
    EXPECT_EQ(shown(x, 20), (Rgba8{255, 0, 0, 255})) << x;
  }
  // Outside the stamp's square the picture is bare.
  EXPECT_EQ(shown(35, 20), kNail);
  EXPECT_EQ(shown(25, 2), kNail);
}

TEST_F(PaintTest, AFastDragIsOneContinuousLine) {
  r.picture("Nail", Image(260, 40, kNail));
  start();
  surface->beginStroke();
  surface->strokeTo({30, 20});
  surface->strokeTo({230, 20});  // 200 pixels in one frame's segment
  for (int x = 30; x <= 230; ++x)
    ASSERT_EQ(layer(x, 20), (Rgba8{255, 0, 0, 255})) << "gap at x " << x;
  // The line has the brush's width, not more.
  EXPECT_EQ(layer(130, 9).a, 0);
  EXPECT_EQ(layer(130, 31).a, 0);
  EXPECT_EQ(layer(130, 20 - 6), (Rgba8{255, 0, 0, 255}));
}

TEST_F(PaintTest, StampSpacingCarriesAcrossSegments) {
  r.picture("Nail", Image(260, 40, kNail));
  start();
  paint().brush().setSize(0.2f);  // 4-pixel stamps, one every pixel
  surface->beginStroke();
  // Many short segments, each below the spacing, still make a line.
  for (float x = 30; x <= 130; x += 0.4f)
    surface->strokeTo({x, 20});
  for (int x = 30; x <= 129; ++x)
    ASSERT_GT(layer(x, 20).a, 0) << "gap at x " << x;
}

TEST_F(PaintTest, EraseRestoresTheBarePicture) {
  r.picture("Nail", halfClear(80, 40, 10));
  start();
  surface->beginStroke();
  surface->strokeTo({5, 20});
  surface->strokeTo({70, 20});
  surface->endStroke();
  ASSERT_EQ(shown(40, 20), (Rgba8{255, 0, 0, 255}));
  paint().setTool(PaintTool::Erase);
  EXPECT_EQ(surface->tool, PaintTool::Erase);
  paint().brush().setColor({1, 1, 1, 0.2f});  // the eraser ignores the colour and its alpha
  paint().brush().setSize(1.6f);
  surface->beginStroke();
  surface->strokeTo({0, 20});
  surface->strokeTo({80, 20});
  EXPECT_EQ(surface->composite()->image(), surface->bare()->image());
  EXPECT_EQ(surface->paintLayer(), Image(80, 40));
}

TEST_F(PaintTest, OnlyTheChangedRectangleIsUploadedOnceAFrame) {
  r.picture("Nail", Image(200, 60, kNail));
  start();
  r.frames(1);  // the composite's texture exists now
  EXPECT_EQ(r.renderer->lastUploadedPixels(), 0);
  surface->stamp({100, 30});  // 20 x 20 at (90, 20)
  EXPECT_EQ(surface->composite()->changedArea(), (PixelRect{90, 20, 20, 20}));
  surface->stamp({110, 30});
  EXPECT_EQ(surface->composite()->changedArea(), (PixelRect{90, 20, 30, 20}));
  surface->stamp({-100, 30});  // misses the picture
  EXPECT_EQ(surface->composite()->changedArea(), (PixelRect{90, 20, 30, 20}));
  r.frames(1);
  EXPECT_EQ(r.renderer->lastUploadedPixels(), 600);
  EXPECT_EQ(surface->composite()->changedArea(), (PixelRect{}));
  r.frames(1);
  EXPECT_EQ(r.renderer->lastUploadedPixels(), 0);
}

TEST_F(PaintTest, TheBrushSizeHasAMinimumAndRefusesNonNumbers) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  PaintBrush& brush = paint().brush();
  struct Case {
    float set, want;
  } cases[] = {{0.7f, 0.7f}, {0.1f, 0.1f}, {0.05f, 0.1f}, {-3, 0.1f}, {2.5f, 2.5f}};
  for (const Case& c : cases) {
    brush.setSize(c.set);
    EXPECT_EQ(brush.size(), c.want) << c.set;
  }
  EXPECT_EQ(brush.stampWidth(), 50.0f);
  EXPECT_THROW(brush.setSize(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
  EXPECT_EQ(brush.size(), 2.5f);
  brush.setSize(0.2f);
  paint().setMinSize(0.3f);
  EXPECT_EQ(brush.size(), 0.3f);
  EXPECT_THROW(paint().setMinSize(0), std::invalid_argument);
  EXPECT_EQ(paint().minSize(), 0.3f);
}

TEST_F(PaintTest, TheColoursAlphaIsKeptAndScalesTheStamp) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  paint().brush().setColor({0, 1, 0, 0.5f});
  EXPECT_EQ(paint().brush().color(), (Color{0, 1, 0, 0.5f}));
  surface->stamp({20, 20});
  EXPECT_EQ(layer(20, 20), (Rgba8{0, 255, 0, 128}));
  // Half green over the nail colour.
  EXPECT_EQ(shown(20, 20), (Rgba8{100, 218, 80, 255}));
}

TEST_F(PaintTest, ATipPicturesAlphaIsTheStampsShape) {
  // A tip that is opaque only in its top half.
  Image tip(10, 10, {255, 255, 255, 255});
  for (int y = 5; y < 10; ++y)
    for (int x = 0; x < 10; ++x)
      tip.setPixel(x, y, kClear);
  r.picture("Tip", tip);
  r.picture("Nail", Image(40, 40, kNail));
  start();
  paint().brush().setTip(r.runtime().resources().picture("Tip"));
  surface->stamp({20, 20});  // 20 x 20 at (10, 10): rows 10..19 painted, 20..29 not
  EXPECT_EQ(layer(15, 10), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(layer(15, 19), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(layer(15, 20), kClear);
  EXPECT_EQ(layer(15, 29), kClear);
}

TEST_F(PaintTest, TheSharedToolReachesEverySurfaceOnlyWhenShared) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  paint().setTool(PaintTool::Erase);
  EXPECT_EQ(surface->tool, PaintTool::Erase);
  paint().settings().useSharedSettings = false;
  paint().setTool(PaintTool::Brush);
  EXPECT_EQ(paint().tool(), PaintTool::Brush);
  EXPECT_EQ(surface->tool, PaintTool::Erase);
  ASSERT_EQ(paint().surfaceCount(), 1u);
  EXPECT_EQ(paint().surface(0), surface);
  EXPECT_THROW(paint().surface(1), AccessError);
}

TEST_F(PaintTest, TheRelayReportsPressDragAndReleaseWithItsOffsetThroughTheCamera) {
  r.picture("Nail", Image(40, 40, kNail));
  // Two world units a pixel: the offset of (-60, 55) units is (-30, 27.5) pixels.
  start(R"(,"orthographicSize":1080)");
  EXPECT_EQ(relay->screenOffset(), (Vec2{-30, 27.5f}));
  r.input.at(1, {Kind::PointerMove, 500, 300});
  r.input.at(2, {Kind::PointerDown, 500, 300});
  r.input.at(3, {Kind::PointerMove, 520, 310});
  r.input.at(4, {Kind::PointerUp, 520, 310});
  using E = PaintInputEvent;
  const Vec2 offset{-30, 27.5f};
  const std::vector<std::vector<E>> want = {
      {{Report::Update, {500, 300}, 0}, {Report::Hover, {500, 300}, 0}},
      {{Report::Update, {500, 300}, 0},
       {Report::Hover, {500, 300}, 0},
       {Report::Press, {500, 300}, 1},
       {Report::Drag, Vec2{500, 300} + offset, 1}},
      {{Report::Update, {520, 310}, 0},
       {Report::Hover, {520, 310}, 0},
       {Report::Drag, Vec2{520, 310} + offset, 1}},
      {{Report::Update, {520, 310}, 0}, {Report::Hover, {520, 310}, 0}, {Report::Release, {520, 310}, 0}},
  };
  r.frames(1);  // frame 0
  for (std::size_t i = 0; i < want.size(); ++i) {
    r.frames(1);
    EXPECT_EQ(relay->events(), want[i]) << "frame " << i + 1;
  }
  relay->setEnabled(false);
  r.input.at(6, {Kind::PointerDown, 500, 300});
  r.frames(2);
  EXPECT_TRUE(relay->events().empty());
}

TEST_F(PaintTest, AtOneUnitAPixelTheDragLandsSixtyLeftAndFiftyFiveAboveTheFinger) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  r.input.at(1, {Kind::PointerDown, 900, 500});
  r.frames(2);
  ASSERT_EQ(relay->events().size(), 4u);
  EXPECT_EQ(relay->events()[2], (PaintInputEvent{Report::Press, {900, 500}, 1}));
  EXPECT_EQ(relay->events()[3], (PaintInputEvent{Report::Drag, {840, 555}, 1}));
  // No main camera: nothing to map the offset through, and nothing to paint on either.
  r.runtime().find("Cam")->setActive(false);
  EXPECT_EQ(relay->screenOffset(), (Vec2{0, 0}));
}

TEST_F(PaintTest, ADragAcrossTheNailIsDrawnInTheFrame) {
  // A 100 x 40 nail centred on the screen: screen x 910..1010, y 520..560.
  r.picture("Nail", Image(100, 40, kNail));
  start();
  // The paint lands 60 pixels left of and 55 above the finger.
  r.input.at(1, {Kind::PointerDown, 990, 485});
  r.input.at(2, {Kind::PointerMove, 1050, 485});
  r.input.at(3, {Kind::PointerUp, 1050, 485});
  r.frames(4);
  const Image frame = r.frame();
  const Rgba8 red{255, 0, 0, 255};
  for (int x = 930; x <= 990; ++x)
    EXPECT_EQ(screenPixel(frame, x, 540), red) << x;
  EXPECT_EQ(screenPixel(frame, 915, 540), kNail);   // left of the stroke
  EXPECT_EQ(screenPixel(frame, 960, 524), kNail);   // below the brush
  EXPECT_EQ(screenPixel(frame, 960, 600), kBlue);   // off the nail: the background
  EXPECT_EQ(screenPixel(frame, 1005, 540), kNail);  // the stroke ends at 990 + 10
  // The stroke is traced when it ends: one stamp at x 20, then every 5 pixels to 80.
  const std::vector<nlohmann::json> strokes = testing_support::TraceQuery(r.runtime().trace()).named("paint");
  ASSERT_EQ(strokes.size(), 1u);
  EXPECT_EQ(strokes[0], nlohmann::json::parse(
                            R"({"frame":3,"event":"paint","object":"Nail","tool":"brush","stamps":13})"));
}

TEST_F(PaintTest, AStrokeFromFarOutsideEntersOnTheSameSpacing) {
  r.picture("Nail", Image(60, 40, kNail));
  start();
  paint().brush().setSize(0.2f);  // 4-pixel stamps, one every pixel
  surface->beginStroke();
  surface->strokeTo({-1000000, 20});
  surface->strokeTo({40, 20});
  surface->endStroke();
  for (int x = 0; x <= 40; ++x)
    ASSERT_GT(layer(x, 20).a, 0) << "gap at x " << x;
  EXPECT_EQ(layer(43, 20).a, 0);
  // Only the stamps touching the picture count: from x -1 (its 4 pixels reach column 0) to 40.
  const testing_support::TraceQuery trace(r.runtime().trace());
  ASSERT_EQ(trace.size(), 2u);  // the scene, then the stroke
  EXPECT_EQ(trace.events()[1].at("event"), "paint");
  EXPECT_EQ(trace.events()[1].at("stamps"), 42);
}

TEST_F(PaintTest, ADisabledRelayPaintsNothing) {
  r.picture("Nail", Image(100, 40, kNail));
  start();
  relay->setEnabled(false);
  r.input.at(1, {Kind::PointerDown, 990, 485});
  r.input.at(2, {Kind::PointerMove, 1050, 485});
  r.input.at(3, {Kind::PointerUp, 1050, 485});
  r.frames(4);
  EXPECT_EQ(surface->paintLayer(), Image(100, 40));
}

TEST_F(PaintTest, BadToolNamesAreContentErrors) {
  r.picture("Nail", Image(40, 40, kNail));
  r.scene("Bad", R"({"objects":[{"name":"Nail","components":[
      {"type":"SpriteRenderer","sprite":"Nail"},{"type":"PaintSurface","tool":"spray"}]}]})");
  try {
    r.start("Bad");
    FAIL() << "loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("unknown paint tool 'spray' (expected \"brush\" or \"erase\")"),
              std::string::npos)
        << e.what();
  }
}

TEST_F(PaintTest, OneStrokePaintsEverySurfaceItCrosses) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  // A second nail 100 pixels to the right (screen 1040..1080).
  SceneObject& second = r.runtime().instantiate(*r.runtime().find("Nail"), {100, 0, 0});
  second.setName("Nail2");
  auto& other = second.requireComponent<PaintSurface>();
  ASSERT_EQ(paint().surfaceCount(), 2u);
  paint().handle({Report::Press, {930, 540}, 1});
  paint().handle({Report::Drag, {930, 540}, 1});
  paint().handle({Report::Drag, {1060, 540}, 1});
  paint().handle({Report::Release, {1060, 540}, 0});
  // The whole first nail lies on the stroke, and the second up to the last stamp (its x 20) and its radius.
  EXPECT_EQ(layer(10, 20), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(layer(39, 20), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(other.paintLayer().pixel(0, 20), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(other.paintLayer().pixel(27, 20), (Rgba8{255, 0, 0, 255}));
  EXPECT_EQ(other.paintLayer().pixel(31, 20).a, 0);
  const testing_support::TraceQuery trace(r.runtime().trace());
  EXPECT_EQ(trace.count({{"event", "paint"}, {"object", "Nail"}}), 1);
  EXPECT_EQ(trace.count({{"event", "paint"}, {"object", "Nail2"}}), 1);
}

TEST_F(PaintTest, AnotherPictureOnTheSpriteStartsTheSurfaceAfresh) {
  r.picture("Nail", Image(40, 40, kNail));
  r.picture("Wide", Image(80, 20, kBlue));
  start();
  surface->stamp({20, 20});
  auto& sprite = r.runtime().find("Nail")->requireComponent<SpriteRenderer>();
  EXPECT_EQ(sprite.sprite, surface->composite());
  sprite.sprite = r.runtime().resources().picture("Wide");
  surface->stamp({70, 10});
  EXPECT_EQ(surface->bare(), r.runtime().resources().picture("Wide"));
  EXPECT_EQ(sprite.sprite, surface->composite());
  EXPECT_EQ(surface->paintLayer().width(), 80);
  EXPECT_EQ(layer(20, 10).a, 0);
  EXPECT_EQ(layer(70, 10), (Rgba8{255, 0, 0, 255}));
}

TEST_F(PaintTest, ScreenPointsFollowTheSpritesTransformAndFlips) {
  r.picture("Nail", Image(40, 40, kNail));
  start();
  SceneObject& nail = *r.runtime().find("Nail");
  auto& sprite = nail.requireComponent<SpriteRenderer>();
  struct Case {
    const char* what;
    Vec3 position;
    float degrees, scale;
    bool flipX;
    Vec2 screen, want;
  } cases[] = {
      {"upright", {0, 0, 0}, 0, 1, false, {965, 530}, {25, 30}},
      {"moved", {100, 50, 0}, 0, 1, false, {1065, 580}, {25, 30}},
      {"turned a quarter and doubled", {0, 0, 0}, 90, 2, false, {980, 540}, {20, 30}},
      {"mirrored", {0, 0, 0}, 0, 1, true, {965, 530}, {15, 30}},
  };
  for (const Case& c : cases) {
    nail.setPosition(c.position);
    nail.setRotation(Quat::fromEulerZ(c.degrees));
    nail.setLocalScale({c.scale, c.scale, 1});
    sprite.flipX = c.flipX;
    const auto at = surface->surfacePointAt(c.screen);
    ASSERT_TRUE(at) << c.what;
    EXPECT_NEAR(at->x, c.want.x, 1e-3) << c.what;
    EXPECT_NEAR(at->y, c.want.y, 1e-3) << c.what;
  }
}
