// The monkey over every shipped scene: random play with the invariants checked after every frame, and a
// guide-following run that must finish the stage. NAILSALON_MONKEY_FRAMES sets the frames per scene of the
// random play and NAILSALON_MONKEY_SCENES the scenes (docs/reliability.md has the figures of a long run on
// the asan build).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "monkey.hpp"
#include "support/headless.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> shippedScenes() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(fs::path(testing_support::assetsDir()) / "scenes")) {
    const std::string stem = entry.path().stem().string();
    if (entry.path().extension() == ".json" && stem.rfind('_', 0) != 0) names.push_back(stem);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether the random play visits `scene`: all of them, or those NAILSALON_MONKEY_SCENES lists
// ("SplashScene,TitleScene"), so a long run can be split over several processes with the same seeds.
bool chosen(const std::string& scene) {
  const char* only = std::getenv("NAILSALON_MONKEY_SCENES");
  return !only || ("," + std::string(only) + ",").find("," + scene + ",") != std::string::npos;
}

std::int64_t framesPerScene() {
  const char* text = std::getenv("NAILSALON_MONKEY_FRAMES");
  return text ? std::atoll(text) : 2000;
}

}  // namespace

TEST(Monkey, RandomPlayOnEverySceneKeepsTheInvariants) {
  const std::int64_t frames = framesPerScene();
  std::int64_t total = 0, actions = 0;
  const auto started = std::chrono::steady_clock::now();
  const std::vector<std::string> scenes = shippedScenes();
  ASSERT_FALSE(scenes.empty());
  int sessions = 0;
  int visited = 0;
  for (std::size_t s = 0; s < scenes.size(); ++s) {
    if (!chosen(scenes[s])) continue;
    ++visited;
    std::int64_t played = 0;
    // A confirmed exit ends the run as it ends the game: the monkey then starts a new one on the same scene.
    for (std::uint64_t session = 0; played < frames; ++session, ++sessions) {
      testing_support::Headless h(testing_support::assetsDir(), testing_support::fullRegistry(),
                                  100 + s + 1000 * session);
      reliability::Monkey monkey(h.runtime, 1000 + s + 1000 * session);
      h.runtime.setInputSource(&monkey);
      h.runtime.loadSceneNow(scenes[s]);
      for (; played < frames && !h.runtime.quitRequested(); ++played) {
        h.runtime.step();
        const std::string problem = monkey.check();
        ASSERT_EQ(problem, "") << scenes[s] << ", frame " << h.runtime.frame() << " (scene now "
                               << h.runtime.sceneName() << ")\n"
                               << monkey.history();
      }
      actions += monkey.actions();
    }
    total += played;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout << "monkey: " << visited << " scenes, " << sessions << " runs, " << total << " frames, "
            << actions << " actions, " << seconds << " s, 0 findings\n";
}

TEST(Monkey, FollowingTheGuideFinishesTheStage) {
  testing_support::Headless h;
  reliability::Monkey monkey(h.runtime, 5, /*followGuide=*/true);
  h.runtime.setInputSource(&monkey);
  h.runtime.loadSceneNow("MainGameScene");
  auto salon = [&] { return h.runtime.find("MainGameManager")->getComponent<nail::MainGameScript>(); };
  // The five care steps, each guide met within half a second of being armed: about 2 300 frames.
  constexpr int kCareBound = 2700, kStageBound = 9000;
  int frame = 0;
  bool fingerChoice = false;
  for (; frame < kStageBound; ++frame) {
    h.runtime.step();
    ASSERT_EQ(monkey.check(), "") << "frame " << h.runtime.frame() << "\n" << monkey.history();
    nail::MainGameScript* mg = salon();
    ASSERT_NE(mg, nullptr);
    if (mg->guide().curStep() == nail::kBeadsChoiceStep - 1 && !fingerChoice) {
      fingerChoice = true;
      EXPECT_LT(frame, kCareBound) << "the care steps took " << frame << " frames";
      std::cout << "monkey: the guide's taps reached the finger choice in " << frame + 1 << " frames\n";
    }
    if (mg->gameState() == nail::GAME_STATE::RESULT) break;
  }

  ASSERT_TRUE(fingerChoice) << monkey.history();
  EXPECT_LT(frame, kStageBound) << "state " << nail::stateName(salon()->gameState()) << ", step "
                                << salon()->guide().curStep() << "\n"
                                << monkey.history();
  std::cout << "monkey: the guide's taps reached the result in " << frame + 1 << " frames\n";
}
