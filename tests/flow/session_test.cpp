// A player's session across the scenes, headless with the shipped content and scripted input: from the main
// menu through the stage selection into the salon, and on through the stage.
#include <gtest/gtest.h>

#include <fstream>

#include "flow/main_menu_script2.hpp"
#include "flow/menu_fixture.hpp"
#include "flow/scene_scripts.hpp"
#include "salon/main_game_script.hpp"

using menu_test::MenuRun;
using menu_test::SceneScripts;

namespace {

std::vector<std::string> scenesOf(const MenuRun& run) {
  std::vector<std::string> out;
  for (const auto& [frame, e] : run.named("scene"))
    out.push_back(e.what);
  return out;
}

TEST(Session, FromTheMainMenuThroughTheStageSelectionIntoTheSalonsCareSteps) {
  MenuRun run("MainMenuScene");
  SceneScripts input(run.runtime());
  input.add("MainMenuScene", "30 tap-object BtnStart\n");
  input.add("MainMenu2Scene", "150 tap-object BtnStart\n");
  input.add("MainGameScene",
            engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_care_steps.input"));
  run.host().setInputSource(&input);
  run.frames(600);
  ASSERT_EQ(scenesOf(run), (std::vector<std::string>{"MainMenuScene", "MainMenu2Scene", "MainGameScene"}));
  EXPECT_EQ(run.gameManager().GameStage, 0);
  run.frames(2700);
  auto& mg = run.controller<nail::MainGameScript>("MainGameManager");
  // The demo's touches reached the finger choice and opened finger 3, as in the salon alone.
  EXPECT_EQ(mg.currentFinger(), 3);
  int opened = 0;
  for (const auto& [frame, e] : run.named("anim"))
    opened += e.what == "Hand:finger3Open";
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(run.errors(), 0);
}

// The salon's part of the session: the demo's care steps and finger 3, then the sixth polish of the tray and
// three strokes over the nail (the polish lands 60 px left of and 55 px above the finger), the back key that
// closes the finger, Next, and once the result is shown its onward button and the confirmation.
engine::ScriptInput salonToTheGuest() {
  std::string text;
  std::ifstream in(testing_support::assetsDir() + "/demo/salon_care_steps.input");
  for (std::string line; std::getline(in, line);)
    text += line + "\n";
  text += "2720 tap-object MObject_6\n";
  int frame = 2740;
  for (int x : {975, 995, 1015}) {
    text += std::to_string(frame) + " down " + std::to_string(x) + " 470\n";
    for (int step = 1; step <= 4; ++step)
      text += std::to_string(frame + step) + " move " + std::to_string(x) + " " +
              std::to_string(470 + 35 * step) + "\n";
    text += std::to_string(frame + 5) + " up " + std::to_string(x) + " 610\n";
    frame += 10;
  }
  text += "2800 back\n2900 tap-object BtnNext\n3600 tap-object ButtonMenu\n3630 tap-object BtnConfirm\n";
  return engine::ScriptInput::parse(text, "salon session");
}

TEST(Session, AStageFromTheMainMenuToTheGuestAndBackToTheNextStage) {
  MenuRun run("MainMenuScene");
  SceneScripts input(run.runtime());
  input.add("MainMenuScene", "30 tap-object BtnStart\n");
  input.add("MainMenu2Scene", "150 tap-object BtnStart\n");
  input.add("MainGameScene", salonToTheGuest());
  input.add("GuestsatisfactionScene", "");
  input.add("MainMenu2Scene", "");
  run.host().setInputSource(&input);
  run.frames(600);
  ASSERT_EQ(scenesOf(run), (std::vector<std::string>{"MainMenuScene", "MainMenu2Scene", "MainGameScene"}));
  EXPECT_EQ(run.gameManager().GameStage, 0);
  run.frames(3600);
  ASSERT_EQ(scenesOf(run), (std::vector<std::string>{"MainMenuScene", "MainMenu2Scene", "MainGameScene",
                                                     "GuestsatisfactionScene"}));
  // One nail painted in three strokes, then the result and its confirmation.
  const auto paints = run.named("paint");
  ASSERT_EQ(paints.size(), 3u);
  for (const auto& [frame, e] : paints)
    EXPECT_EQ(e.what, "Nail3:brush");
  std::vector<std::string> states;
  for (const auto& [frame, e] : run.named("state"))
    states.push_back(e.what);
  ASSERT_GE(states.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(states.end() - 2, states.end()),
            (std::vector<std::string>{"MainGameManager:RESULT", "MainGameManager:POPUPEXIT"}));
  run.frames(600);
  ASSERT_EQ(scenesOf(run), (std::vector<std::string>{"MainMenuScene", "MainMenu2Scene", "MainGameScene",
                                                     "GuestsatisfactionScene", "MainMenu2Scene"}));
  // The first guest came to see her hand.
  int visits = 0;
  for (const auto& [frame, e] : run.named("skeleton"))
    visits += e.what == "Guest:guest1:ending loop";
  EXPECT_EQ(visits, 1);
  // The stage selection offers the second guest: her theme card, her button, her skin.
  EXPECT_EQ(run.gameManager().GameStage, 1);
  auto& stage = run.controller<nail::MainMenuScript2>("MainMenu2Manager");
  EXPECT_EQ(stage.preSelectBtn, 1);
  EXPECT_EQ(stage.guestChar->currentSkin(), "guest2");
  EXPECT_EQ(stage.guestChar->current().animation, "idle");
  const auto pictures = run.named("picture");
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].second.what, "BtnThema=Menu/thema_B1");
  EXPECT_EQ(pictures[1].second.what, "BtnThema=Menu/thema_B2");
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace
