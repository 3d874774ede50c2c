// Stage after stage inside one run: nothing a stage leaves behind (the transition service, the game's
// stage, the clock) may hold up the next one.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/transition_script.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"
#include "support/headless.hpp"
#include "support/stage_player.hpp"
#include "support/trace_query.hpp"

namespace {

using nlohmann::json;

std::vector<json> events(engine::Runtime& rt) {
  return testing_support::TraceQuery(rt.trace()).events();
}

// Runs frames until the player has seen `results` results, at most `bound` frames; returns the frames run.
int playUntilResults(testing_support::Headless& h, testing_support::StagePlayer& player, int results,
                     int bound) {
  int frames = 0;
  while (player.results() < results && frames < bound) {
    h.runtime.step();
    player.afterFrame();
    ++frames;
  }
  return frames;
}

}  // namespace

// The soak's old way round: the salon loaded again the moment its result starts covering the screen. The
// cover belongs to the salon that asked for it; left running, it laid the result out over the next salon's
// first guide, which waited behind it for good.
TEST(StageLoops, TheSalonLoadedAgainWhileItsResultCoversPlaysItsNextStage) {
  testing_support::Headless h;
  testing_support::StagePlayer player(h.runtime);
  h.runtime.setInputSource(&player);
  h.runtime.loadSceneNow("MainGameScene");
  ASSERT_EQ(playUntilResults(h, player, 1, 3000), 527);
  // The result's cover is running: the reload comes in the middle of it.
  ASSERT_TRUE(nail::Singleton<nail::TransitionScript>::Instance(h.runtime).getTransition());
  h.runtime.trace().clear();

  h.runtime.loadSceneNow("MainGameScene");
  EXPECT_EQ(playUntilResults(h, player, 2, 3000), 525);
  EXPECT_EQ(player.salon()->gameState(), nail::GAME_STATE::RESULT);
  // The old cover is dropped in the first frame; the result panel shows only after the new salon's own
  // result.
  std::vector<std::string> phases;
  int resultFrame = -1, panelFrame = -1;
  for (const json& e : events(h.runtime)) {
    if (e["event"] == "transition") phases.push_back(e["phase"]);
    if (e["event"] == "transition" && e["phase"] == "dropped") {
      EXPECT_EQ(e["frame"], 527);
    }
    if (e["event"] == "state" && e["name"] == "RESULT") resultFrame = e["frame"];
    if (e["event"] == "active" && e["object"] == "PopupResult" && e["value"] == true && panelFrame < 0)
      panelFrame = e["frame"];
  }
  EXPECT_EQ(phases, (std::vector<std::string>{"dropped", "fill"}));
  EXPECT_EQ(resultFrame, 1051);
  EXPECT_EQ(panelFrame, -1) << "the result panel showed before the second result's cover was complete";
}

// Two stages as a player goes from one to the next: the result's onward button, the guest's room, the stage
// selection on the next guest, and the second salon to its own result.
TEST(StageLoops, TwoStagesBackToBackInOneRun) {
  testing_support::Headless h;
  testing_support::StagePlayer player(h.runtime);
  h.runtime.setInputSource(&player);
  h.runtime.loadSceneNow("MainGameScene");
  const int frames = playUntilResults(h, player, 2, 6000);
  ASSERT_EQ(player.results(), 2) << "after " << frames << " frames, in " << h.runtime.sceneName();
  EXPECT_EQ(h.runtime.sceneName(), "MainGameScene");
  EXPECT_EQ(frames, 1847);

  std::vector<std::string> scenes, results;
  std::vector<int> stages;
  for (const json& e : events(h.runtime)) {
    if (e["event"] == "scene") scenes.push_back(e["name"]);
    if (e["event"] == "stage") stages.push_back(e["value"]);
    if (e["event"] == "state" && e["object"] == "MainGameManager" && e["name"] == "RESULT")
      results.push_back(std::to_string(e["frame"].get<int>()));
    EXPECT_NE(e["event"], "error") << e.dump();
  }
  EXPECT_EQ(scenes, (std::vector<std::string>{"MainGameScene", "GuestsatisfactionScene", "MainMenu2Scene",
                                              "MainGameScene"}));
  EXPECT_EQ(stages, std::vector<int>{1});
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(h.runtime.clock().timeScale(), 1.0f);
}

// The result's buttons show when the tiles have covered the screen. The onward button tapped while they still
// go away used to open its confirmation, whose stopped clock held the rest of the tiles over its buttons: the
// run could go no further. Both buttons wait for the tiles now.
TEST(StageLoops, TheResultButtonsWaitForTheTilesToGo) {
  testing_support::Headless h;
  testing_support::StagePlayer player(h.runtime);
  h.runtime.setInputSource(&player);
  h.runtime.loadSceneNow("MainGameScene");
  ASSERT_EQ(playUntilResults(h, player, 1, 3000), 527);
  h.runtime.setInputSource(nullptr);
  auto& transition = nail::Singleton<nail::TransitionScript>::Instance(h.runtime);
  nail::MainGameScript& salon = *player.salon();
  auto tap = [&](const std::string& name) {
    engine::ScriptInput script =
        engine::ScriptInput::parse(std::to_string(h.runtime.frame()) + " tap-object " + name + "\n", "test");
    h.runtime.setInputSource(&script);
    h.frames(2);
    h.runtime.setInputSource(nullptr);
  };
  while (transition.TransitionDirect == 0 && transition.getTransition())
    h.frames(1);
  ASSERT_TRUE(transition.getTransition()) << "the reveal has started";
  ASSERT_TRUE(h.runtime.find("ButtonMenu"));
  // Both buttons tapped in turn while the tiles go: neither answers, and the tiles all go. A reveal step
  // hides at most 8 tiles a frame, so with 16 left a tap (two frames) ends inside it.
  const std::size_t before = h.runtime.trace().lines().size();
  int frames = 0;
  for (; transition.getTransition() && transition.currentIdx >= 16 && frames < 600; frames += 2) {
    tap(frames % 4 == 0 ? "ButtonCamera" : "ButtonMenu");
    ASSERT_EQ(salon.gameState(), nail::GAME_STATE::RESULT) << "frame " << h.runtime.frame();
  }
  for (; transition.getTransition() && frames < 600; ++frames)
    h.frames(1);
  EXPECT_FALSE(transition.getTransition()) << "the reveal stood still";
  EXPECT_EQ(h.runtime.clock().timeScale(), 1.0f);
  const std::vector<json> all = events(h.runtime);
  for (std::size_t i = before; i < all.size(); ++i)
    EXPECT_NE(all[i].at("event"), "sound") << "a button answered during the reveal: " << all[i].dump();

  tap("ButtonMenu");
  EXPECT_EQ(salon.gameState(), nail::GAME_STATE::POPUPEXIT);
  EXPECT_EQ(h.runtime.clock().timeScale(), 0.0f);
  tap("BtnConfirm");
  h.frames(1);
  EXPECT_EQ(h.runtime.sceneName(), "GuestsatisfactionScene");
}
