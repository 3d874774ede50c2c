// The singleton services and the run's game state, in real scenes that include the services.
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "core/service_scene.hpp"
#include "core/singleton.hpp"
#include "support/trace_query.hpp"

using nail::GameManager;
using nail::Singleton;
using service_scene::Content;
using service_scene::ServiceRun;

namespace {

// Reads GameManager's Instance in its creation step, before a later object's own creation step has run.
class EarlyReader : public engine::Component {
 public:
  int stageSeen = -100;

 protected:
  void onCreate() override { stageSeen = Singleton<GameManager>::Instance(runtime()).GameStage; }
};

const engine::ComponentRegistry& registry() {
  static auto r = service_scene::makeRegistry(
      [](engine::ComponentRegistry& reg) { reg.define<EarlyReader>("EarlyReader"); });
  return *r;
}

class GameManagerTest : public ::testing::Test {
 protected:
  GameManagerTest() {
    content.scene("Plain", R"({"objects": [{"name": "Floor"}]})");
    content.serviceScene("A", R"({"name": "RoomA"})");
    content.serviceScene("B", R"({"name": "RoomB"})");
  }
  Content content;
};

}  // namespace

TEST_F(GameManagerTest, BareInstanceIsMadeOnDemandAndSurvivesLoads) {
  ServiceRun run(content, registry());
  run.load("Plain");
  ASSERT_EQ(run.rootsNamed("GameManager"), 0);
  GameManager& gm = Singleton<GameManager>::Instance(run.runtime());
  EXPECT_EQ(gm.object().name(), "GameManager");
  EXPECT_EQ(gm.object().parent(), nullptr);
  EXPECT_EQ(gm.GameStage, 0);
  EXPECT_EQ(gm.bManicure, (std::array<bool, 5>{}));
  EXPECT_EQ(gm.bBeads, (std::array<bool, 5>{}));
  EXPECT_EQ(gm.LanguageIdx, -1);
  EXPECT_EQ(&Singleton<GameManager>::Instance(run.runtime()), &gm);

  gm.ChangeScene("Plain");
  EXPECT_EQ(run.runtime().find("Floor")->name(), "Floor");  // the load finishes in a later frame
  run.frames(3);
  EXPECT_EQ(testing_support::TraceQuery(run.runtime().trace()).count({{"event", "scene"}, {"name", "Plain"}}),
            2);

  EXPECT_EQ(&Singleton<GameManager>::Instance(run.runtime()), &gm);
  EXPECT_EQ(run.rootsNamed("GameManager"), 1);
}

TEST_F(GameManagerTest, ALaterScenesCopiesAreDiscardedAndStateStays) {
  ServiceRun run(content, registry());
  run.load("A");
  run.frames(2);  // past the start-up routine, which clears the finger flags
  GameManager& gm = run.gameManager();
  nail::SoundManager& sound = run.sound();
  nail::TransitionScript& transition = run.transition();
  gm.GameStage = 3;
  gm.bManicure[1] = true;

  gm.ChangeScene("B");
  run.frames(1);
  EXPECT_NE(run.runtime().find("RoomA"), nullptr);
  // The load completes at the end of the next frame; the copies it brings are destroyed in that same frame.
  run.frames(1);
  ASSERT_NE(run.runtime().find("RoomB"), nullptr);
  for (const char* service : {"GameManager", "SoundManager", "TransitionScript"})
    EXPECT_EQ(run.rootsNamed(service), 1) << service;
  EXPECT_EQ(&run.gameManager(), &gm);
  EXPECT_EQ(&run.sound(), &sound);
  EXPECT_EQ(&run.transition(), &transition);
  EXPECT_EQ(gm.GameStage, 3);
  EXPECT_TRUE(gm.bManicure[1]);
}

TEST_F(GameManagerTest, LookupFindsTheAuthoredInstanceOrMakesANewOneAfterADestroy) {
  content.scene("Early", R"({"objects": [
      {"name": "Reader", "components": [{"type": "EarlyReader"}]},
      {"name": "GameManager", "components": [{"type": "GameManager", "GameStage": 2}]}]})");
  ServiceRun run(content, registry());
  run.load("Early");
  run.frames(1);
  // The lookup registered the authored component before its creation step, which then kept it.
  EXPECT_EQ(run.runtime().find("Reader")->getComponent<EarlyReader>()->stageSeen, 2);
  EXPECT_EQ(run.rootsNamed("GameManager"), 1);
  GameManager& authored = run.gameManager();
  EXPECT_EQ(authored.GameStage, 2);

  engine::ObjectHandle old = authored.object().handle();
  run.runtime().destroy(authored.object());
  run.frames(1);
  ASSERT_FALSE(old);
  GameManager& fresh = run.gameManager();
  EXPECT_EQ(fresh.object().name(), "GameManager");
  EXPECT_EQ(fresh.GameStage, 0);
  EXPECT_EQ(run.rootsNamed("GameManager"), 1);
}

TEST_F(GameManagerTest, StartUpWaitsForLocalizationThenSwitchesMultiTouchOffAndClearsFlags) {
  ServiceRun run(content, registry());
  run.load("A");
  GameManager& gm = run.gameManager();
  gm.bManicure = {true, false, true, false, false};
  gm.bBeads[4] = true;
  ASSERT_TRUE(run.runtime().input().multiTouchEnabled());
  run.frames(1);  // the routine starts and waits; the locale list is read at the end of this frame
  EXPECT_TRUE(run.runtime().input().multiTouchEnabled());
  EXPECT_TRUE(gm.bManicure[0]);
  run.frames(1);
  EXPECT_FALSE(run.runtime().input().multiTouchEnabled());
  EXPECT_EQ(gm.bManicure, (std::array<bool, 5>{}));
  EXPECT_EQ(gm.bBeads, (std::array<bool, 5>{}));

  gm.bBeads = {true, true, false, true, false};
  gm.InitStage();
  gm.InitStage();
  EXPECT_EQ(gm.bManicure, (std::array<bool, 5>{}));
  EXPECT_EQ(gm.bBeads, (std::array<bool, 5>{}));
}
