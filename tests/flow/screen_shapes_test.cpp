// Every scene on the screens players hold, from 4:3 to 21:9, landscape and upright: each control the player
// can use lies on the screen with a margin, so none is cut off or out of reach.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/singleton.hpp"
#include "core/transition_script.hpp"
#include "core/turn_phone_hint.hpp"
#include "platform/camera.hpp"
#include "platform/control.hpp"
#include "platform/image.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"

using engine::PixelSize;
using testing_support::Headless;

namespace {

struct ShapeCase {
  const char* scene;
  PixelSize screen;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.scene << " at " << c.screen.w << "x" << c.screen.h;
}

// Screen pixels a control's centre keeps from every edge, as a share of the shorter side.
constexpr float kMargin = 0.02f;

struct Placed {
  const engine::SceneObject* object;
  std::string name;
  engine::Vec2 centre;
};

// The centres of the usable controls under `o` (active, enabled, answering the pointer), where a scripted tap
// on them lands.
void controlsUnder(const engine::SceneObject& o, std::vector<Placed>& out) {
  if (!o.activeInHierarchy()) return;
  for (const auto& c : o.components())
    if (const auto* control = dynamic_cast<const engine::Control*>(c.get());
        control && control->answersPointer())
      if (const auto* rect = o.getComponent<engine::UIRect>()) {
        const engine::Rect r = rect->screenRect();
        out.push_back({&o, o.name(), {r.x + r.w / 2, r.y + r.h / 2}});
        break;
      }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    controlsUnder(o.child(i), out);
}

struct SceneOnScreen {
  SceneOnScreen(const char* scene, PixelSize size)
      : h(testing_support::assetsDir(), testing_support::fullRegistry(), 1, drawn()) {
    h.runtime.screen().setSize(size);
    h.runtime.loadSceneNow(scene);
    h.frames(240);  // past the scenes' opening animations
    for (const auto& root : h.runtime.roots())
      controlsUnder(*root, controls);
  }
  static testing_support::HeadlessOptions drawn() {
    testing_support::HeadlessOptions options;
    options.draw = true;  // canvases are placed on the frame the screen has
    return options;
  }
  bool onScreen(engine::Vec2 p, float margin) const {
    const PixelSize frame = h.runtime.screen().size();
    return p.x >= margin && p.y >= margin && p.x <= static_cast<float>(frame.w) - margin &&
           p.y <= static_cast<float>(frame.h) - margin;
  }
  Headless h;
  std::vector<Placed> controls;
};

class ScreenShapes : public ::testing::TestWithParam<ShapeCase> {};

}  // namespace

TEST_P(ScreenShapes, EveryControlTheDesignShowsLiesOnTheScreen) {
  const ShapeCase& c = GetParam();
  // What the 16:9 screen the scenes are drawn for shows; what it keeps off screen (a folded panel's items)
  // is not a control the player is meant to reach there.
  const SceneOnScreen reference(c.scene, engine::Screen::kReference);
  const SceneOnScreen shaped(c.scene, c.screen);
  ASSERT_EQ(shaped.controls.size(), reference.controls.size());
  const PixelSize frame = shaped.h.runtime.screen().size();
  const float margin = kMargin * static_cast<float>(std::min(frame.w, frame.h));
  int shown = 0;
  for (std::size_t i = 0; i < reference.controls.size(); ++i) {
    if (!reference.onScreen(reference.controls[i].centre, 0)) {
      // Kept off screen by the design: out in the bars it can be neither seen nor touched.
      const Placed& p = shaped.controls[i];
      if (!shaped.onScreen(p.centre, 0)) continue;
      const engine::SceneObject* hit = engine::uiObjectAt(shaped.h.runtime, p.centre);
      for (; hit && hit != p.object; hit = hit->parent()) {
      }
      EXPECT_EQ(hit, nullptr) << p.name << " answers a touch at " << p.centre.x << ", " << p.centre.y;
      continue;
    }
    ++shown;
    const Placed& p = shaped.controls[i];
    EXPECT_TRUE(shaped.onScreen(p.centre, margin))
        << p.name << " at " << p.centre.x << ", " << p.centre.y << " on " << frame.w << "x" << frame.h;
  }
  if (std::string(c.scene) != "GuestsatisfactionScene") {
    EXPECT_GT(shown, 0);
  }

  // Upright, the hint to turn the phone lies in the bar, wholly on the screen and off the view, where no
  // control is; sideways there is none.
  const engine::Rect view = engine::Camera::main(shaped.h.runtime)->pixelRect();
  const engine::SceneObject& plaque =
      *nail::Singleton<nail::TurnPhoneHint>::Instance(shaped.h.runtime).plaque;
  const bool upright = c.screen.h > c.screen.w;
  ASSERT_EQ(plaque.activeInHierarchy(), upright);
  const engine::Rect hint = upright ? plaque.getComponent<engine::UIRect>()->screenRect() : engine::Rect{};
  if (upright) {
    EXPECT_TRUE(shaped.onScreen({hint.x, hint.y}, margin) &&
                shaped.onScreen({hint.x + hint.w, hint.y + hint.h}, margin))
        << "hint " << hint.x << ", " << hint.y << " " << hint.w << " x " << hint.h;
    EXPECT_LT(hint.y + hint.h, view.y) << "the hint reaches into the view";
    for (const Placed& p : shaped.controls)
      EXPECT_FALSE(hint.contains(p.centre)) << "the hint covers " << p.name;
  }

  // The bars stay black (but for the hint): nothing the design keeps beyond the view's edges is drawn there.
  const engine::Image shot = shaped.h.host->renderer().capture();
  const engine::Rgba8 black{0, 0, 0, 255};
  int barPixels = 0, lit = 0;
  for (int y = 0; y < shot.height(); y += 8)
    for (int x = 0; x < shot.width(); x += 8) {
      const float sx = static_cast<float>(x) + 0.5f, sy = static_cast<float>(shot.height() - 1 - y) + 0.5f;
      if (sx >= view.x - 1 && sx <= view.x + view.w + 1 && sy >= view.y - 1 && sy <= view.y + view.h + 1)
        continue;
      if (upright && sx >= hint.x - 1 && sx <= hint.x + hint.w + 1 && sy >= hint.y - 1 &&
          sy <= hint.y + hint.h + 1)
        continue;
      ++barPixels;
      if (!(shot.pixel(x, y) == black)) ++lit;
    }
  EXPECT_EQ(lit, 0) << "of " << barPixels << " bar pixels sampled";
}

