// The hint to turn the phone: shown while the screen is taller than wide, in the bar under the view, gone
// when the screen turns sideways and back when it is upright again; it takes no touch and lasts the run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/turn_phone_hint.hpp"
#include "menu_fixture.hpp"
#include "platform/camera.hpp"
#include "platform/ui.hpp"

namespace {

using Shown = std::vector<std::pair<std::int64_t, bool>>;

// The frames the hint's plaque was shown or hidden in, from the trace.
Shown plaqueChanges(const menu_test::MenuRun& run) {
  Shown out;
  for (const auto& [frame, e] : run.named("active"))
    if (e.what.rfind("HintPlaque=", 0) == 0) out.emplace_back(frame, e.what == "HintPlaque=true");
  return out;
}

engine::SceneObject& plaqueOf(const menu_test::MenuRun& run) {
  return *nail::Singleton<nail::TurnPhoneHint>::Instance(run.runtime()).plaque;
}

// The plaque sits centred in the bar under the view, and a touch on it reaches past it.
void expectInTheLowerBar(menu_test::MenuRun& run, const std::string& where) {
  engine::SceneObject& plaque = plaqueOf(run);
  ASSERT_TRUE(plaque.activeInHierarchy()) << where;
  // Nothing draws these runs: the canvases are placed as drawing would place them.
  for (const auto& root : run.runtime().roots())
    if (auto* canvas = root->getComponent<engine::Canvas>()) canvas->place();
  const engine::Rect view = engine::Camera::main(run.runtime())->pixelRect();
  const engine::Rect r = plaque.getComponent<engine::UIRect>()->screenRect();
  const engine::PixelSize screen = run.runtime().screen().size();
  EXPECT_NEAR(r.x + r.w / 2, static_cast<float>(screen.w) / 2, 1) << where;
  EXPECT_NEAR(r.y + r.h / 2, view.y / 2, 1) << where;
  EXPECT_GT(r.y, 0) << where;
  EXPECT_LT(r.y + r.h, view.y) << where;
  for (const engine::Vec2 p :
       {engine::Vec2{r.x + r.w / 2, r.y + r.h / 2}, engine::Vec2{r.x + 40, r.y + r.h / 2}}) {
    const engine::SceneObject* hit = engine::uiObjectAt(run.runtime(), p);
    for (; hit && hit != &plaque; hit = hit->parent()) {
    }
    EXPECT_EQ(hit, nullptr) << where << ": the hint takes a touch at " << p.x << ", " << p.y;
  }
}

}  // namespace

TEST(TurnPhoneHint, ComesWithEveryUprightScreenAndGoesWithEverySidewaysOne) {
  menu_test::MenuRun run("MainGameScene",
                         "10 resize 390 844\n40 resize 2400 1080\n70 resize 1170 2532\n100 resize 1920 1080\n"
                         "130 resize 1000 1001\n");
  run.through(5);
  EXPECT_FALSE(plaqueOf(run).activeInHierarchy());
  run.through(20);
  expectInTheLowerBar(run, "390x844");
  run.through(50);
  EXPECT_FALSE(plaqueOf(run).activeInHierarchy());
  run.through(80);
  expectInTheLowerBar(run, "1170x2532");
  run.through(140);
  // Barely taller than wide: the bars are at their thinnest, and the plaque still fits in one.
  expectInTheLowerBar(run, "1000x1001");
  EXPECT_EQ(plaqueChanges(run), (Shown{{10, true}, {40, false}, {70, true}, {100, false}, {130, true}}));
  EXPECT_EQ(run.errors(), 0);
}

TEST(TurnPhoneHint, AnUprightRunShowsItOnceAndKeepsItAcrossScenes) {
  menu_test::MenuRun run("MainMenuScene", "30 tap-object BtnStart\n");
  run.runtime().screen().setSize({390, 844});  // the screen the run starts on
  run.through(400);
  ASSERT_FALSE(run.named("scene").empty());
  EXPECT_EQ(run.named("scene").back().second.what, "MainMenu2Scene");
  expectInTheLowerBar(run, "after the stage selection's load");
  EXPECT_EQ(plaqueChanges(run), (Shown{{0, true}}));
  EXPECT_EQ(run.errors(), 0);
}
