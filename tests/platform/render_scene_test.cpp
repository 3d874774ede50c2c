// The scene renderer on the headless device, reading real scene files and pictures: where sprites land, draw
// order, cameras, canvases and their images, and how the frame is read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/image.hpp"
#include "platform/log.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "support/scene_render.hpp"

using namespace engine;
using testing_support::boxOf;
using testing_support::PixelBox;
using testing_support::SceneRender;
using testing_support::screenPixel;

namespace {

// All four are opaque, since a frame reads back with alpha 255 even where no camera has drawn.
// Shapes are then found in it by their exact colour.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// The bound is inclusive and holds for each channel by itself, alpha included. Blended colours
// need it: half of 255 is 127.5, which may come back as 127 or 128.
bool near(Rgba8 got, Rgba8 want, int tolerance) {
  auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  return close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b) && close(got.a, want.a);
}

// Compares the four edges one by one, so a box may shift or grow by up to the tolerance on each
// side. A tolerance of 0 is plain equality.
bool near(PixelBox got, PixelBox want, int tolerance) {
  auto close = [tolerance](int a, int b) { return std::abs(a - b) <= tolerance; };
  return close(got.x0, want.x0) && close(got.x1, want.x1) && close(got.y0, want.y0) && close(got.y1, want.y1);
}

// A camera object (blue background unless the fields say otherwise) and the given objects.
std::string worldScene(const std::string& cameraObjectFields, const std::string& cameraFields,
                       const std::string& objects) {
  // The two field strings are pasted straight after an existing value, so each must be empty or
  // begin with a comma. The objects follow a comma that is always written, so at least one is
  // needed; with none the list would end in a comma and the scene file would not parse.
  return R"({"objects":[{"name":"Cam","tag":"MainCamera")" + cameraObjectFields +
         R"(,"components":[{"type":"Camera","backgroundColor":[0,0,1,1])" + cameraFields + "}]}," + objects +
         "]}";
}

// Every test gets a new fixture and with it its own renderer, content folder and pictures. Tests
// that need several separate runs make their own SceneRender and leave this one unstarted.
struct RenderScene : ::testing::Test {
  SceneRender r;
  // The pictures are written before a test starts its scene, because a scene that names a missing
  // picture fails to load. Under a camera that shows one unit a pixel, a picture covers as many
  // units as it has pixels, so these sizes can be read off the frame directly.
  void SetUp() override {
    r.picture("Red", 10, 10, kRed);
    r.picture("Green", 20, 20, kGreen);
    r.picture("Blue", 20, 20, kBlue);
    r.picture("RedSquare", 20, 20, kRed);
    r.picture("Bar", 40, 10, kRed);
  }
};

}  // namespace

