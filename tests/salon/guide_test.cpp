// The salon loop on a small salon: the guide's fields, touches by kind, idle hints, skip and fast-forward,
// the pointing-finger guide and the finger choice.
#include <gtest/gtest.h>

#include "core/game_manager.hpp"
#include "platform/animator.hpp"
#include "platform/sprite.hpp"
#include "salon/main_game_script.hpp"
#include "salon_fixture.hpp"

using nail::GAME_STATE;
using salon_test::SalonTest;

namespace {

int rootsNamed(engine::Runtime& rt, const std::string& name) {
  int n = 0;
  for (const auto& r : rt.roots())
    if (r->name() == name && !r->isDestroyPending()) ++n;
  return n;
}

}  // namespace

TEST_F(SalonTest, TheFirstGuideIsArmedBeforeTheFirstFrame) {
  start();
  nail::MainGameScript& m = mg();
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);
  EXPECT_EQ(m.guide().guideKind(), 0);
  EXPECT_EQ(m.guide().guideObjName(), "FoamObject");
  EXPECT_EQ(m.guide().guideAction(), "FoamShake");
  EXPECT_EQ(m.guide().nextAction(), "ani1");
  EXPECT_EQ(m.guide().nextActionMainObject(), 1);
  EXPECT_EQ(m.guide().curStep(), 1);
  EXPECT_TRUE(active("BtnSkip"));
  EXPECT_TRUE(active("BtnFastSkip"));
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace())
                .count({{"event", "sound"}, {"clip", "playbgm"}, {"kind", "music"}}),
            1);
  for (int finger = 1; finger <= 5; ++finger)
    EXPECT_TRUE(m.beads().finger(finger).empty());

  // A guide without "nextani" keeps the next action; one for the finger choice leaves the skip pair hidden.
  m.BtnSkipShow(false);
  m.setAniAction("guide/6/2/MPos/5/none");
  EXPECT_EQ(m.guide().nextAction(), "ani1");
  EXPECT_EQ(m.guide().nextActionMainObject(), 1);
  EXPECT_TRUE(active("BtnSkip"));
  m.BtnSkipShow(false);
  m.setAniAction("guide/6/2/MPos/5/nextani/6//close");
  EXPECT_FALSE(active("BtnSkip"));
  EXPECT_EQ(m.guide().curStep(), 6);
}

TEST_F(SalonTest, FastModeCompletesTheStepsOwnGuidesAndSpeedsUpEffects) {
  start();
  nail::MainGameScript& m = mg();
  // Fast-forward during step 2.
  m.setAniAction("guide/2/0/T2/Hint2/nextani/2//ani1");
  m.onBtnSkip(nail::kSkipFastForward);
  ASSERT_EQ(m.guide().fastMode(), nail::kFastModeOn);
  run->runtime().trace().clear();
  m.setAniAction("snd/foam/1/1/0|snd/playbgm/0/1/0");
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace())
                .count({{"event", "sound"}, {"clip", "foam"}, {"speed", 3.0}}),
            1);
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace())
                .count({{"event", "sound"}, {"clip", "playbgm"}, {"speed", 1.0}}),
            1);

  // Same object as the step in force: completes at once, then takes the record's step.
  m.setAniAction("guide/3/0/T3/Hint3/nextani/2//ani1");
  EXPECT_EQ(m.gameState(), GAME_STATE::ANIMATIONING);
  EXPECT_EQ(plays("StepB", "ani1", 3.0), 1);
  EXPECT_EQ(animator("StepB").speed, 3);
  EXPECT_EQ(m.guide().curStep(), 3);
  EXPECT_EQ(m.guide().fastMode(), 2);

  // Another object: fast mode ends and the skip pair comes back.
  m.setAniAction("guide/1/0/FoamObject/FoamShake/nextani/1//ani1");
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);
  EXPECT_EQ(m.guide().fastMode(), 0);
  EXPECT_TRUE(active("BtnSkip"));
  EXPECT_EQ(plays("StepA", "ani1"), 0);
}

