// The motion effects on the real engine: the shake that jumps around its start, the wobble that tilts on its
// own (its holds from the shared wait cache), and the touch hint that reports its end and removes itself.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/service_scene.hpp"
#include "core/wait_api.hpp"
#include "salon/main_game_script.hpp"
#include "salon/object_shake_script.hpp"
#include "salon/shake_object.hpp"
#include "salon/touch_effect.hpp"
#include "support/trace_query.hpp"

namespace {

class MotionEffects : public ::testing::Test {
 protected:
  void start(const std::string& objects) {
    content.serviceScene("Fx", objects);
    run = std::make_unique<service_scene::ServiceRun>(content, *registry());
    run->load("Fx");
  }
  static engine::ComponentRegistry* registry() {
    static auto r = service_scene::makeRegistry();
    return r.get();
  }
  engine::Runtime& rt() { return run->runtime(); }
  engine::SceneObject& node(const std::string& name) { return *rt().find(name); }

  service_scene::Content content;
  std::unique_ptr<service_scene::ServiceRun> run;
};

float distance(engine::Vec3 a, engine::Vec3 b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(MotionEffects, AShakeJumpsAroundItsStartOncePerFrameThenSettlesThereExactly) {
  start(R"({"name": "Tool", "position": [100, 50, 0], "components": [{"type": "ObjectShakeScript"}]})");
  auto& shake = node("Tool").requireComponent<nail::ObjectShakeScript>();
  const engine::Vec3 start{100, 50, 0};
  run->frames(1);
  shake.Begin();
  std::vector<engine::Vec3> jumps{node("Tool").position()};
  for (int i = 0; i < 70; ++i) {
    run->frames(1);
    jumps.push_back(node("Tool").position());
  }
  // One jump in Begin and one per frame until the frame times add up to a second, then the start again. Sixty
  // frame times of 1/60 s add up to just under 1 in single precision, so a 61st jump comes before the end.
  std::size_t moved = 0;
  while (moved < jumps.size() && !(jumps[moved] == start))
    ++moved;
  EXPECT_EQ(moved, 61u);
  for (std::size_t i = 0; i < moved; ++i)
    EXPECT_LE(distance(jumps[i], start), 2.0f) << i;
  EXPECT_NE(jumps[0].z, 0.0f);  // z moves too
  for (std::size_t i = moved; i < jumps.size(); ++i)
    EXPECT_EQ(jumps[i], start);
}

TEST_F(MotionEffects, BeginAgainRestartsTheShakeAndItStillEndsAtTheStart) {
  start(R"({"name": "Tool", "position": [-30, 20, 0], "components": [{"type": "ObjectShakeScript"}]})");
  auto& shake = node("Tool").requireComponent<nail::ObjectShakeScript>();
  run->frames(1);
  shake.Begin();
  run->frames(30);
  EXPECT_NEAR(shake.timer(), 31.0 / 60, 1e-5);
  shake.Begin();
  EXPECT_NEAR(shake.timer(), 1.0 / 60, 1e-6);  // the first jump of the new shake
  run->frames(60);                             // the new shake's 61st jump (see above)
  EXPECT_NE(node("Tool").position(), (engine::Vec3{-30, 20, 0}));
  run->frames(1);
  EXPECT_EQ(node("Tool").position(), (engine::Vec3{-30, 20, 0}));
}

TEST_F(MotionEffects, APauseLongerThanTheShakeIsLoweredWhenTheSceneIsRead) {
  struct Case {
    float time, pause, kept;
  };
  for (const Case c : {Case{1, 3, 1}, Case{1, 0.5f, 0.5f}, Case{0.2f, 0.2f, 0.2f}}) {
    start(R"({"name": "Tool", "components": [{"type": "ObjectShakeScript", "_time": )" +
          std::to_string(c.time) + R"(, "_delayBetweenShakes": )" + std::to_string(c.pause) + "}]}");
    EXPECT_EQ(node("Tool").requireComponent<nail::ObjectShakeScript>()._delayBetweenShakes, c.kept);
  }
}

TEST_F(MotionEffects, AWobbleTiltsFiveTimesASecondApartAfterThreeToFiveIdleSeconds) {
  start(R"({"name": "Bottle", "active": false, "components": [{"type": "ShakeObject"}]})");
  const std::size_t cachedBefore = nail::WaitAPI::CachedCount(rt());
  engine::SceneObject& bottle = *rt().roots().back();
  ASSERT_EQ(bottle.name(), "Bottle");
  auto& wobble = bottle.requireComponent<nail::ShakeObject>();
  run->frames(1);
  bottle.setActive(true);
  const double enabledAt = rt().clock().time();
  struct Tilt {
    double at;
    float z;
  };
  std::vector<Tilt> tilts;
  engine::Quat last = bottle.rotation();
  while (rt().clock().time() < enabledAt + 20) {
    run->frames(1);
    if (!(bottle.rotation() == last)) {
      last = bottle.rotation();
      tilts.push_back({rt().clock().time(), wobble.lastTilt().z});
      // The applied rotation is the template (0, 0, z, 1) normalised.
      const float z = wobble.lastTilt().z;
      EXPECT_FLOAT_EQ(last.z, z / std::sqrt(1 + z * z));
      EXPECT_FLOAT_EQ(last.w, 1 / std::sqrt(1 + z * z));
    }
  }
  ASSERT_GE(tilts.size(), 10u);
  // The first cycle begins 3 to 5 s after the enable (counted per 0.02 s physics step).
  EXPECT_GE(tilts[0].at - enabledAt, 3.0);
  EXPECT_LE(tilts[0].at - enabledAt, 5.0 + 0.04);
  for (const Tilt& t : tilts) {
    EXPECT_GE(t.z, -0.03f);
    EXPECT_LE(t.z, 0.03f);
  }
  // Cycles of exactly five tilts held a second each (to the frame), then an idle of 3 to 5 s more.
  for (std::size_t i = 0; i + 1 < tilts.size(); ++i) {
    const double gap = tilts[i + 1].at - tilts[i].at;
    if (i % 5 == 4) {
      EXPECT_GE(gap, 1.0 + 3.0) << i;
      EXPECT_LE(gap, 1.0 + 5.0 + 0.06) << i;
    } else {
      EXPECT_NEAR(gap, 1.0, 1.0 / 60 + 1e-6) << i;
    }
  }
  // Every hold shares one cached wait: one new entry for the run, however many holds.
  EXPECT_EQ(nail::WaitAPI::CachedCount(rt()), cachedBefore + 1);
}

TEST_F(MotionEffects, AWobbleDisabledInACycleStopsItAndKeepsItsTilt) {
  start(
      R"({"name": "Bottle", "components": [{"type": "ShakeObject", "minCycleTime": 0, "maxCycleTime": 0}]})");
  engine::SceneObject& bottle = node("Bottle");
  auto& wobble = bottle.requireComponent<nail::ShakeObject>();
  run->frames(3);
  ASSERT_TRUE(wobble.cycleRunning());
  bottle.setActive(false);
  EXPECT_FALSE(wobble.cycleRunning());
  const engine::Quat held = bottle.rotation();
  run->frames(200);
  EXPECT_EQ(bottle.rotation(), held);  // the stopped cycle tilts no more, and the tilt stays
}

// A pointing finger that taps once; the salon's guide hears of its end.
std::string fingerScene(bool withSalon) {
  std::string objects =
      R"({"name": "Finger", "components": [{"type": "SkeletonView", "skeleton": "GuideFinger", "loop": false},
          {"type": "TouchEffect"}]})";
  if (withSalon) objects += R"(, {"name": "MainGameManager", "components": [{"type": "MainGameScript"}]})";
  return objects;
}