// The screen is 1920 by 1080 with its centre at (960, 540), and the default camera shows one unit
// a pixel. A 10-pixel sprite at (100, 50) is therefore centred on (1060, 590) and fills 1055 to
// 1065 by 585 to 595. Each further case changes one thing in that sum: the moved camera at (200,
// -100) sees the sprite at (-100, 150), which gives the centre (860, 690).
TEST_F(RenderScene, SpritesLandWhereTheCameraShowsThem) {
  struct Case {
    const char* what;
    const char* cameraObject;  // extra keys of the camera's object
    const char* camera;        // extra fields of its Camera
    const char* sprite;        // the sprite's object
    // The upper edges are exclusive: 1055 to 1065 is ten pixels. In the right-half case the view's
    // centre moves to 960 + 480 = 1440 while the scale stays the same, as that comes from the
    // height, so the sprite is centred on 1540.
    PixelBox expected;         // screen pixels, bottom-left origin
    // One pixel is allowed where a quarter turn is involved, as the rotated corners need not fall
    // exactly on pixel borders. Unturned sprites must match exactly.
    int tolerance;
  } cases[] = {
      {"centred camera",
       "",
       "",
       R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red"}]})",
       {1055, 585, 1065, 595},
       0},
      {"moved camera",
       R"(,"position":[200,-100,0])",
       "",
       R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red"}]})",
       {855, 685, 865, 695},
       0},
      {"half the size shows twice as large",
       "",
       R"(,"orthographicSize":270)",
       R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red"}]})",
       {1150, 630, 1170, 650},
       0},
      {"world scale",
       "",
       "",
       R"({"name":"P","scale":[3,1],"children":[{"name":"S","position":[10,50],"components":[{"type":"SpriteRenderer","sprite":"Red"}]}]})",
       {975, 585, 1005, 595},
       0},
      {"turned sprite",
       "",
       "",
       R"({"name":"S","position":[100,50],"rotation":90,"components":[{"type":"SpriteRenderer","sprite":"Bar"}]})",
       {1055, 570, 1065, 610},
       1},
      {"right-half viewport",
       "",
       R"(,"viewport":[0.5,0,0.5,1])",
       R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red"}]})",
       {1535, 585, 1545, 595},
       0},
      {"turned camera",
       R"(,"rotation":90)",
       "",
       R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Bar"}]})",
       {1005, 420, 1015, 460},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A separate run for each case, so that no camera or sprite of the case before is left in the
    // picture. It has its own content folder, hence the pictures are written again.
    SceneRender run;
    run.picture("Red", 10, 10, kRed);
    run.picture("Bar", 40, 10, kRed);
    run.scene("S", worldScene(c.cameraObject, c.camera, c.sprite));
    run.start("S");
    const Image frame = run.frame();
    // Red appears in the sprite alone, the background being blue, so the box of red pixels is the
    // box of the sprite. If nothing was drawn the box is the empty default and the comparison
    // fails with both boxes printed.
    const PixelBox got = boxOf(frame, kRed);
    EXPECT_TRUE(near(got, c.expected, c.tolerance)) << "drawn at " << got << ", expected " << c.expected;
  }
}

TEST_F(RenderScene, ViewportIsClearedAndTheRestStaysBlack) {
  // The view is 960 pixels wide around x = 1440, so it reaches 480 units to each side. Drawn
  // without being cut to the viewport, the sprite at -700 would land around x = 740, in the half
  // that must stay black.
  r.scene(
      "S",
      worldScene(
          "", R"(,"viewport":[0.5,0,0.5,1])",
          R"({"name":"Far","position":[-700,0],"components":[{"type":"SpriteRenderer","sprite":"Red"}]})"));
  r.start("S");
  const Image frame = r.frame();
  EXPECT_EQ(screenPixel(frame, 100, 540), kBlack);
  EXPECT_EQ(screenPixel(frame, 1500, 540), kBlue);
  // 700 units left of the camera lies outside its half-screen view, so nothing spills into the left half.
  EXPECT_EQ(boxOf(frame, kRed), PixelBox{});
}

// The three sprites are the same size and share the centre, so the middle pixel shows just the
// topmost. The steps build on one another: after the fourth the orders are A = -2, A2 = -1 and B =
// 0, which puts blue on top, and hiding B then uncovers A2.
TEST_F(RenderScene, SortingOrderThenSceneOrderDecideWhatIsOnTop) {
  r.scene("S", worldScene("", "", R"(
    {"name":"A","components":[{"type":"SpriteRenderer","sprite":"RedSquare","sortingOrder":1}],
     "children":[{"name":"A2","components":[{"type":"SpriteRenderer","sprite":"Green","sortingOrder":1}]}]},
    {"name":"B","components":[{"type":"SpriteRenderer","sprite":"Blue","sortingOrder":1}]})"));
  Runtime& rt = r.start("S");
  // Gives back a reference to the field itself, so that a step can assign through it. The renderer
  // has to pick up the new value in the next frame without being told.
  auto order = [&](const char* name) -> int& {
    return rt.find(name)->getComponent<SpriteRenderer>()->sortingOrder;
  };
  SceneObject* a2 = rt.find("A")->findInSubtree("A2");
  struct Step {
    const char* what;
    std::function<void()> change;
    Rgba8 top;
  } steps[] = {
      {"equal orders: last in scene order", [] {}, kBlue},
      {"lower order goes under; a child draws after its parent", [&] { order("B") = 0; }, kGreen},
      {"the child's order counts, not the parent's",
       [&] { a2->getComponent<SpriteRenderer>()->sortingOrder = -1; }, kRed},
      {"negative orders sort too", [&] { order("A") = -2; }, kBlue},
      {"inactive objects draw nothing", [&] { rt.find("B")->setActive(false); }, kGreen},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    // Runs before the frame is taken and is never undone, so the order of the steps matters.
    s.change();
    EXPECT_EQ(screenPixel(r.frame(), 960, 540), s.top);
  }
}

// The main camera stands at x = 5000, far from the sprite, which leaves the inset as the only view
// that can show red. Red pixels therefore prove that the inset was drawn and was not covered
// afterwards.
TEST_F(RenderScene, CamerasDrawInDepthOrder) {
  r.scene("S", R"({"objects":[
    {"name":"Main","position":[5000,0],"components":[{"type":"Camera","depth":0,"backgroundColor":[0,0,1,1]}]},
    {"name":"Inset","components":[{"type":"Camera","depth":1,"orthographicSize":54,"viewport":[0,0,0.25,0.25],
                                    "backgroundColor":[0,1,0,1]}]},
    {"name":"S","position":[0,0],"components":[{"type":"SpriteRenderer","sprite":"Red"}]}]})");
  Runtime& rt = r.start("S");
  Image frame = r.frame();
  // The inset fills the lower left 480 by 270 pixels. This point lies inside it but clear of the
  // sprite, while the next lies outside and must keep the main camera's blue.
  EXPECT_EQ(screenPixel(frame, 100, 20), kGreen);  // the inset's background over the main view
  EXPECT_EQ(screenPixel(frame, 1000, 900), kBlue);
  // The inset shows 108 units in 270 pixels: the 10-unit sprite is 25 pixels wide around its centre (240,
  // 135).
  EXPECT_TRUE(near(boxOf(frame, kRed), {228, 123, 253, 148}, 1)) << boxOf(frame, kRed);
  rt.find("Inset")->getComponent<Camera>()->depth = -1;  // now the main camera clears over it
  frame = r.frame();
  EXPECT_EQ(screenPixel(frame, 100, 20), kBlue);
  // With the inset drawn first, the main camera's clear wipes its sprite as well as its
  // background, and the main view has no sprite of its own to show.
  EXPECT_EQ(boxOf(frame, kRed), PixelBox{});
}

