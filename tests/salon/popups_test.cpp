// The controller's trays, exit confirmation and self-hiding message on the small test salon, with stand-ins
// for the two trays (animators with "open" and "close") under its canvas.
#include <gtest/gtest.h>
#include <functional>

#include <string>

#include "core/transition_script.hpp"
#include "platform/paint.hpp"
#include "salon_fixture.hpp"

namespace {

using nail::GAME_STATE;
using salon_test::clip;
using salon_test::controller;

// The brush cursor the polish tray's first opening sets up, and the controller field naming it.
std::string cursor() {
  // The text ends with a comma so it can be spliced in front of another entry of an object list.
  // The three picture fields refer to the children by id, so an id changed in one place has to
  // change in the other.
  return R"({"name": "TouchManicure", "id": "cursor", "active": false,
       "components": [{"type": "TouchManicureScript", "ImgBrush": "cursorbrush", "ImgCap": "cursorcap",
                       "ImgEraser": "cursoreraser"}],
       "children": [{"name": "ImgBrush", "id": "cursorbrush", "components": [{"type": "Image"}]},
                    {"name": "ImgCap", "id": "cursorcap", "components": [{"type": "Image"}]},
                    {"name": "ImgEraser", "id": "cursoreraser", "components": [{"type": "Image"}]}]},)";
}
// Ends in a comma and a space so it can be inserted before another field of the controller. The
// value has to match the id that cursor() gives its object.
constexpr const char* kCursorField = R"("TouchManicure": "cursor", )";

// Extends the "Salon" scene with trays, the exit popup, the result effect and the message. Tests
// that need a barer salon write a scene under another name from salonScene() and pass that name to
// start().
class Popups : public salon_test::SalonTest {
 protected:
  // The base writes the plain "Salon" first, and the extended text then replaces it under the same
  // name. Nothing is loaded here: each test calls start() itself, after any content of its own is
  // written.
  void SetUp() override {
    SalonTest::SetUp();
    std::string scene = salon_test::salonScene();
    const std::string fields =
        R"("popupExit": "exit", "EffectObject": "effect", "PopupMessage": "message", )" +
        std::string(kCursorField);
    // A replaced length of 0 makes this an insertion. The searched text must exist in the scene,
    // because a failed find gives npos and replace then throws std::out_of_range.
    scene.replace(scene.find(R"("maxDelayTime")"), 0, fields);
    const std::string trays = R"(
      {"name": "PopupManicure", "active": false, "components": [
        {"type": "Animator", "controller": "animations/Trays.json#Tray"}]},
      {"name": "PopupBeads", "active": false, "components": [
        {"type": "Animator", "controller": "animations/Trays.json#Tray"}]},
      {"name": "PopupExit", "id": "exit", "active": false},
      {"name": "EffectObject", "id": "effect", "active": false},
      {"name": "PopupMessage", "id": "message", "active": false, "components": [{"type": "PopupMessageScript"}]},
      )" + cursor() + R"(
      )";
    // "Panel" is the first child of the canvas, so inserting before it puts the trays and popups
    // under the canvas, where active() and canvasNode() search.
    scene.replace(scene.find(R"({"name": "Panel"})"), 0, trays);
    content.scene("Salon", scene);
    // Both trays share this controller. Its clips carry no events, so no message follows when
    // "open" or "close" ends.
    content.write("animations/Trays.json",
                  "{\"Tray\": " + controller({clip("open", 0.3), clip("close", 0.3)}) + "}");
  }
  // Counts over the whole trace of the current run, so a test takes the number before an action
  // and compares it with the number after.
  int clicks() {
    return testing_support::TraceQuery(run->runtime().trace())
        .count({{"event", "sound"}, {"clip", "button"}});
  }
  // Brings the finger's work to `work` as play does: a finger opened (the polish tray's work), on to the bead
  // tray (the bead tray's), or the finger choice again (none).
  void work(int work) {
    // Returning to the finger choice is what clears the work. The cases below would leave a finger
    // open.
    if (work == nail::kWorkNone) {
      mg().FingerGuide();
      return;
    }
    mg().setManicure(2);
    // The bead tray is reached through the polish tray, so both cases open finger 2 first.
    if (work == nail::kWorkBeads) mg().onMoveBeads();
  }
  // Reaches hidden objects too, which node() refuses. The name must exist under the canvas, since
  // the search result is dereferenced directly.
  engine::SceneObject& canvasNode(const std::string& name) {
    return *run->runtime().find("Canvas")->findInSubtree(name);
  }
};

// The same two messages are sent for each kind of work. The cases share one salon, so the hide at
// the end of a case also gives the next one a clean start: for example, the polish tray must be
// gone before the bead case expects it hidden.
TEST_F(Popups, ATrayIsChosenByTheFingersWork) {
  start();
  struct Case {
    int work;
    bool manicure, beads;
  };
  for (const Case c : {Case{nail::kWorkPolish, true, false}, Case{nail::kWorkBeads, false, true},
                       Case{nail::kWorkNone, false, false}}) {
    SCOPED_TRACE(c.work);
    work(c.work);
    ASSERT_EQ(mg().curWork(), c.work);
    mg().setAniAction("func/showPopup");
    EXPECT_EQ(active("PopupManicure"), c.manicure);
    EXPECT_EQ(active("PopupBeads"), c.beads);
    mg().setAniAction("func/hidePopup");
    EXPECT_FALSE(active("PopupManicure"));
    EXPECT_FALSE(active("PopupBeads"));
  }
}

// No frames run between the calls and the checks, so the states are entered at once and not when
// the 0.3 s clip ends. The first opening goes through an action message, the later "close" and
// "open" through exePopup() directly.
TEST_F(Popups, OpeningATrayShowsItPlaysOpenAndEntersItsState) {
  start();
  work(nail::kWorkPolish);
  mg().setAniAction("func/PopupAni/open");
  EXPECT_TRUE(active("PopupManicure"));
  EXPECT_EQ(plays("PopupManicure", "open"), 1);
  EXPECT_EQ(mg().gameState(), GAME_STATE::PAINTING);

  // "close" only plays: the tray stays shown and the state stays.
  mg().exePopup("close");
  EXPECT_EQ(plays("PopupManicure", "close"), 1);
  EXPECT_TRUE(active("PopupManicure"));
  EXPECT_EQ(mg().gameState(), GAME_STATE::PAINTING);

  mg().onMoveBeads();
  EXPECT_TRUE(active("PopupBeads"));
  EXPECT_EQ(plays("PopupBeads", "open"), 1);
  EXPECT_EQ(mg().gameState(), GAME_STATE::BEADSING);

  // Without tray work nothing plays and nothing changes.
  work(nail::kWorkNone);
  // The expected 2 is one "open" of each tray from the steps above. A third would mean that
  // opening had played without any tray work.
  mg().exePopup("open");
  EXPECT_EQ(plays("PopupManicure", "open") + plays("PopupBeads", "open"), 2);
  EXPECT_EQ(mg().gameState(), GAME_STATE::STAY);
}

// The trays are optional to the state change: moving to beads and back to polish must enter both
// states and report no error when there is no tray object to animate.
TEST_F(Popups, WithoutTheTraysOpeningStillEntersTheirStates) {
  // No trays, only the brush cursor their opening sets up.
  std::string scene = salon_test::salonScene();
  scene.replace(scene.find(R"("maxDelayTime")"), 0, kCursorField);
  // The cursor goes in at the top level of the scene, beside "Loose", and not under the canvas as
  // in the fixture's own scene.
  scene.replace(scene.find(R"({"name": "Loose"})"), 0, cursor());
  content.scene("Bare", scene);
  start("Bare");
  work(nail::kWorkBeads);
  EXPECT_EQ(mg().gameState(), GAME_STATE::BEADSING);
  mg().onMoveManicure();
  EXPECT_EQ(mg().gameState(), GAME_STATE::PAINTING);
  EXPECT_TRUE(errorEvents().empty());
}