TEST_F(SalonTest, FastForwardRunsTheStepToTheFirstGuideOfAnotherObject) {
  start();
  nail::MainGameScript& m = mg();
  m.setAniAction("guide/2/0/T2/Hint2/nextani/2//ani1");
  run->runtime().trace().clear();
  m.onBtnSkip(2);
  EXPECT_FALSE(active("BtnSkip"));
  EXPECT_FALSE(active("BtnFastSkip"));
  run->frames(30);
  // ani1's own guide for object 2 completed without a touch; ani2's guide for object 3 ended fast mode.
  EXPECT_EQ(plays("StepB", "ani1", 3.0), 1);
  EXPECT_EQ(plays("StepB", "ani2", 3.0), 1);
  EXPECT_EQ(plays("StepC", "ani1"), 0);
  EXPECT_EQ(m.guide().fastMode(), 0);
  EXPECT_EQ(m.guide().curStep(), 3);
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);
  EXPECT_EQ(m.guide().guideObjName(), "T3");
  EXPECT_TRUE(active("BtnSkip"));
  EXPECT_TRUE(active("BtnFastSkip"));
  EXPECT_EQ(
      testing_support::TraceQuery(run->runtime().trace()).count({{"event", "sound"}, {"clip", "button"}}), 1);
}

// A skip tapped in the frame the step's first hint falls due (the frame the screen uncovers, when the salon
// arrives covered): the hint used to play over the step's end, and the step then waited for good.
TEST_F(SalonTest, ASkipInTheFrameTheFirstHintFallsDueStillEndsTheStep) {
  start();
  mg().setAniAction("guide/1/0/T1/FoamShake/nextani/1//ani1");
  run->runtime().trace().clear();
  mg().onBtnSkip(1);
  run->frames(1);
  EXPECT_EQ(plays("StepA", "end"), 1);
  EXPECT_EQ(plays("StepA", "FoamShake"), 0);
  EXPECT_EQ(run->runtime().find("StepA")->requireComponent<engine::Animator>().currentState(), "end");
}

TEST_F(SalonTest, SkipPlaysTheStepsEndAndStepThreeGoesThroughStepTwo) {
  struct Case {
    int step;
    const char* object;
    int stepAfter;
  } cases[] = {{1, "StepA", 1}, {2, "StepB", 2}, {3, "StepB", 2}};
  for (const Case& c : cases) {
    start();
    const std::string n = std::to_string(c.step);
    mg().setAniAction("guide/" + n + "/0/T" + n + "/Hint/nextani/" + n + "//ani1");
    run->runtime().trace().clear();
    mg().onBtnSkip(1);
    EXPECT_EQ(plays(c.object, "end"), 1) << c.step;
    EXPECT_EQ(mg().guide().curStep(), c.stepAfter) << c.step;
    EXPECT_EQ(mg().gameState(), GAME_STATE::STAY) << c.step;
    EXPECT_FALSE(active("BtnSkip"));
  }
}

TEST_F(SalonTest, TheRelaysTouchTestCompletesTheGuideByKind) {
  struct Case {
    const char* guide;
    const char* tapped;
    bool completes;
    const char* object;  // what plays on completion
    const char* state;
  } cases[] = {
      {"guide/1/0/FoamObject/FoamShake/nextani/1//ani1", "FoamObject", true, "StepA", "ani1"},
      {"guide/2/1/T2/Anchor2/nextani/2//ani1", "T2", true, "StepB", "ani1"},
      {"guide/1/0/FoamObject/FoamShake/nextani/1//ani1", "T2", false, "StepA", "ani1"},
      {"guide/6/2/MPos/5/nextani/6//close", "MPos_3", true, "Hand", "finger3Open"},
      {"guide/7/2/BPos/5/nextani/6//close", "BPos_2", false, "Hand", "finger2Open"},
      {"guide/7/2/BPos/5/nextani/6//close", "MPos_3", false, "Hand", "finger3Open"},
      {"guide/6/9/MPos/5/nextani/6//close", "MPos_3", false, "Hand", "finger3Open"},
  };
  for (const Case& c : cases) {
    start();
    mg().setAniAction(c.guide);
    run->runtime().trace().clear();
    tap(c.tapped);
    EXPECT_EQ(mg().gameState(), c.completes ? GAME_STATE::ANIMATIONING : GAME_STATE::STAY) << c.guide;
    EXPECT_EQ(plays(c.object, c.state), c.completes ? 1 : 0) << c.guide;
  }

  // Finger 4 again, although it has begun: the touch test does not read the flags.
  start();
  auto& gm = nail::Singleton<nail::GameManager>::Instance(run->runtime());
  gm.bManicure[3] = true;
  mg().setAniAction("guide/6/2/MPos/5/nextani/6//close");
  tap("MPos_4");
  EXPECT_EQ(plays("Hand", "finger4Open"), 1);
  EXPECT_EQ(mg().currentFinger(), 4);
  EXPECT_EQ(mg().curWork(), 1);
  EXPECT_FALSE(active("BtnNext"));

  // Outside STAY a touch on the target does nothing.
  start();
  mg().setAniAction("paint");
  tap("FoamObject");
  EXPECT_EQ(plays("StepA", "ani1"), 0);
}

