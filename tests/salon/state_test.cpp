// The salon's state machine on a small salon: every change of state is one "state" event in the trace, from
// every place that changes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "salon/main_game_script.hpp"
#include "salon_fixture.hpp"

using nail::GAME_STATE;
using salon_test::SalonTest;

namespace {

// The states `trace` shows the controller entering, in order.
std::vector<std::string> states(const engine::Trace& trace) {
  std::vector<std::string> out;
  for (const nlohmann::json& e : testing_support::TraceQuery(trace).named("state")) {
    // A state event from any other object fails the test here, but its name is still collected, so
    // the caller's list comparison runs too.
    EXPECT_EQ(e.at("object"), "MainGameManager");
    out.push_back(e.at("name").get<std::string>());
  }
  return out;
}

}  // namespace

// The cases share one salon and run in order, each starting in the state the one before left. The
// repeated guide expects no event only because the salon is already in STAY, and the finger choice
// expects STAY only because paint came first, so moving a case changes what its neighbours must
// expect.
TEST_F(SalonTest, EachStateChangeIsOneTracedEvent) {
  start();
  EXPECT_EQ(states(run->runtime().trace()), std::vector<std::string>{"STAY"});  // set-up's first guide

  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> entered;
    GAME_STATE after;
  } cases[] = {
      {"a touch on the target", [this] { tap("FoamObject"); }, {"ANIMATIONING"}, GAME_STATE::ANIMATIONING},
      {"the next guide",
       [this] { mg().setAniAction("guide/2/1/T2/Anchor2/nextani/2//ani2"); },
       {"STAY"},
       GAME_STATE::STAY},
      {"a guide while already waiting changes nothing",
       [this] { mg().setAniAction("guide/3/0/T3/Hint3/nextani/3//ani1"); },
       {},
       GAME_STATE::STAY},
      {"paint", [this] { mg().setAniAction("paint"); }, {"PAINTING"}, GAME_STATE::PAINTING},
      {"the finger choice", [this] { mg().setAniAction("func/FingerEnd"); }, {"STAY"}, GAME_STATE::STAY},
      {"opening a finger", [this] { mg().setManicure(2); }, {"ANIMATIONING"}, GAME_STATE::ANIMATIONING},
      {"fast-forward at step 2, then a guide of its own step completing at once",
       [this] {
         // Starts from ANIMATIONING, left by opening the finger. The guide enters STAY, the skip
         // enters ANIMATIONING, and the same guide again passes through STAY and back to
         // ANIMATIONING within one call, which makes four events.
         mg().setAniAction("guide/2/1/T2/Anchor2/nextani/2//ani2");
         mg().onBtnSkip(nail::kSkipFastForward);
         mg().setAniAction("guide/2/1/T2/Anchor2/nextani/2//ani2");
       },
       {"STAY", "ANIMATIONING", "STAY", "ANIMATIONING"},
       GAME_STATE::ANIMATIONING},
      {"result", [this] { mg().setAniAction("result"); }, {"RESULT"}, GAME_STATE::RESULT},
  };
  for (const Case& c : cases) {
    // Empties only the trace, so the list below holds this case's changes alone; the salon keeps
    // its state.
    run->runtime().trace().clear();
    c.act();
    EXPECT_EQ(states(run->runtime().trace()), c.entered) << c.what;
    EXPECT_EQ(mg().gameState(), c.after) << c.what;
  }
}

TEST_F(SalonTest, ATouchMatchesOnlyTheArmedGuideAndOnlyInStay) {
  start();
  nail::MainGameScript& m = mg();
  m.touchGuide("T2");  // not the target
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);
  m.touchGuide("FoamObject");
  EXPECT_EQ(m.gameState(), GAME_STATE::ANIMATIONING);
  EXPECT_EQ(plays("StepA", "ani1"), 1);
  // The count staying at 1 shows that a second touch does not replay the step.
  m.touchGuide("FoamObject");  // no longer waiting
  EXPECT_EQ(plays("StepA", "ani1"), 1);

  m.setAniAction("guide/6/2/MPos/5/nextani/6//close");
  m.touchGuide("BPos_1");  // the bead choice's target, not this guide's
  EXPECT_EQ(m.gameState(), GAME_STATE::STAY);
  // The target matches by the part before the underscore, and the number after it picks the
  // finger: MPos_4 opens finger 4.
  m.touchGuide("MPos_4");
  EXPECT_EQ(m.currentFinger(), 4);
  EXPECT_EQ(plays("Hand", "finger4Open"), 1);
}

TEST_F(SalonTest, AFingerTargetWithoutANumberIsAnError) {
  start();
  mg().setAniAction("guide/6/2/MPos/5/nextani/6//close");
  // Caught by hand so that the message can be compared as well as the type.
  try {
    mg().touchGuide("MPos_x");
    ADD_FAILURE() << "no error";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), "touch test: finger target 'MPos_x' has no finger number");
  }
  // The failed touch leaves the state as the guide set it.
  EXPECT_EQ(mg().gameState(), GAME_STATE::STAY);
}