TEST_F(MotionEffects, ATouchHintReportsItsEndOnceAndTheSalonHidesItInTheNextFrame) {
  start(fingerScene(true));
  auto& salon = node("MainGameManager").requireComponent<nail::MainGameScript>();
  run->frames(1);
  // A guide armed and a hint showing: a skip to the step's end holds the next hint back (the bare salon has
  // no step to end, so the rest of the skip fails).
  auto showHint = [&] {
    salon.setAniAction("guide/1/0/Target/Hint/nextani/1//ani1");
    rt().guard("MainGameScript.onBtnSkip", [&] { salon.guide().skip(nail::kSkipToStepEnd); });
    ASSERT_TRUE(salon.guide().hintShowing());
    ASSERT_EQ(salon.guide().idleTime(), salon.maxDelayTime);
  };
  showHint();
  auto& view = node("Finger").requireComponent<engine::SkeletonView>();
  EXPECT_EQ(view.current().animation, "effect");
  EXPECT_EQ(view.current().loop, false);
  // Frame by frame until the hint has told the salon, which keeps the finger and hides it in the next frame.
  int frames = 0;
  while (salon.guide().hintShowing() && frames < 200) {
    run->frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 53);  // the 0.9 s tap, its first 1/60 s played in the frame it was set
  EXPECT_EQ(salon.guide().idleTime(), 0.0f);
  EXPECT_NE(rt().find("Finger"), nullptr);
  run->frames(1);
  EXPECT_EQ(run->rootsNamed("Finger"), 1);
  EXPECT_EQ(rt().find("Finger"), nullptr);  // finds shown objects only
  // Told once: a second "shakeend" would clear these again.
  showHint();
  run->frames(120);
  EXPECT_EQ(salon.guide().hintShowing(), true);
  // The bare controller fails its own set-up and hints (it has no object table); nothing else fails.
  for (const nlohmann::json& e : testing_support::TraceQuery(rt().trace()).named("error"))
    EXPECT_EQ(e.at("handler").get<std::string>().rfind("MainGameScript.", 0), 0u) << e.dump();
}

TEST_F(MotionEffects, ATouchHintOutsideTheSalonStillRemovesItself) {
  start(fingerScene(false));
  run->frames(60);
  EXPECT_EQ(rt().find("Finger"), nullptr);
  EXPECT_EQ(testing_support::TraceQuery(rt().trace()).named("error").size(), 0u);
}

TEST_F(MotionEffects, ATouchHintWithoutASkeletonFailsAndStays) {
  start(R"({"name": "Finger", "components": [{"type": "TouchEffect"}]})");
  run->frames(60);
  EXPECT_NE(rt().find("Finger"), nullptr);
  EXPECT_EQ(testing_support::TraceQuery(rt().trace()).named("error").size(), 1u);
}

}  // namespace
