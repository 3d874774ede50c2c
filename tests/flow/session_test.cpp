// A player's session across the scenes, headless with the shipped content and scripted input: from the main
// menu through the stage selection into the salon, and on through the stage.
#include <gtest/gtest.h>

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
  EXPECT_EQ(mg.currentFingeridx, 3);
  int opened = 0;
  for (const auto& [frame, e] : run.named("anim"))
    opened += e.what == "Hand:finger3Open";
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace
