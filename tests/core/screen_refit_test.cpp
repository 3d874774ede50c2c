// A screen that changes size while a scene runs (a phone turned, a window resized): every camera and canvas
// of the scene is fitted again, to what a fresh start on the new screen gives, and paint keeps landing where
// it should relative to the finger.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/paint.hpp"
#include "platform/screen.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"

using engine::PixelSize;
using testing_support::Headless;

namespace {

// What fitting decides, for every camera and canvas of the scene, by object name.
struct Fitted {
  PixelSize screen;
  std::vector<std::string> lines;
  bool operator==(const Fitted&) const = default;
};

void collect(const engine::SceneObject& o, std::vector<std::string>& out) {
  for (const auto& c : o.components()) {
    if (const auto* camera = dynamic_cast<const engine::Camera*>(c.get())) {
      const engine::Rect v = camera->viewport;
      out.push_back(o.name() + " camera " + std::to_string(v.x) + " " + std::to_string(v.y) + " " +
                    std::to_string(v.w) + " " + std::to_string(v.h) + " size " +
                    std::to_string(camera->orthographicSize));
    }
    if (const auto* canvas = dynamic_cast<const engine::Canvas*>(c.get()))
      out.push_back(o.name() + " canvas match " + std::to_string(canvas->matchWidthOrHeight) + " scale " +
                    std::to_string(canvas->scale().x));
  }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    collect(o.child(i), out);
}

Fitted fittedOf(engine::Runtime& rt) {
  Fitted f{rt.screen().size(), {}};
  for (const auto& root : rt.roots())
    collect(*root, f.lines);
  return f;
}

struct RefitCase {
  const char* scene;
  PixelSize to;
};

void PrintTo(const RefitCase& c, std::ostream* os) {
  *os << c.scene << " to " << c.to.w << "x" << c.to.h;
}

class SceneRefit : public ::testing::TestWithParam<RefitCase> {};

}  // namespace

TEST_P(SceneRefit, AResizeFitsTheSceneAsAFreshStartOnTheNewScreen) {
  const RefitCase& c = GetParam();
  // Frames after the resize: one to fit again (and ask for the resolution), one to carry out the request.
  constexpr int kSettle = 3;
  Headless turned;
  turned.runtime.loadSceneNow(c.scene);
  turned.frames(5);
  turned.runtime.screen().setSize(c.to);  // as the window reports it
  turned.frames(kSettle);

  Headless fresh;
  fresh.runtime.screen().setSize(c.to);
  fresh.runtime.loadSceneNow(c.scene);
  fresh.frames(5 + kSettle);

  const Fitted want = fittedOf(fresh.runtime);
  const Fitted got = fittedOf(turned.runtime);
  EXPECT_EQ(got.screen, want.screen);
  EXPECT_EQ(got.lines, want.lines);
  EXPECT_FALSE(want.lines.empty());
}

INSTANTIATE_TEST_SUITE_P(
    EveryScene, SceneRefit,
    ::testing::Values(RefitCase{"TitleScene", {1170, 2532}}, RefitCase{"TitleScene", {2400, 1080}},
                      RefitCase{"SplashScene", {1024, 768}}, RefitCase{"MainMenuScene", {2400, 1080}},
                      RefitCase{"MainMenuScene", {390, 844}}, RefitCase{"MainMenu2Scene", {2560, 1080}},
                      RefitCase{"MainMenu2Scene", {1170, 2532}}, RefitCase{"MainGameScene", {1170, 2532}},
                      RefitCase{"MainGameScene", {2400, 1080}},
                      RefitCase{"GuestsatisfactionScene", {2532, 1170}},
                      RefitCase{"GuestsatisfactionScene", {1024, 768}}));

namespace {

// A salon-like scene: a fitted main camera of 100 pixels a unit at 1080 rows, a paintable nail and the relay
// laying strokes 0.6 units left of and 0.55 above the finger.
constexpr const char* kPaintScene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 5.4}, {"type": "Fixed"}]},
  {"name": "PaintContainer", "components": [{"type": "PaintInputRelay", "strokeOffset": [-0.6, 0.55]}]}]})";

// Hands the runtime the events queued for its next frame.
struct QueuedInput : engine::InputSource {
  std::vector<engine::RawInputEvent> next;
  void poll(engine::Runtime&, std::vector<engine::RawInputEvent>& out) override {
    out.insert(out.end(), next.begin(), next.end());
    next.clear();
  }
};

}  // namespace

TEST(PaintAfterResize, AStrokeKeepsLandingBesideTheFingerAsTheScreenTurnsUnderIt) {
  testing_support::TempDir dir;
  dir.write("scenes/Paint.json", kPaintScene);
  Headless h(dir.path().string());
  QueuedInput input;
  h.runtime.setInputSource(&input);
  h.runtime.loadSceneNow("Paint");
  h.frames(2);
  using Kind = engine::RawInputEvent::Kind;
  const auto* relay = h.runtime.find("PaintContainer")->getComponent<engine::PaintInputRelay>();
  // The finger goes to points of the scene the 16:9 view shows near its corners; each must be on the screen.
  const std::vector<engine::Vec3> targets = {{-9, 4, 0}, {9, -5, 0}, {-8.5f, -4.5f, 0}};
  const std::vector<PixelSize> shapes = {{1920, 1080}, {1170, 2532}, {2400, 1080}, {1024, 768}};
  bool pressed = false;
  for (PixelSize shape : shapes) {
    // The stroke goes on: the screen turns under the held finger.
    input.next.push_back({Kind::Resize, static_cast<float>(shape.w), static_cast<float>(shape.h)});
    h.frames(3);
    const PixelSize frame = h.runtime.screen().size();
    for (const engine::Vec3& target : targets) {
      const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h) + " at " +
                                std::to_string(target.x) + ", " + std::to_string(target.y);
      const engine::Vec3 finger = engine::Camera::main(h.runtime)->worldToScreenPoint(target);
      EXPECT_TRUE(finger.x >= 0 && finger.x < frame.w && finger.y >= 0 && finger.y < frame.h) << where;
      input.next.push_back({pressed ? Kind::PointerMove : Kind::PointerDown, finger.x, finger.y});
      pressed = true;
      h.frames(1);
      const engine::PaintInputEvent* drag = nullptr;
      for (const auto& e : relay->events())
        if (e.kind == engine::PaintInputEvent::Kind::Drag) drag = &e;
      ASSERT_NE(drag, nullptr) << where;
      const engine::Vec3 paint =
          engine::Camera::main(h.runtime)->screenToWorldPoint({drag->position.x, drag->position.y, 0});
      EXPECT_NEAR(paint.x, target.x - 0.6f, 1e-3) << where;
      EXPECT_NEAR(paint.y, target.y + 0.55f, 1e-3) << where;
    }
  }
  h.runtime.setInputSource(nullptr);
}