namespace {

std::vector<ShapeCase> everySceneOnEveryShape() {
  const std::vector<PixelSize> shapes = {{1920, 1080}, {2400, 1080}, {2532, 1170}, {2560, 1080},
                                         {1024, 768},  {390, 844},   {1170, 2532}};
  const std::vector<const char*> scenes = {"TitleScene", "MainMenuScene", "MainMenu2Scene", "MainGameScene",
                                           "GuestsatisfactionScene"};
  std::vector<ShapeCase> cases;
  for (const char* scene : scenes)
    for (PixelSize shape : shapes)
      cases.push_back({scene, shape});
  return cases;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(EveryScene, ScreenShapes, ::testing::ValuesIn(everySceneOnEveryShape()));

namespace {

// How a cover and a reveal went on one screen.
struct Cover {
  int tiles = 0;
  int fillFrames = 0;
  int revealFrames = 0;
  bool operator==(const Cover&) const = default;
};

Cover coverOn(PixelSize screen) {
  Headless h;
  h.runtime.screen().setSize(screen);
  h.runtime.loadSceneNow("MainMenuScene");
  h.frames(5);
  auto& transition = nail::Singleton<nail::TransitionScript>::Instance(h.runtime);
  const engine::Rect view = engine::Camera::main(h.runtime)->pixelRect();
  Cover c;
  transition.startTransition(nail::TransitionKind::Fill, "");
  while (transition.getTransition() && c.fillFrames < 5000) {
    h.frames(1);
    ++c.fillFrames;
  }
  c.tiles = transition.maxCount;
  // The grid reaches half a tile past the view's far edges, and each tile may move up to 29 pixels.
  const engine::Vec2 scale = transition.mCanvas->scale();
  const engine::Vec2 tile = transition.tileObject->getComponent<engine::UIRect>()->size;
  const float reachX = tile.x * scale.x * 0.5f + 30, reachY = tile.y * scale.y * 0.5f + 30;
  // Every tile sits on the view (give or take its random offset and half a tile), none out in the bars.
  for (const engine::Vec2& p : transition.ImagePos) {
    EXPECT_GE(p.x, view.x - 30) << screen.w << "x" << screen.h;
    EXPECT_GE(p.y, view.y - 30) << screen.w << "x" << screen.h;
    EXPECT_LE(p.x, view.x + view.w + reachX) << screen.w << "x" << screen.h;
    EXPECT_LE(p.y, view.y + view.h + reachY) << screen.w << "x" << screen.h;
  }
  transition.startTransition(nail::TransitionKind::Reveal, "");
  while (transition.getTransition() && c.revealFrames < 5000) {
    h.frames(1);
    ++c.revealFrames;
  }
  return c;
}

}  // namespace

TEST(TransitionOnEveryShape, TakesAsManyTilesAndFramesAsOnTheWideScreen) {
  const Cover reference = coverOn(engine::Screen::kReference);
  EXPECT_GT(reference.tiles, 100);
  for (PixelSize shape : {PixelSize{2400, 1080}, PixelSize{2560, 1080}, PixelSize{1024, 768},
                          PixelSize{390, 844}, PixelSize{1170, 2532}}) {
    const Cover c = coverOn(shape);
    EXPECT_EQ(c.tiles, reference.tiles) << shape.w << "x" << shape.h;
    EXPECT_EQ(c.fillFrames, reference.fillFrames) << shape.w << "x" << shape.h;
    EXPECT_EQ(c.revealFrames, reference.revealFrames) << shape.w << "x" << shape.h;
  }
}