TEST_F(SalonTest, TheFirstHintShowsOnTheFirstFrameAfterTheOpeningReveal) {
  content.serviceScene("Door");
  run = std::make_unique<service_scene::ServiceRun>(content, salon_test::registry());
  run->load("Door");
  run->frames(1);
  nail::Singleton<nail::TransitionScript>::Instance(run->runtime())
      .startTransition(nail::TransitionKind::Fill, "Salon");
  bool revealing = false;
  for (int frame = 0; frame < 2000; ++frame) {
    run->frames(1);
    if (run->runtime().sceneName() != "Salon") continue;
    if (nail::Singleton<nail::TransitionScript>::Instance(run->runtime()).getTransition()) {
      revealing = true;
      ASSERT_EQ(plays("StepA", "FoamShake"), 0) << "a hint while the reveal runs";
      continue;
    }
    ASSERT_TRUE(revealing);
    EXPECT_EQ(plays("StepA", "FoamShake"), 1);
    return;
  }
  FAIL() << "the reveal never ended";
}

TEST_F(SalonTest, LaterHintsFollowMoreThanMaxDelayTimeOfIdleTimeAfterTheEnd) {
  start();
  ASSERT_EQ(plays("StepA", "FoamShake"), 1);
  int frames = 0;
  while (mg().guide().hintShowing() && frames < 120) {
    run->frames(1);
    ++frames;
  }
  ASSERT_FALSE(mg().guide().hintShowing()) << "the hint reported no end";
  EXPECT_EQ(mg().guide().idleTime(), 0);
  // 3 s at 1/60 s a frame: not on or before the 180th idle frame's sum reaching 3, but right after it.
  int idle = 0;
  while (plays("StepA", "FoamShake") == 1 && idle < 400) {
    run->frames(1);
    ++idle;
  }
  EXPECT_GE(idle, 180);
  EXPECT_LE(idle, 181);
  EXPECT_GT(mg().guide().idleTime(), mg().maxDelayTime);

  // A touch between two hints completes the guide, and no hint follows.
  run->frames(60);
  tap("FoamObject");
  run->frames(300);
  EXPECT_EQ(plays("StepA", "FoamShake"), 2);
  EXPECT_EQ(plays("StepA", "ani1"), 1);

  // Stopped game time adds nothing to the idle time.
  start();
  run->frames(40);
  const float before = mg().guide().idleTime();
  run->runtime().clock().setTimeScale(0);
  run->frames(300);
  EXPECT_EQ(mg().guide().idleTime(), before);
  EXPECT_EQ(plays("StepA", "FoamShake"), 1);
}

TEST_F(SalonTest, ThePointingFingerReportsItsEndHidesAndComesBackForTheNextHint) {
  start();
  mg().setAniAction("guide/2/1/T2/Anchor2/nextani/2//ani1");
  run->frames(1);
  ASSERT_EQ(rootsNamed(run->runtime(), "Guide"), 1);
  EXPECT_TRUE(mg().guide().hintShowing());
  EXPECT_EQ(node("Guide").position(), node("Anchor2").position());
  engine::SceneObject* finger = &node("Guide");
  // The tap lasts 0.9 s from the clone's first frame; its end is reported in the frame a removed clone went,
  // and the next frame hides it.
  int frames = 0;
  while (finger->activeSelf() && frames < 200) {
    run->frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 55);
  EXPECT_FALSE(mg().guide().hintShowing());
  EXPECT_EQ(mg().guide().idleTime(), 1.0f / 60);  // counting again since the end, one frame ago
  EXPECT_EQ(rootsNamed(run->runtime(), "Guide"), 1);

  // The next hint shows the same finger again at the anchor, and its effect plays again, from the next frame
  // as a new copy's would.
  frames = 0;
  while (!finger->activeSelf() && frames < 1000) {
    run->frames(1);
    ++frames;
  }
  EXPECT_TRUE(mg().guide().hintShowing());
  EXPECT_EQ(rootsNamed(run->runtime(), "Guide"), 1);
  EXPECT_EQ(finger->position(), node("Anchor2").position());
  const nlohmann::json effect = {
      {"event", "skeleton"}, {"object", "Guide"}, {"animation", "effect"}, {"loop", false}};
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace()).count(effect), 1);
  run->frames(1);
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace()).count(effect), 2);
  frames = 1;
  while (finger->activeSelf() && frames < 200) {
    run->frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, 55);
  // Hidden and shown again as a copy would have been made and removed: without "active" lines.
  EXPECT_EQ(
      testing_support::TraceQuery(run->runtime().trace()).count({{"event", "active"}, {"object", "Guide"}}),
      0);
}