// The first two sprites reach half transparency by different ways, one through the tint's alpha of
// 0.5 and one through the picture's own alpha of 128. Both must give the same mix: red 255 *
// 128/255 = 128 and blue 255 * 127/255 = 127, with the frame itself staying opaque.
TEST_F(RenderScene, TintAndTransparencyBlendOverTheBackground) {
  r.picture("HalfRed", 20, 20, {255, 0, 0, 128});
  r.scene("S", worldScene("", "", R"(
    {"name":"Faded","position":[-100,0],"components":[{"type":"SpriteRenderer","sprite":"RedSquare","color":[1,1,1,0.5]}]},
    {"name":"SeeThrough","position":[100,0],"components":[{"type":"SpriteRenderer","sprite":"HalfRed"}]},
    {"name":"Tinted","position":[300,0],"components":[{"type":"SpriteRenderer","sprite":"RedSquare","color":[0.5,0,0,1]}]},
    {"name":"Hidden","position":[500,0],"components":[{"type":"SpriteRenderer","sprite":"RedSquare","color":[1,1,1,0]}]})"));
  r.start("S");
  const Image frame = r.frame();
  EXPECT_TRUE(near(screenPixel(frame, 860, 540), {128, 0, 127, 255}, 2)) << screenPixel(frame, 860, 540);
  EXPECT_TRUE(near(screenPixel(frame, 1060, 540), {128, 0, 127, 255}, 2)) << screenPixel(frame, 1060, 540);
  // The tint multiplies the picture's colour: 0.5 * 255 is about 128. Its alpha is 1, so no blue
  // shows through.
  EXPECT_TRUE(near(screenPixel(frame, 1260, 540), {128, 0, 0, 255}, 1)) << screenPixel(frame, 1260, 540);
  EXPECT_EQ(screenPixel(frame, 1460, 540), kBlue);
  // Four sprites are in view but three are counted: one whose tint has alpha 0 is left out of the
  // drawing altogether, not blended with no effect.
  EXPECT_EQ(r.renderer->lastDrawCount(), 3);
}

// The picture is red on its left half and green on its right, so a swap of sides shows at once.
// flipX and a negative x scale each swap the sides, and together they cancel out, which is why
// "Both" looks like "Plain".
TEST_F(RenderScene, FlipsNegativeScalesAndTurnsOrientThePicture) {
  Image halves(20, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x)
      halves.setPixel(x, y, x < 10 ? kRed : kGreen);
  r.picture("Halves", halves);
  r.scene("S", worldScene("", "", R"(
    {"name":"Plain","position":[-200,0],"components":[{"type":"SpriteRenderer","sprite":"Halves"}]},
    {"name":"Flipped","position":[0,0],"components":[{"type":"SpriteRenderer","sprite":"Halves","flipX":true}]},
    {"name":"Mirrored","position":[200,0],"scale":[-1,1],"components":[{"type":"SpriteRenderer","sprite":"Halves"}]},
    {"name":"Both","position":[400,0],"scale":[-1,1],"components":[{"type":"SpriteRenderer","sprite":"Halves","flipX":true}]},
    {"name":"Turned","position":[-400,0],"rotation":90,"components":[{"type":"SpriteRenderer","sprite":"Halves"}]})"));
  r.start("S");
  const Image frame = r.frame();
  // Each sprite is 20 pixels wide, so 5 pixels to either side of its centre is the middle of a
  // half, well away from the seam. The turned sprite is checked apart, above and below its centre.
  struct Expect {
    int centreX;
    Rgba8 left, right;
  } expected[] = {{760, kRed, kGreen}, {960, kGreen, kRed}, {1160, kGreen, kRed}, {1360, kRed, kGreen}};
  for (const auto& e : expected) {
    EXPECT_EQ(screenPixel(frame, e.centreX - 5, 540), e.left) << "sprite at " << e.centreX;
    EXPECT_EQ(screenPixel(frame, e.centreX + 5, 540), e.right) << "sprite at " << e.centreX;
  }
  // A quarter turn counter-clockwise brings the left half down.
  EXPECT_EQ(screenPixel(frame, 560, 534), kRed);
  EXPECT_EQ(screenPixel(frame, 560, 546), kGreen);
}

// The picture has the size of the screen and is drawn at one unit a pixel, so each of its pixels
// has exactly one place in the frame. A half-pixel offset, any smoothing or an upside-down
// read-back would break the equality.
TEST_F(RenderScene, FullScreenBackgroundIsCopiedPixelForPixel) {
  r.asset("MainGame/BG");
  r.scene(
      "S",
      worldScene("", "", R"({"name":"BG","components":[{"type":"SpriteRenderer","sprite":"MainGame/BG"}]})"));
  r.start("S");
  const Image frame = r.frame();
  EXPECT_TRUE(frame == loadPng(r.dir.path() / "art/MainGame/BG.png"));
}

// Positions are still reckoned on the 1920 by 1080 screen; only the device has fewer pixels. World
// sprites and canvases must shrink alike, by four in each direction.
TEST_F(RenderScene, ASmallerDeviceShowsTheSameScreenScaled) {
  r.picture("Red40", 40, 40, kRed);
  r.scene("S",
          worldScene(
              "", "",
              R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red40"}]},
    {"name":"UI","components":[{"type":"Canvas"}],"children":[
      {"name":"Panel","position":[-960,-540],"components":[{"type":"UIRect","size":[400,200],"pivot":[0,0]},
                                                          {"type":"Image","color":[0,1,0,1]}]}]})"));
  r.start("S", testing_support::fullRegistry(), 480, 270);
  const Image frame = r.frame();
  // The boxes below are in device pixels, so they mean something only if the frame has the
  // device's size. A mismatch ends the test here.
  ASSERT_EQ(frame.width(), 480);
  // Screen (1040..1080, 570..610) is a quarter of that on the device.
  EXPECT_TRUE(near(boxOf(frame, kRed), {260, 142, 270, 152}, 1)) << boxOf(frame, kRed);
  // The panel covers 400 by 200 screen pixels from the lower left corner, which divides evenly
  // into 100 by 50. No rounding is involved, unlike the sprite's edges at 142.5 and 152.5, so the
  // match is exact.
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{0, 0, 100, 50}));
}

// A child's position counts from the centre of the canvas, and with pivot (0, 0) it marks the
// lower left corner of the rectangle: (960 + 100, 540 + 50) = (1060, 590). A reference of 960 by
// 540 on this screen gives a scale of 2, which doubles the offset as well as the size: the corner
// moves to (1160, 640) and the panel measures 400 by 200.
TEST_F(RenderScene, CanvasImagesFillTheirRectangles) {
  struct Case {
    const char* what;
    // Pasted right after the component's type, so it must be empty or start with a comma. The
    // image's fields come after a comma already written and must not bring another.
    const char* canvas;  // fields of the Canvas
    const char* image;   // fields of the Image
    Rgba8 colour;
    PixelBox expected;
  } cases[] = {
      {"plain colour, one unit a pixel", "", R"("color":[0,1,0,1])", kGreen, {1060, 590, 1260, 690}},
      {"picture stretched to the rectangle", "", R"("sprite":"Red")", kRed, {1060, 590, 1260, 690}},
      {"half-size reference doubles everything",
       R"(,"referenceResolution":[960,540])",
       R"("color":[0,1,0,1])",
       kGreen,
       {1160, 640, 1560, 840}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SceneRender run;
    // Only 4 by 4 pixels, so it can fill the 200 by 100 panel only by being stretched, and by
    // different factors across and up.
    run.picture("Red", 4, 4, kRed);
    run.scene("S",
              std::string(
                  R"({"objects":[{"name":"Cam","components":[{"type":"Camera","backgroundColor":[0,0,1,1]}]},
      {"name":"UI","components":[{"type":"Canvas")") +
                  c.canvas + R"(}],"children":[
        {"name":"Panel","position":[100,50],"components":[{"type":"UIRect","size":[200,100],"pivot":[0,0]},
                                                          {"type":"Image",)" +
                  c.image + "}]}]}]}");
    run.start("S");
    const Image frame = run.frame();
    EXPECT_EQ(boxOf(frame, c.colour), c.expected);
    EXPECT_EQ(screenPixel(frame, 10, 10), kBlue);
  }
}

// The world sprite is scaled to 2000 by 2000 units and fills the screen, yet its order of 1000
// does not lift it over a canvas. "Top" stands before "Under" in the file, so its place above
// comes from the sorting order and not from scene order. The sample points move outwards, each
// leaving one more rectangle behind until just the sprite is left.
TEST_F(RenderScene, CanvasesDrawAboveTheWorldBySortingOrderAndImagesInHierarchyOrder) {
  r.scene("S", worldScene("", "", R"(
    {"name":"World","components":[{"type":"SpriteRenderer","sprite":"RedSquare","sortingOrder":1000}],"scale":[100,100]},
    {"name":"Top","components":[{"type":"Canvas","sortingOrder":1}],"children":[
      {"name":"Frame","components":[{"type":"UIRect","size":[200,200]},{"type":"Image","color":[0,0,1,1]}],"children":[
        {"name":"Inner","components":[{"type":"UIRect","size":[100,100]},{"type":"Image","color":[1,0,0,1]}]}]}]},
    {"name":"Under","components":[{"type":"Canvas","sortingOrder":0}],"children":[
      {"name":"Wide","components":[{"type":"UIRect","size":[600,50]},{"type":"Image","color":[0,1,0,1]}]}]})"));
  r.start("S");
  const Image frame = r.frame();
  EXPECT_EQ(screenPixel(frame, 960, 540), kRed);     // the child over its parent
  EXPECT_EQ(screenPixel(frame, 1040, 540), kBlue);   // the parent over the lower canvas
  EXPECT_EQ(screenPixel(frame, 1200, 540), kGreen);  // the lower canvas over the world
  EXPECT_EQ(screenPixel(frame, 1200, 700), kRed);    // the world sprite
}

// A canvas sets its own place and scale from the screen and overrides what its parents say. Here
// the scale is 1920 / 960 = 2, so the corner comes to 960 - 480 * 2 = 0 and 540 - 270 * 2 = 0. The
// scene has no camera, so none of this depends on one.
TEST_F(RenderScene, CanvasObjectsArePlacedAtTheScreenCentre) {
  r.scene("S", R"({"objects":[{"name":"Holder","position":[5,5],"scale":[2,2],"children":[
      {"name":"UI","components":[{"type":"Canvas","referenceResolution":[960,540]}],"children":[
        {"name":"Corner","position":[-480,-270],"components":[{"type":"UIRect"}]}]}]}]})");
  Runtime& rt = r.start("S");
  SceneObject* corner = rt.find("Corner");
  // Already placed when created, before any frame.
  EXPECT_EQ(corner->position(), (Vec3{0, 0, 0}));
  // The holder's scale of 2 is not multiplied in, which would give 4.
  EXPECT_EQ(rt.find("UI")->lossyScale(), (Vec3{2, 2, 1}));
  // A position written by hand lasts until the next frame, which puts the canvas back at the
  // centre.
  rt.find("UI")->setLocalPosition({300, 300, 0});
  r.frames(1);
  EXPECT_EQ(corner->position(), (Vec3{0, 0, 0}));
  Canvas* canvas = rt.find("UI")->getComponent<Canvas>();
  EXPECT_EQ(canvas->size(), (Vec2{960, 540}));
  // No frame runs between these changes and the checks, so scale and size must be worked out from
  // the fields when asked. The size is the screen measured in canvas units: 1920 / 1.08 is about
  // 1777.8 across.
  canvas->referenceResolution = {1000, 1000};
  canvas->matchWidthOrHeight = 1;  // by height: 1080 / 1000
  EXPECT_FLOAT_EQ(canvas->scale().x, 1.08f);
  EXPECT_FLOAT_EQ(canvas->scale().y, 1.08f);
  EXPECT_FLOAT_EQ(canvas->size().x, 1920 / 1.08f);
}

TEST_F(RenderScene, PicturesGameCodeAsksForThatAreMissingAreNoneWithoutAnError) {
  // Authored picture fields must name a picture that is there (resources_test); code may ask for any.
  r.scene("S", worldScene("", "", R"(
    {"name":"S","components":[{"type":"SpriteRenderer"}]},
    {"name":"UI","components":[{"type":"Canvas"}],"children":[
      {"name":"Img","components":[{"type":"UIRect","size":[10,10]},{"type":"Image","color":[0,1,0,1]}]}]})"));
  Runtime& rt = r.start("S");
  EXPECT_EQ(rt.resources().picture("Nowhere/Nothing"), nullptr);
  EXPECT_EQ(rt.resources().picture("../scenes/S"), nullptr);
  // Assigning none is allowed and leaves the sprite with nothing to draw. The canvas image is thus
  // the only thing counted in the draw count below.
  rt.find("S")->getComponent<SpriteRenderer>()->sprite = rt.resources().picture("Nowhere/Nothing");
  EXPECT_EQ(rt.find("Img")->getComponent<UIImage>()->sprite, nullptr);
  const Image frame = r.frame();
  EXPECT_EQ(screenPixel(frame, 960, 540), kGreen);  // an image without a picture shows its colour
  EXPECT_EQ(r.renderer->lastDrawCount(), 1);
  EXPECT_EQ(Log::instance().count(LogLevel::Error), 0);
}

namespace {

// Reads the frame from the after-render hook, as a screenshot does.
class FrameGrabber : public Component {
 public:
  // Overwritten by each frame, so it holds the latest one; the counter beside it shows that the
  // hook really ran.
  Image grabbed;
  int grabs = 0;

 protected:
  // Called while the frame is still on the device, so the capture copies what has just been drawn.
  void onAfterRender() override {
    runtime().renderer()->capture(grabbed);
    ++grabs;
  }
};

// Built once, at the first call, and kept to the end of the program, so each run that is handed
// the reference can go on using it.
const ComponentRegistry& grabberRegistry() {
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    // Without the engine's own types the scene's Camera and SpriteRenderer would be unknown and
    // the load would fail.
    registerEngineTypes(r);
    r.define<FrameGrabber>("FrameGrabber");
    return r;
  }();
  return registry;
}

}  // namespace

TEST_F(RenderScene, TheFrameIsReadableInsideTheFrameAndBetweenFrames) {
  r.scene("S", worldScene(
                   "", "",
                   R"({"name":"S","position":[100,50],"components":[{"type":"SpriteRenderer","sprite":"Red"},
                                                                                  {"type":"FrameGrabber"}]})"));
  Runtime& rt = r.start("S", grabberRegistry());
  // One frame means one call of the hook, and the count is asserted first because an image never
  // filled could not be compared usefully.
  r.frames(1);
  auto* grabber = rt.find("S")->getComponent<FrameGrabber>();
  ASSERT_EQ(grabber->grabs, 1);
  EXPECT_EQ(boxOf(grabber->grabbed, kRed), (PixelBox{1055, 585, 1065, 595}));
  // Between frames the shown frame is gone from the device, so the scene as it stands is drawn again.
  rt.find("S")->setLocalPosition({0, 0, 0});
  // The sprite was moved after the last frame. Finding it at the centre, not at its old place,
  // shows that the capture drew anew instead of handing back a stored picture.
  EXPECT_EQ(boxOf(r.renderer->capture(), kRed), (PixelBox{955, 535, 965, 545}));
}

TEST_F(RenderScene, ScreenAndWorldConvertBothWays) {
  r.scene("S", R"({"objects":[{"name":"Cam","position":[0,0,-10],"components":[{"type":"Camera"}]}]})");
  Runtime& rt = r.start("S");
  SceneObject& eye = *rt.find("Cam");
  Camera& cam = *eye.getComponent<Camera>();
  struct Case {
    const char* what;
    Vec3 position;
    float degrees;
    float size;
    Rect viewport;
    Vec3 world, screen;
  } cases[] = {
      {"one unit a pixel", {0, 0, -10}, 0, 540, {0, 0, 1, 1}, {0, 0, 0}, {960, 540, 0}},
      {"screen origin", {0, 0, -10}, 0, 540, {0, 0, 1, 1}, {-960, -540, 0}, {0, 0, 0}},
      {"game-sized camera", {0, 0, -10}, 0, 5, {0, 0, 1, 1}, {1, 1, 0}, {1068, 648, 0}},
      {"moved", {100, -50, 0}, 0, 540, {0, 0, 1, 1}, {100, -50, 0}, {960, 540, 0}},
      {"letterboxed", {0, 0, 0}, 0, 540, {0.1f, 0, 0.8f, 1}, {100, 0, 0}, {1060, 540, 0}},
      {"inset", {0, 0, 0}, 0, 54, {0, 0, 0.25f, 0.25f}, {10.8f, 0, 0}, {267, 135, 0}},
      {"turned", {0, 0, 0}, 90, 540, {0, 0, 1, 1}, {0, 100, 0}, {1060, 540, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The camera's object has no parent, so its local position and rotation are also those in the
    // world. Each case sets all four values, so nothing carries over from the one before.
    eye.setLocalPosition(c.position);
    eye.setLocalRotation(Quat::fromEulerZ(c.degrees));
    cam.orthographicSize = c.size;
    cam.viewport = c.viewport;
    const Vec3 s = cam.worldToScreenPoint(c.world);
    EXPECT_NEAR(s.x, c.screen.x, 1e-3);
    EXPECT_NEAR(s.y, c.screen.y, 1e-3);
    const Vec3 w = cam.screenToWorldPoint(c.screen);
    EXPECT_NEAR(w.x, c.world.x, 1e-3);
    EXPECT_NEAR(w.y, c.world.y, 1e-3);
    // The result lies on the plane z = 0 even when the camera stands at z = -10.
    EXPECT_EQ(w.z, 0);
    // And a point off the axes goes there and back.
    const Vec3 back = cam.screenToWorldPoint(cam.worldToScreenPoint({37.5f, -12.25f, 0}));
    EXPECT_NEAR(back.x, 37.5f, 1e-3);
    EXPECT_NEAR(back.y, -12.25f, 1e-3);
  }
  cam.viewport = {0.25f, 0.5f, 0.25f, 0.5f};
  EXPECT_EQ(cam.pixelRect(), (Rect{480, 540, 480, 540}));
  // A height of zero leaves no scale to divide by. The camera still stands at the origin after the
  // last case, hence the expected zeros.
  cam.orthographicSize = 0;  // shows nothing: everything maps to the camera
  EXPECT_EQ(cam.screenToWorldPoint({5, 5, 0}), (Vec3{0, 0, 0}));
}

// Among tagged cameras the lowest depth wins, and scene order settles a tie. "Plain" has the
// lowest depth of all but no tag, so it must wait until no tagged camera can be used.
TEST_F(RenderScene, MainCameraPrefersTheTaggedOneThatDrawsFirst) {
  r.scene("S", R"({"objects":[
    {"name":"Plain","components":[{"type":"Camera","depth":-5}]},
    {"name":"TaggedLate","tag":"MainCamera","components":[{"type":"Camera","depth":3}]},
    {"name":"TaggedEarly","tag":"MainCamera","components":[{"type":"Camera","depth":1}]},
    {"name":"TaggedTie","tag":"MainCamera","components":[{"type":"Camera","depth":1}]}]})");
  Runtime& rt = r.start("S");
  auto nameOfMain = [&rt] {
    return Camera::main(rt) ? Camera::main(rt)->object().name() : std::string("none");
  };
  EXPECT_EQ(nameOfMain(), "TaggedEarly");
  // Each step takes the current winner out of the running by another means: an inactive object, a
  // disabled component, a cleared tag. The changes add up, so the order of the steps matters.
  rt.find("TaggedEarly")->setActive(false);
  EXPECT_EQ(nameOfMain(), "TaggedTie");
  rt.find("TaggedTie")->getComponent<Camera>()->setEnabled(false);
  EXPECT_EQ(nameOfMain(), "TaggedLate");
  rt.find("TaggedLate")->setTag("");
  EXPECT_EQ(nameOfMain(), "Plain");  // no tagged camera: the first in scene order
  rt.find("Plain")->setActive(false);
  EXPECT_EQ(nameOfMain(), "TaggedLate");
  rt.find("TaggedLate")->setActive(false);
  EXPECT_EQ(nameOfMain(), "none");
}

// A picture of the store reads its pixels when its scene loads or when first drawn or read, and lets them go
// once its texture holds them; a reader gets them back from the file, and from then on they stay. A picture
// made in code keeps its pixels.
TEST_F(RenderScene, StorePicturesHoldTheirPixelsOnlyWhileSomethingNeedsThem) {
  r.scene("S", worldScene("", "", R"({"name":"S","components":[{"type":"SpriteRenderer","sprite":"Bar"}]})"));
  engine::Runtime& rt = r.start("S");
  const engine::PictureRef bar = rt.resources().picture("Bar");
  const engine::PictureRef red = rt.resources().picture("Red");  // in the store, never drawn
  ASSERT_TRUE(bar && red);
  EXPECT_TRUE(bar->pixelsKept());   // decoded with its scene
  EXPECT_FALSE(red->pixelsKept());  // asked for after the load: only its header was read
  EXPECT_EQ(bar->width(), 40);
  EXPECT_EQ(bar->height(), 10);
  const engine::Image first = r.frame();
  EXPECT_EQ(boxOf(first, kRed), (PixelBox{940, 535, 980, 545}));
  EXPECT_FALSE(bar->pixelsKept());  // decoded for its texture, then let go
  EXPECT_FALSE(red->pixelsKept());
  EXPECT_EQ(red->image(), engine::Image(10, 10, kRed));
  EXPECT_TRUE(red->opaque());
  EXPECT_EQ(bar->image(), engine::Image(40, 10, kRed));  // read again from art/Bar.png
  EXPECT_TRUE(bar->pixelsKept());
  EXPECT_EQ(r.frame(), first);
  EXPECT_TRUE(bar->pixelsKept());  // asked for once: kept for good

  auto made = std::make_shared<engine::Picture>("", engine::Image(4, 4, kGreen));
  rt.find("S")->requireComponent<engine::SpriteRenderer>().sprite = made;
  r.frame();
  EXPECT_TRUE(made->pixelsKept());
}

// Every picture a scene names, inactive objects' too (popups and trays wait hidden), is decoded when the
// scene loads, before anything is drawn; a later load decodes only its own pictures not drawn yet, and what
// is drawn is the same as without decoding ahead.
TEST_F(RenderScene, AScenesPicturesAreDecodedWhenItLoads) {
  r.scene("S", worldScene("", "", R"({"name":"Shown","components":[{"type":"SpriteRenderer","sprite":"Bar"}]},
    {"name":"Popup","active":false,"children":[
      {"name":"Tray","components":[{"type":"SpriteRenderer","sprite":"Green"}]}]})"));
  r.scene("T", worldScene("", "", R"({"name":"Again","components":[{"type":"SpriteRenderer","sprite":"Bar"}]},
    {"name":"New","position":[200,0],"components":[{"type":"SpriteRenderer","sprite":"Blue"}]})"));
  engine::Runtime& rt = r.start("S");
  engine::Resources& store = rt.resources();
  EXPECT_EQ(store.decodedAhead(), 2u);
  for (const char* path : {"Bar", "Green"})
    EXPECT_TRUE(store.picture(path)->pixelsKept()) << path;
  EXPECT_EQ(boxOf(r.frame(), kRed), (PixelBox{940, 535, 980, 545}));
  EXPECT_FALSE(store.picture("Bar")->pixelsKept());   // its texture holds it now
  EXPECT_TRUE(store.picture("Green")->pixelsKept());  // kept for the popup's first frame
  EXPECT_TRUE(store.picture("Bar")->drawn());
  EXPECT_FALSE(store.picture("Green")->drawn());
  EXPECT_EQ(store.picture("Missing"), nullptr);
  std::vector<std::string> loaded;
  for (const engine::PictureRef& picture : store.loadedPictures())
    loaded.push_back(picture->path());
  EXPECT_EQ(loaded, (std::vector<std::string>{"Bar", "Green"}));  // in path order, the miss left out

  rt.loadSceneNow("T");
  EXPECT_EQ(store.decodedAhead(), 3u);  // Blue; Bar is on the device already
  EXPECT_FALSE(store.picture("Bar")->pixelsKept());
  EXPECT_TRUE(store.picture("Blue")->pixelsKept());
  EXPECT_EQ(boxOf(r.frame(), kRed), (PixelBox{940, 535, 980, 545}));
}

// Decoding ahead stopped part way (a run that ends) leaves nothing half done: every picture is still drawn,
// decoded by its first draw where the workers had not finished it.
TEST_F(RenderScene, PicturesDecodeAtTheirFirstDrawWhenDecodingAheadStops) {
  r.scene("S", worldScene("", "", R"({"name":"Shown","components":[{"type":"SpriteRenderer","sprite":"Bar"}]},
    {"name":"Also","position":[200,0],"components":[{"type":"SpriteRenderer","sprite":"Blue"}]})"));
  engine::Runtime& rt = r.start("S");
  rt.resources().stopDecodingAhead();
  const engine::Image frame = r.frame();
  EXPECT_EQ(boxOf(frame, kRed), (PixelBox{940, 535, 980, 545}));
  EXPECT_NE(boxOf(frame, kBlue), PixelBox{});
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

// A file with a PNG header but broken data is found when the picture is first drawn: an error naming it, and
// the picture is not drawn. Decoding it with its scene reports nothing: the first draw does, as before.
TEST_F(RenderScene, APictureBrokenPastItsHeaderIsReportedWhenDrawn) {
  const std::vector<std::uint8_t> png = engine::encodePng(engine::Image(20, 20, kRed));
  r.dir.write("art/Cut.png",
              std::string(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)));
  r.scene("S", worldScene("", "", R"({"name":"S","components":[{"type":"SpriteRenderer","sprite":"Cut"}]})"));
  engine::Runtime& rt = r.start("S");
  EXPECT_EQ(rt.resources().decodedAhead(), 0u);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
  const engine::Image frame = r.frame();
  EXPECT_EQ(boxOf(frame, kRed), PixelBox{});
  const std::string cut = "picture 'Cut' cannot be drawn: PNG '" +
                          (r.dir.path() / "art" / "Cut.png").string() +
                          "' is damaged: read beyond end of data";
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "Renderer", cut), 1);
  r.frame();
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "Renderer", cut), 1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);
}