// Uses its own scene because the cursor must start shown for its hiding to be visible. The
// fixture's cursor starts inactive, and its scene has no painting input.
TEST_F(Popups, TheBeadTrayHidesTheBrushCursorAndSwitchesThePaintingInputOff) {
  std::string scene = salon_test::salonScene();
  scene.replace(scene.find(R"("maxDelayTime")"), 0,
                R"("PaintContainer": "paint", "TouchManicure": "cursor", )");
  scene.replace(scene.find(R"({"name": "Loose"})"), 0,
                R"({"name": "PaintContainer", "id": "paint", "components": [
                      {"type": "PaintInputRelay"}]},
                    {"name": "TouchManicure", "id": "cursor"}, )");
  content.scene("Painted", scene);
  start("Painted");
  auto& relay = node("PaintContainer").requireComponent<engine::PaintInputRelay>();
  // Switched on by hand first, so that the false below is a change made by the move to the beads
  // and not just the starting value.
  relay.setEnabled(true);
  work(nail::kWorkBeads);
  EXPECT_FALSE(relay.enabled());
  // The lookup passes over inactive objects, so a null result here means the cursor was hidden. It
  // was active when the scene loaded.
  EXPECT_EQ(run->runtime().find("TouchManicure"), nullptr);
  EXPECT_EQ(mg().gameState(), GAME_STATE::BEADSING);
}

// The tray is opened directly, without waiting for the hand's opening clip. After back, the state
// is still ANIMATIONING because no frame has run: the closing clip lasts 0.1 s and sends its
// "func/FingerEnd" message at its end.
TEST_F(Popups, BackInThePolishTrayClosesItAndTheFinger) {
  start();
  mg().setManicure(2);
  mg().exePopup("open");
  ASSERT_EQ(mg().gameState(), GAME_STATE::PAINTING);
  const int before = clicks();
  mg().backButton();
  EXPECT_EQ(plays("PopupManicure", "close"), 1);
  EXPECT_EQ(plays("Hand", "finger2Close"), 1);
  EXPECT_EQ(mg().gameState(), GAME_STATE::ANIMATIONING);
  EXPECT_EQ(clicks(), before);  // back itself does not click
}

TEST_F(Popups, BackInTheBeadTrayReturnsToThePolishTray) {
  start();
  work(nail::kWorkBeads);
  // Hidden by hand so the last check proves that going back shows the button again; it is shown
  // when the scene loads.
  canvasNode("ButtonBack").setActive(false);
  mg().backButton();
  EXPECT_EQ(plays("PopupBeads", "close"), 1);
  EXPECT_EQ(plays("PopupManicure", "open"), 1);
  EXPECT_EQ(mg().curWork(), nail::kWorkPolish);
  EXPECT_EQ(mg().gameState(), GAME_STATE::PAINTING);
  EXPECT_TRUE(active("ButtonBack"));
}

// The entries share one salon and depend on their order: each starts from the state that the
// previous cancel restored. Each round goes back twice, once to open the confirmation and once to
// cancel it, and checks the remembered state, the clock and the click.
TEST_F(Popups, TheExitConfirmationKeepsTheStateToReturnToAndStopsTime) {
  start();
  // Each state reached as play reaches it: a guide waits, the player completes it, the stage ends.
  const std::pair<GAME_STATE, std::function<void()>> states[] = {
      {GAME_STATE::STAY, [&] { mg().setAniAction("guide/1/0/FoamObject/FoamShake/nextani/1//ani1"); }},
      {GAME_STATE::ANIMATIONING, [&] { mg().setGuideEnd(); }},
      {GAME_STATE::RESULT, [&] { mg().setAniAction("result"); }},
  };
  for (const auto& [from, enter] : states) {
    SCOPED_TRACE(std::string(nail::stateName(from)));
    enter();
    ASSERT_EQ(mg().gameState(), from);
    mg().backButton();
    EXPECT_EQ(mg().gameState(), GAME_STATE::POPUPEXIT);
    EXPECT_EQ(mg().pregameState(), from);
    EXPECT_EQ(mg().exit().popupKind(), nail::kExitToStageSelection);
    EXPECT_TRUE(active("PopupExit"));
    EXPECT_EQ(run->runtime().clock().timeScale(), 0.0f);
    const int before = clicks();
    mg().backButton();  // the back key again cancels, with a click
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(mg().gameState(), from);
    EXPECT_FALSE(active("PopupExit"));
    EXPECT_EQ(run->runtime().clock().timeScale(), 1.0f);
    // The effect is expected back just for the round that came from RESULT; the other two must
    // leave it hidden. Hiding it afterwards keeps one round from influencing the next.
    EXPECT_EQ(active("EffectObject"), from == GAME_STATE::RESULT);
    canvasNode("EffectObject").setActive(false);
  }
}