TEST_F(SalonTest, TheFingerChoiceGuidesTheFingersNotBegunAndOffersNext) {
  start();
  auto& gm = nail::Singleton<nail::GameManager>::Instance(run->runtime());
  gm.bManicure[0] = gm.bManicure[3] = true;
  nail::MainGameScript& m = mg();
  m.setManicure(1);  // its flag was set already
  m.FingerGuide();
  EXPECT_EQ(m.guide().curStep(), 6);
  EXPECT_EQ(m.guide().guideKind(), 2);
  EXPECT_EQ(m.guide().guideObjName(), "MPos");
  EXPECT_EQ(m.curWork(), -1);
  EXPECT_TRUE(active("BtnNext"));
  run->frames(1);
  std::vector<engine::Vec3> guides;
  for (const auto& r : run->runtime().roots())
    if (r->name() == "Guide") guides.push_back(r->position());
  EXPECT_EQ(guides, (std::vector<engine::Vec3>{node("MPos_2").position(), node("MPos_3").position(),
                                               node("MPos_5").position()}));

  // Without a tray in use, the choice comes back with the previous guide's fields and step.
  m.setAniAction("guide/2/0/T2/Hint2/nextani/2//ani1");
  m.FingerGuide();
  EXPECT_EQ(m.guide().curStep(), 2);
  EXPECT_EQ(m.guide().guideObjName(), "T2");
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);

  // Next: a click, Next hidden, object 6 plays "close".
  run->runtime().trace().clear();
  m.btnNext(0);
  EXPECT_FALSE(active("BtnNext"));
  EXPECT_EQ(plays("Fingers", "close"), 1);
  EXPECT_EQ(
      testing_support::TraceQuery(run->runtime().trace()).count({{"event", "sound"}, {"clip", "button"}}), 1);
}

TEST_F(SalonTest, VisibilityOperationsAndTheBackground) {
  start();
  nail::MainGameScript& m = mg();
  m.hideObject();
  EXPECT_NE(run->runtime().find("Hand"), nullptr);
  for (const char* gone : {"Cushion", "StepA", "StepC", "Fingers", "Dryer"})
    EXPECT_EQ(run->runtime().find(gone), nullptr) << gone;
  m.showObject();
  m.dryerHideObject();
  EXPECT_EQ(run->runtime().find("Hand"), nullptr);
  EXPECT_EQ(run->runtime().find("Cushion"), nullptr);
  EXPECT_NE(run->runtime().find("Dryer"), nullptr);
  m.dryerShowObject();
  EXPECT_NE(run->runtime().find("Hand"), nullptr);

  auto& bg = node("BG").requireComponent<engine::SpriteRenderer>();
  m.setAniAction("changeBG/1");
  ASSERT_TRUE(bg.sprite);
  EXPECT_EQ(bg.sprite->path(), "MainGame/bg_zoom");
  m.ChangeBG(2);
  EXPECT_FALSE(bg.sprite);
  m.ChangeBG(0);
  EXPECT_EQ(bg.sprite->path(), "MainGame/BG");
}

TEST_F(SalonTest, AnEmptyTrayEntryIsNamedInTheErrorAndTheFirstGuideStaysArmed) {
  const std::pair<const char*, const char*> cases[] = {
      {R"("ImageBeads": [null], )", "MainGameScript.ImageBeads[0] is empty or destroyed"},
      {R"("ManicureObjects": [null], )", "MainGameScript.ManicureObjects[0] is empty or destroyed"},
  };
  for (const auto& [list, message] : cases) {
    std::string scene = salon_test::salonScene();
    scene.insert(scene.find(R"("maxDelayTime")"), list);
    content.scene("Trays", scene);
    start("Trays");
    EXPECT_EQ(errorEvents(), (std::vector<std::pair<std::string, std::string>>{
                                 {"MainGameScript.onStart on 'MainGameManager'", message}}))
        << list;
    EXPECT_EQ(mg().gameState(), GAME_STATE::STAY);
    EXPECT_TRUE(active("BtnSkip"));
  }
}
