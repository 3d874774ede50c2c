// A popup's dimming covers the whole screen on every shape, the bars included: it is drawn there and takes
// the touches there, so nothing shows or answers around it undimmed. Every popup of the shipped scenes is
// opened as a player opens it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/singleton.hpp"
#include "core/turn_phone_hint.hpp"
#include "platform/camera.hpp"
#include "platform/image.hpp"
#include "platform/renderer.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"

using engine::PixelSize;

namespace {

// Opens each popup by scripted input on screens whose shape leaves bars beside the camera's view,
// then samples the bars on a grid. Each sampled point must not be plain black and must give the
// popup's dimming object as the one hit there. A table of popups is crossed with a list of screen
// sizes, and each resulting case drives one run of the parameterised test on its own headless
// engine.
struct PopupCase {
  const char* name;
  const char* scene;
  bool fromResult;     // played to the salon's result first (content/demo/salon_result.input)
  const char* script;  // what opens the popup
  int frame;           // a frame it is open in
  const char* dim;     // the path of its dimming
  PixelSize screen;
};

// GoogleTest finds this overload by argument type and prints a failing case with it, instead of
// dumping the struct's bytes.
void PrintTo(const PopupCase& c, std::ostream* os) {
  *os << c.name << " at " << c.screen.w << "x" << c.screen.h;
}

// Climbs the parents and puts each name in front, so the result starts at the root, as in
// "PopupExit/Dim"; the dim paths in the table must be written the same way.
std::string pathOf(const engine::SceneObject& o) {
  std::string path = o.name();
  for (const engine::SceneObject* p = o.parent(); p; p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

class PopupDimming : public ::testing::TestWithParam<PopupCase> {};

}  // namespace

TEST_P(PopupDimming, CoversTheBarsAndTakesTheirTouches) {
  const PopupCase& c = GetParam();
  testing_support::HeadlessOptions options;
  options.draw = true;
  testing_support::Headless h(testing_support::assetsDir(), testing_support::fullRegistry(), 1, options);
  std::string script = c.script;
  // The salon's input goes in front of the popup's own lines, which is why those cases tap only at
  // frame 3500.
  if (c.fromResult)
    script = testing_support::readFile(std::filesystem::path(testing_support::assetsDir()) / "demo" /
                                       "salon_result.input") +
             script;
  engine::ScriptInput input = engine::ScriptInput::parse(script, "popup.input");
  h.host->setInputSource(&input);
  h.runtime.screen().setSize(c.screen);
  h.runtime.loadSceneNow(c.scene);
  h.frames(c.frame);

  const engine::Image shot = h.host->renderer().capture();
  const engine::Rect view = engine::Camera::main(h.runtime)->pixelRect();
  // The turn hint's plaque may lie over the bars and is no part of the popup, so its area is left
  // out while it is active; otherwise the empty rectangle's zero width turns that check off.
  const engine::SceneObject& plaque = *nail::Singleton<nail::TurnPhoneHint>::Instance(h.runtime).plaque;
  const engine::Rect hint =
      plaque.activeInHierarchy() ? plaque.getComponent<engine::UIRect>()->screenRect() : engine::Rect{};
  const engine::Rgba8 black{0, 0, 0, 255};
  int barPixels = 0, dark = 0, touchedElsewhere = 0;
  for (int y = 0; y < shot.height(); y += 16)
    for (int x = 0; x < shot.width(); x += 16) {
      // Image rows count down from the top while screen points count up from the bottom, so y is
      // flipped and the pixel's centre taken: on an 844-high screen row 0 becomes 843.5.
      const engine::Vec2 p{static_cast<float>(x) + 0.5f, static_cast<float>(shot.height() - 1 - y) + 0.5f};
      if (p.x >= view.x - 1 && p.x <= view.x + view.w + 1 && p.y >= view.y - 1 && p.y <= view.y + view.h + 1)
        continue;
      if (hint.w > 0 && p.x >= hint.x - 1 && p.x <= hint.x + hint.w + 1 && p.y >= hint.y - 1 &&
          p.y <= hint.y + hint.h + 1)
        continue;
      ++barPixels;
      if (shot.pixel(x, y) == black) ++dark;
      const engine::SceneObject* hit = engine::uiObjectAt(h.runtime, p);
      if (!hit || pathOf(*hit) != c.dim) ++touchedElsewhere;
    }
  // Without enough sampled points both counts below would be zero and the test would pass having
  // checked nothing.
  ASSERT_GT(barPixels, 100);
  EXPECT_EQ(dark, 0) << "of " << barPixels << " bar pixels sampled, black: the dimming leaves them out";
  EXPECT_EQ(touchedElsewhere, 0) << "of " << barPixels << " bar points, not on " << c.dim;
  // The input is declared after the engine and so is destroyed before it; the host must not keep a
  // pointer to it.
  h.host->setInputSource(nullptr);
}

namespace {

// Pairs every popup with every shape, 7 x 3 = 21 cases, filling in the screen size the table
// leaves empty.
std::vector<PopupCase> everyPopupOnTheBarredShapes() {
  const std::vector<PopupCase> popups = {
      {"the title's exit question", "TitleScene", false, "30 back\n", 40, "PopupExit/Dim", {}},
      {"the settings", "MainMenuScene", false, "30 tap-object BtnSettings\n", 40, "PopupSet/Dim", {}},
      {"the main menu's exit question", "MainMenuScene", false, "30 back\n", 40, "PopupExit/Dim", {}},
      {"the stage selection's exit question",
       "MainMenu2Scene",
       false,
       "200 tap-object BtnExit\n",
       210,
       "PopupExit/Dim",
       {}},
      {"the salon's exit question", "MainGameScene", false, "100 back\n", 110, "MainCanvas/PopupExit", {}},
      {"the photo panel",
       "MainGameScene",
       true,
       "3500 tap-object ButtonCamera\n",
       3590,
       "PhotoPanel/Dim",
       {}},
      {"the result's question",
       "MainGameScene",
       true,
       "3500 tap-object ButtonMenu\n",
       3540,
       "MainCanvas/PopupExit",
       {}},
  };
  // Upright (bars above and below), 20:9 and 21:9 (bars left and right).
  const std::vector<PixelSize> shapes = {{390, 844}, {2400, 1080}, {2560, 1080}};
  std::vector<PopupCase> cases;
  for (const PopupCase& popup : popups)
    for (PixelSize shape : shapes) {
      PopupCase c = popup;
      c.screen = shape;
      cases.push_back(c);
    }
  return cases;
}

}  // namespace

// Cases are numbered popup first, then shape: number 4 is the settings (4 / 3 = 1) at 2400x1080 (4
// % 3 = 1).
INSTANTIATE_TEST_SUITE_P(EveryPopup, PopupDimming, ::testing::ValuesIn(everyPopupOnTheBarredShapes()));