TEST_F(Popups, ACancelWithNoConfirmationOpenLeavesTheStateAsItIs) {
  start();
  ASSERT_EQ(mg().gameState(), GAME_STATE::STAY);
  mg().cancleExitGame();  // the state table has no way back from a confirmation that is not open
  EXPECT_EQ(mg().gameState(), GAME_STATE::STAY);
  // Looks through the trace as well as at the final state, since a brief change to NONE and back
  // would not show in gameState().
  EXPECT_EQ(
      testing_support::TraceQuery(run->runtime().trace()).count({{"event", "state"}, {"state", "NONE"}}), 0);
}

TEST_F(Popups, TheResultButtonsOtherThanOnwardOnlyClick) {
  start();
  mg().setAniAction("result");
  // Half a second takes about 30 frames in the message test below, so 300 frames are about five
  // seconds.
  run->frames(300);  // the result is laid out and revealed
  for (int val : {0, 1, 3, -2}) {
    const int before = clicks();
    mg().btnResult(val);
    EXPECT_EQ(clicks(), before + 1);
    EXPECT_EQ(mg().gameState(), GAME_STATE::RESULT);
  }
  // Kept out of the loop and done last, because 2 is the value that leaves RESULT. RESULT is
  // remembered as the state to return to.
  mg().btnResult(2);
  EXPECT_EQ(mg().gameState(), GAME_STATE::POPUPEXIT);
  EXPECT_EQ(mg().exit().popupKind(), nail::kExitToGuest);
  EXPECT_EQ(mg().pregameState(), GAME_STATE::RESULT);
}

// Half a second is about 30 frames. The message is still up after 20 + 9 = 29 and gone after 31.
// Had the second setActive() restarted the wait, it would have stayed until about frame 50. The
// second showing gets a full wait of its own, again checked at 29 and 31 frames.
TEST_F(Popups, TheMessageHidesHalfASecondAfterItFirstShows) {
  start();
  engine::SceneObject& message = canvasNode("PopupMessage");
  message.setActive(true);
  run->frames(20);
  message.setActive(true);  // already shown: the first wait still counts
  run->frames(9);
  EXPECT_TRUE(message.activeSelf());
  run->frames(2);
  EXPECT_FALSE(message.activeSelf());
  // Shown again later, it stays its own half second.
  message.setActive(true);
  run->frames(29);
  EXPECT_TRUE(message.activeSelf());
  run->frames(2);
  EXPECT_FALSE(message.activeSelf());
}

}  // namespace

namespace {

TEST_F(Popups, AResultWithoutPanelOrHandIsStillRevealed) {
  std::string scene = salon_test::salonScene();
  // No hand in the table, and (the fixture's own scene) no "PopupResult".
  const std::string hand = R"("mainObjects": ["hand", )";
  // Here the matched text is replaced, not just preceded. The null keeps the hand's place in the
  // table, so the entries after it keep their indices.
  scene.replace(scene.find(hand), hand.size(), R"("mainObjects": [null, )");
  content.scene("NoHand", scene);
  start("NoHand");
  mg().setAniAction("result");
  run->frames(300);
  auto& transition = nail::Singleton<nail::TransitionScript>::Instance(run->runtime());
  EXPECT_EQ(transition.getTransition(), false);
  EXPECT_EQ(transition.getTransitionMode(), 0);
  // Exactly one play rules out both a skipped and a repeated sound.
  EXPECT_EQ(
      testing_support::TraceQuery(run->runtime().trace()).count({{"event", "sound"}, {"clip", "snd_46"}}), 1);
  EXPECT_TRUE(errorEvents().empty());
}

}  // namespace
