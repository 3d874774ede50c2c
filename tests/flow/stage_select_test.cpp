// The shipped stage selection, headless: the opening selection, the stage buttons, the intro's messages and
// the back key that waits for them, the start and back buttons, and the exit confirmation.
#include <gtest/gtest.h>

#include <fstream>

#include "app/run_program.hpp"
#include "core/game_manager.hpp"
#include "core/transition_script.hpp"
#include "flow/ani_script.hpp"
#include "flow/main_menu_script2.hpp"
#include "flow/menu_fixture.hpp"
#include "platform/animator.hpp"
#include "platform/errors.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using menu_test::Events;
using menu_test::MenuRun;
using menu_test::Short;
using nail::MainMenuScript2;

namespace {

// Fetched from the run at each call, so no test keeps a reference to the controller across frames
// or a scene load.
MainMenuScript2& stage(MenuRun& run) {
  return run.controller<MainMenuScript2>("MainMenu2Manager");
}

nail::TransitionScript& transition(MenuRun& run) {
  return run.transition();
}

// Frames with the intro running, so the test knows when "aniend" came.
std::int64_t runIntro(MenuRun& run) {
  // One frame runs before the flag is first read; if isAni were still false at that point, the
  // loop below would end at once and report an intro that had not begun.
  run.frames(1);
  // The cap keeps a lost end message from hanging the test: the loop then stops at frame 600,
  // which a caller can tell from the returned frame.
  while (stage(run).isAni && run.runtime().frame() < 600)
    run.frames(1);
  return run.runtime().frame();
}

TEST(StageSelect, OpensOnTheChosenStageWithOneClick) {
  // The stage number counts from zero while buttons, pictures and guests count from one, so stage
  // 2 means Btn3, thema_B3 and guest3.
  MenuRun run("MainMenu2Scene", "", 2);
  run.frames(200);
  const Events opening = run.at(0);
  const Events expected = {{"picture", "BtnThema=Menu/thema_B3"},
                           {"anim", "Btn3:btnSelect"},
                           {"skeleton", "Guest:guest3:"},
                           {"skeleton", "Guest:guest3:idle loop"},
                           {"sound", "button"}};
  // The search asks for these five events in this order with nothing between them, but lets the
  // frame hold others before or after.
  EXPECT_TRUE(std::search(opening.begin(), opening.end(), expected.begin(), expected.end()) != opening.end())
      << ::testing::PrintToString(opening);
  // These counts cover the whole trace, so they also show that nothing is selected a second time
  // during the 200 frames.
  EXPECT_EQ(run.named("sound").size(), 1u);
  EXPECT_EQ(run.named("picture").size(), 1u);
  EXPECT_EQ(run.named("skeleton").size(), 2u);
  EXPECT_EQ(stage(run).guestChar->currentSkin(), "guest3");
  EXPECT_EQ(stage(run).guestChar->current().animation, "idle");
  EXPECT_EQ(stage(run).preSelectBtn, 2);
  EXPECT_EQ(run.gameManager().GameStage, 2);
  EXPECT_EQ(run.errors(), 0);
}

TEST(StageSelect, TheSelectedButtonAgainDoesNothingAnotherOneSwitches) {
  MenuRun run("MainMenu2Scene", "150 tap-object Btn3\n160 tap-object Btn1\n", 2);
  // A tap scripted for one frame shows its events in the next, hence 150 is read at 151 and 160 at
  // 161. The back key differs: its events carry the frame it is scripted for.
  run.through(200);
  EXPECT_EQ(run.at(151), Events{});
  // The old button is released before the new one is marked. The guest's idle loop is expected
  // twice, so dropping either call changes this result.
  EXPECT_EQ(run.at(161), (Events{{"picture", "BtnThema=Menu/thema_B1"},
                                 {"anim", "Btn3:btndisable"},
                                 {"anim", "Btn1:btnSelect"},
                                 {"skeleton", "Guest:guest1:idle loop"},
                                 {"skeleton", "Guest:guest1:idle loop"},
                                 {"sound", "button"}}));
  EXPECT_EQ(run.gameManager().GameStage, 0);
  EXPECT_EQ(stage(run).preSelectBtn, 0);
}

TEST(StageSelect, MinusOneSelectsTheFirstStage) {
  // Starting from stage 3 makes the result a real change; from stage 0 the checks would pass even
  // if the call did nothing.
  MenuRun run("MainMenu2Scene", "", 3);
  run.frames(1);
  stage(run).setStage(-1);
  EXPECT_EQ(stage(run).preSelectBtn, 0);
  EXPECT_EQ(run.gameManager().GameStage, 0);
}

TEST(StageSelect, AStageOutsideTheButtonsChangesNothing) {
  MenuRun run("MainMenu2Scene", "", 1);
  run.frames(1);
  const std::size_t events = run.trace().size();
  // 5 is the first index past the last button and -2 the first below the accepted -1. Since both
  // fields still hold 1 after the throw, an index must be refused before anything is stored or
  // traced.
  for (int idx : {5, -2, 100}) {
    EXPECT_THROW(stage(run).setStage(idx), engine::AccessError) << idx;
    EXPECT_EQ(stage(run).preSelectBtn, 1);
    EXPECT_EQ(run.gameManager().GameStage, 1);
  }
  EXPECT_EQ(run.trace().size(), events);
}

TEST(StageSelect, TheBackKeyWaitsForTheEndOfTheIntro) {
  MenuRun run("MainMenu2Scene", "60 back\n200 back\n", 2);
  // The intro is run on its own first, because its end can only be seen by stopping at each frame.
  // The bounds then prove that the press at 60 fell inside it and the one at 200 after it.
  const std::int64_t aniend = runIntro(run);
  EXPECT_GT(aniend, 60);
  EXPECT_LT(aniend, 200);
  EXPECT_EQ(run.at(60), Events{});
  run.through(200);
  EXPECT_EQ(run.at(200), (Events{{"sound", "button"}, {"transition", "fill"}}));
  EXPECT_EQ(transition(run).sceneName, "MainMenuScene");
  run.frames(300);
  // The first scene record is the opening one, the second the load caused by the back key. The
  // assertion stops the test before the index below could run past the end.
  ASSERT_EQ(run.named("scene").size(), 2u);
  EXPECT_EQ(run.named("scene")[1].second, (Short{"scene", "MainMenuScene"}));
  EXPECT_EQ(run.errors(), 0);
}

TEST(StageSelect, TheBackKeyDoesNothingWithoutTheBackButton) {
  MenuRun run("MainMenu2Scene", "300 back\n", 0);
  // With the intro over, the inactive button is the only thing left that can hold the back key
  // off.
  runIntro(run);
  stage(run).btnBack->setActive(false);
  run.through(310);
  EXPECT_EQ(run.at(300), Events{});
  EXPECT_FALSE(transition(run).getTransition());
}

TEST(StageSelect, StartingIgnoresEveryButtonAfterwards) {
  MenuRun run("MainMenu2Scene", "200 tap-object BtnStart\n", 1);
  run.through(201);
  // The press itself only clicks and sets isPause; the transition starts one frame later, so it is
  // checked after a further frame.
  EXPECT_EQ(run.at(201), (Events{{"sound", "button"}}));
  EXPECT_TRUE(stage(run).isPause);
  run.frames(1);
  // 0.01 s later, in the next frame, the tiles start towards the salon.
  EXPECT_TRUE(transition(run).getTransition());
  EXPECT_EQ(transition(run).sceneName, "MainGameScene");
  // The count is taken once the transition has begun, so its first events are not blamed on the
  // calls below. Stage 3 would be a valid choice, so GameStage staying at 1 shows the call was
  // ignored.
  const std::size_t events = run.trace().size();
  stage(run).setStage(3);
  stage(run).onBtnBack();
  stage(run).openPopupExit();
  stage(run).startStage();
  EXPECT_EQ(run.trace().size(), events);
  EXPECT_EQ(run.gameManager().GameStage, 1);
}

TEST(StageSelect, TheChosenStageReachesTheSalon) {
  MenuRun run("MainMenu2Scene", "200 tap-object Btn2\n230 tap-object BtnStart\n", 0);
  // The address is taken before the load, to be compared afterwards: an equal stage number alone
  // would not show that the same object survived.
  nail::GameManager* before = &run.gameManager();
  run.through(400);
  const auto scenes = run.named("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1].second.what, "MainGameScene");
  EXPECT_EQ(run.runtime().sceneName(), "MainGameScene");
  // The same service, carried across the load, holds the stage the salon reads.
  EXPECT_EQ(&run.gameManager(), before);
  EXPECT_EQ(run.gameManager().GameStage, 1);
  EXPECT_NE(run.runtime().find("MainGameManager"), nullptr);
}

TEST(StageSelect, TheExitConfirmationPausesAndOnePressOnlyClosesIt) {
  // The popup's frame step runs before the controller's: the press that closes it must not also leave.
  MenuRun run("MainMenu2Scene", "200 tap-object BtnExit\n220 back\n", 0);
  run.through(230);
  // Time stops while the popup is open, yet frames go on counting, so the back key scripted for
  // 220 still arrives and sets the time scale to 1 again.
  EXPECT_EQ(run.at(201), (Events{{"sound", "button"}, {"timescale", "0"}, {"active", "PopupExit=true"}}));
  EXPECT_EQ(run.at(220), (Events{{"timescale", "1"}, {"active", "PopupExit=false"}}));
  EXPECT_FALSE(stage(run).isPause);
  EXPECT_FALSE(transition(run).getTransition());
}

TEST(StageSelect, ADelayedAnimationActsOnItsOwnRecord) {
  MenuRun run("MainMenu2Scene", "", 0);
  runIntro(run);
  const std::int64_t start = run.runtime().frame();
  // The delay is in tenths of a second and the run makes 60 frames a second: 15 is 1.5 s, or 90
  // frames. The later delay of 5 is 30 frames, starting at frame 30, so it ends at 60 and
  // overtakes the first.
  stage(run).setAniAction("delay/15/nextani/x/Slot1/hidden");
  run.frames(30);
  // Half a second later a second delay arrives; the first still plays its own state on its own object.
  stage(run).setAniAction("delay/5/nextani/x/Slot2/hidden");
  run.frames(80);
  std::vector<std::pair<std::int64_t, Short>> plays;
  // Frames are counted from the first message, and earlier plays are left out, so the opening and
  // the intro do not disturb the count of two.
  for (const auto& [frame, e] : run.named("anim"))
    if (frame > start) plays.emplace_back(frame - start, e);
  ASSERT_EQ(plays.size(), 2u) << ::testing::PrintToString(plays);
  EXPECT_EQ(plays[0].second, (Short{"anim", "Slot2:hidden"}));
  EXPECT_EQ(plays[0].first, 60);
  EXPECT_EQ(plays[1].second, (Short{"anim", "Slot1:hidden"}));
  EXPECT_EQ(plays[1].first, 90);
}

TEST(StageSelect, ActionMessagesAndTheirErrors) {
  struct Case {
    const char* msg;
    const char* error;  // "" when the message is fine
    bool introEnds;
  };
  // Records are split at '|' and carried out from left to right. A faulty record stops the ones
  // after it but does not undo those before: 'nextani/x|aniend' leaves the intro running, while
  // 'aniend||nextani/x/Slot1' has already ended it. The empty record between the bars is counted
  // too, so the faulty one there is number 2. Keywords are case-sensitive, and an unknown one
  // raises no error.
  const Case cases[] = {
      {"aniend", "", true},
      {"|aniend|", "", true},
      {"hide/1/x|aniend", "", true},  // another scene's keyword is ignored
      {"nextani/x/Nobody/pop|aniend", "", true},
      {"nextani/x/BG/pop|aniend", "", true},  // no animator: skipped
      {"nextani/x|aniend",
       "action message 'nextani/x|aniend', record 0 'nextani/x': too few fields: 'nextani' needs 4, the "
       "record "
       "has 2",
       false},
      {"aniend||nextani/x/Slot1",
       "action message 'aniend||nextani/x/Slot1', record 2 'nextani/x/Slot1': too few "
       "fields: 'nextani' needs 4, the record has 3",
       true},
      {"delay|aniend",
       "action message 'delay|aniend', record 0 'delay': too few fields: 'delay' needs 2, the record has 1",
       false},
      {"delay/soon/nextani/x/Slot1/pop|aniend",
       "action message 'delay/soon/nextani/x/Slot1/pop|aniend', record 0 'delay/soon/nextani/x/Slot1/pop': "
       "delay "
       "time 'soon' is not a number",
       false},
      {"Aniend", "", false},
  };
  for (const Case& c : cases) {
    MenuRun run("MainMenu2Scene", "", 0);
    run.frames(1);
    // Set by hand so that each case starts with the intro running, whatever the first frame left
    // in the flag.
    stage(run).isAni = true;
    if (*c.error) {
      try {
        stage(run).setAniAction(c.msg);
        ADD_FAILURE() << c.msg << " did not throw";
      } catch (const engine::ContentError& e) {
        EXPECT_EQ(std::string(e.what()), c.error) << c.msg;
      }
    } else {
      stage(run).setAniAction(c.msg);
    }
    // Checked after a throw as well, because the records before the faulty one have taken effect.
    EXPECT_EQ(!stage(run).isAni, c.introEnds) << c.msg;
  }
}

TEST(StageSelect, AShortDelayedRecordFailsWhenItsWaitEnds) {
  MenuRun run("MainMenu2Scene", "", 0);
  runIntro(run);
  // Four fields satisfy the check made on arrival, since 'delay' itself needs only two. The six
  // that the deferred action needs are counted when the wait ends, so the call does not throw and
  // the failure appears in the trace as an error event.
  stage(run).setAniAction("delay/1/nextani/x");
  EXPECT_EQ(run.errors(), 0);
  // A delay of 1 is 0.1 s, or 6 frames; the seventh leaves one to spare.
  run.frames(7);
  ASSERT_EQ(run.named("error").size(), 1u);
  EXPECT_EQ(
      run.named("error")[0].second.what,
      "MainMenuScript2.delay: deferred action 'delay/1/nextani/x': too few fields: the deferred action needs "
      "6, the record has 4");
}

TEST(StageSelect, FindChildObjectLooksAtActiveNodesOnly) {
  MenuRun run("MainMenu2Scene", "", 0);
  run.frames(1);
  engine::Runtime& rt = run.runtime();
  engine::SceneObject& root = rt.createObject("Root");
  engine::SceneObject& hidden = rt.createObject("Hidden", &root);
  // This Target comes first in child order but lies under an inactive node, so finding the other
  // one proves that the whole hidden branch is skipped.
  rt.createObject("Target", &hidden);
  hidden.setActive(false);
  engine::SceneObject& own = rt.createObject("MainMenu2Manager", &root);
  engine::SceneObject& shown = rt.createObject("Target", &own);
  MainMenuScript2& mg = stage(run);
  EXPECT_EQ(mg.findChildObject(&root, "Target"), &shown);
  EXPECT_EQ(mg.findChildObject(&root, "Root"), &root);
  EXPECT_EQ(mg.findChildObject(&root, "Hidden"), nullptr);
  // An active node with this name is not returned itself, although the search does go on into its
  // children, where it found Target above.
  EXPECT_EQ(mg.findChildObject(&root, "MainMenu2Manager"), nullptr);
  EXPECT_EQ(mg.findChildObject(nullptr, "Target"), nullptr);
  // Each character of the second argument is a separator, and two in a row leave an empty field.
  // Record numbers in the error messages rely on that.
  EXPECT_EQ(nail::splitMessage("a/b||c", "/|"), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(StageSelect, ARelayWithoutAControllerDoesNothing) {
  MenuRun run("MainMenuScene");
  run.frames(1);
  auto& relay = run.runtime().createObject("Relay").addComponent<nail::AniScript>();
  EXPECT_EQ(relay.mg.get(), nullptr);
  const std::size_t events = run.trace().size();
  // The message is well formed, so the missing controller is what keeps the trace unchanged.
  relay.setAniEnd("nextani/x/BG/pop");
  EXPECT_EQ(run.trace().size(), events);
}

}  // namespace

namespace {

// The executable run headless on the stage selection with --stage 2: the trace as the player's session shows
// it.
TEST(StageSelectCli, StageTwoOpensOnTheThirdGuestAndTheBackKeyWaitsForTheIntro) {
  testing_support::TempDir dir;
  // The three inputs are a back key during the intro, a tap on the button already selected, and a
  // back key after the intro.
  dir.write("stage.input", "60 back\n100 tap-object Btn3\n200 back\n");
  const testing_support::ProgramResult result = testing_support::runProgram(
      NAILSALON_EXE,
      {"--headless", "--scene", "MainMenu2Scene", "--stage", "2", "--frames", "400", "--input", "stage.input",
       "--trace", "t.jsonl", "--assets", NAILSALON_TEST_ASSETS},
      dir.path());
  // Asserted before the trace is opened, so that a failed run reports the program's own error
  // output.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const testing_support::TraceQuery trace = testing_support::TraceQuery::file(dir.path() / "t.jsonl");
  auto named = [&trace](const std::string& event) { return trace.named(event); };

  ASSERT_EQ(named("picture").size(), 1u);
  EXPECT_EQ(named("picture")[0],
            nlohmann::json::parse(
                R"({"frame":0,"event":"picture","object":"BtnThema","path":"Menu/thema_B3","found":true})"));
  const std::vector<nlohmann::json> guest = named("skeleton");
  ASSERT_EQ(guest.size(), 2u);
  // The whole record is compared, so a missing or additional field fails as well as a wrong value.
  EXPECT_EQ(guest[1], nlohmann::json::parse(R"({"frame":0,"event":"skeleton","object":"Guest","skin":"guest3",
                                               "animation":"idle","loop":true})"));
  // One click when the scene opens, none for the selected button pressed again, one for the back key once the
  // intro is over; nothing at frame 60. The main menu then starts its music.
  const std::vector<nlohmann::json> sounds = named("sound");
  ASSERT_EQ(sounds.size(), 3u);
  EXPECT_EQ(sounds[0].at("frame"), 0);
  EXPECT_EQ(sounds[0].at("clip"), "button");
  EXPECT_EQ(sounds[1].at("frame"), 200);
  EXPECT_EQ(sounds[1].at("clip"), "button");
  EXPECT_EQ(sounds[2].at("clip"), "shopbgm");
  // Frame 101 is where the tap scripted for 100 would show; neither it nor the early back key may
  // leave any event.
  for (const nlohmann::json& e : trace.events())
    EXPECT_TRUE(e.at("frame") != 60 && e.at("frame") != 101) << e.dump();
  const std::vector<nlohmann::json> scenes = named("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[0].at("name"), "MainMenu2Scene");
  EXPECT_EQ(scenes[1].at("name"), "MainMenuScene");
}

}  // namespace
