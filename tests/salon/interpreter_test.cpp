// The action-message interpreter on a small salon: the grammar and its failures, the node lookups and the
// deferred "delay" action, each keeping its own record.
#include <gtest/gtest.h>

#include "core/action_message.hpp"
#include "platform/errors.hpp"
#include "salon/main_game_script.hpp"
#include "salon_fixture.hpp"

using salon_test::SalonTest;

namespace {

// An animator state expected on a named object; both strings are handed to the fixture's plays(),
// which returns how often that state was played.
struct Play {
  const char* object;
  const char* state;
};

// One message with the plays it must cause, each exactly once, and the plays it must not cause.
// The error is compared as a substring, so a case may give only the telling part of the text.
struct GrammarCase {
  const char* message;
  std::vector<Play> played;
  std::vector<Play> notPlayed;
  const char* error;  // "" when the message runs through
};

}  // namespace

TEST(ActionMessage, SplitKeepsEveryPieceAndNumbersTakeTheWholeField) {
  // The empty piece must survive because fields are addressed by position: in "nextani/6//close"
  // the state is field 3 only if the blank child name still counts as field 2.
  EXPECT_EQ(nail::splitMessage("nextani/6//close", "/"),
            (std::vector<std::string>{"nextani", "6", "", "close"}));
  EXPECT_EQ(nail::splitMessage("a||b|", "|"), (std::vector<std::string>{"a", "", "b", ""}));
  // Even an empty message yields one empty piece, so callers never get an empty list from it.
  EXPECT_EQ(nail::splitMessage("", "|"), (std::vector<std::string>{""}));
  EXPECT_EQ(nail::splitMessage("MPos_3", "_"), (std::vector<std::string>{"MPos", "3"}));

  EXPECT_EQ(nail::parseActionInt("-1"), -1);
  EXPECT_EQ(nail::parseActionInt("2147483647"), 2147483647);
  // The two long numbers lie one step beyond either end of a 32-bit int, so overflow is refused
  // instead of wrapped or clamped.
  for (const char* bad : {"", " 1", "1 ", "+1", "2147483648", "-2147483649", "1.0", "0x1", "one"})
    EXPECT_FALSE(nail::parseActionInt(bad)) << bad;
  EXPECT_EQ(nail::parseActionNumber("2.5"), 2.5f);
  EXPECT_EQ(nail::parseActionNumber("5"), 5.0f);
  // Exponents, infinities and trailing units are refused although the usual C float parsers would
  // accept or partly read them.
  for (const char* bad : {"", "inf", "nan", "1e3", "5s", " 5"})
    EXPECT_FALSE(nail::parseActionNumber(bad)) << bad;
}

TEST_F(SalonTest, MessagesRunRecordByRecordAndAFailureAbandonsTheRest) {
  // Empty records, unknown actions and unknown func names are passed over, whereas a missing or
  // malformed field throws. Field counts are checked as fields are read: "nextani/2" lacks its
  // third field, while "nextani/2/" gets past that and fails on the fourth.
  const GrammarCase cases[] = {
      {"nextani/1//ani1||nextani/2//end", {{"StepA", "ani1"}, {"StepB", "end"}}, {}, ""},
      {"nextani/1//ani1|", {{"StepA", "ani1"}}, {}, ""},
      {"bogus/1|func/NoSuchOperation|nextani/2//end", {{"StepB", "end"}}, {}, ""},
      {"nextani/4//ani1|nextani/2//end", {{"StepB", "end"}}, {}, ""},  // an empty table entry finds nothing
      {"nextani/1/Deep/ani1|nextani/2//end", {{"StepB", "end"}}, {}, ""},  // a node without an animator
      {"nextani/1//ani1|nextani/2|nextani/3//end",
       {{"StepA", "ani1"}},
       {{"StepC", "end"}},
       "too few fields: 'nextani' needs 3, the record has 2"},
      {"nextani/1//ani1|nextani/2/|nextani/3//end",
       {{"StepA", "ani1"}},
       {{"StepC", "end"}},
       "too few fields: 'nextani' needs 4, the record has 3"},
      {"nextani/one//ani1|nextani/2//end", {}, {{"StepB", "end"}}, "field 1 'one' is not a whole number"},
      {"nextani/ 1//ani1", {}, {{"StepA", "ani1"}}, "is not a whole number"},
      {"nextani/2147483648//end", {}, {{"StepB", "end"}}, "is not a whole number"},
      {"nextani/2//end|nextani/11//ani1|nextani/3//end",
       {{"StepB", "end"}},
       {{"StepC", "end"}},
       "object index 11 is outside mainObjects (11 entries)"},
      {"nextani/-1//ani1", {}, {{"StepA", "ani1"}}, "object index -1 is outside mainObjects"},
      {"nextani/2//end|snd/foam/1/x/0|nextani/3//end", {{"StepB", "end"}}, {{"StepC", "end"}}, "field 3 'x'"},
      {"changeBG|nextani/3//end",
       {},
       {{"StepC", "end"}},
       "too few fields: 'changeBG' needs 2, the record has 1"},
      {"func/PopupAni|nextani/3//end",
       {},
       {{"StepC", "end"}},
       "too few fields: 'func' needs 3, the record has 2"},
      {"delay/soon/nextani/1/StepA/ani1|nextani/3//end",
       {},
       {{"StepC", "end"}},
       "delay time 'soon' is not a number"},
  };
  for (const GrammarCase& c : cases) {
    start();
    // Cleared after start(), so that nothing recorded during set-up counts towards this case's
    // plays.
    run->runtime().trace().clear();
    // Stays empty when nothing is thrown, so one string serves both outcomes below.
    std::string error;
    try {
      mg().setAniAction(c.message);
    } catch (const engine::ContentError& e) {
      error = e.what();
    }
    if (*c.error) {
      EXPECT_NE(error.find(c.error), std::string::npos) << c.message << " threw: " << error;
      EXPECT_NE(error.find(c.message), std::string::npos) << "the error names the message: " << error;
    } else {
      EXPECT_EQ(error, "") << c.message;
    }
    for (const Play& p : c.played)
      EXPECT_EQ(plays(p.object, p.state), 1) << c.message << ": " << p.object;
    // In the failing cases these belong to the failing record or to those after it, which must not
    // run.
    for (const Play& p : c.notPlayed)
      EXPECT_EQ(plays(p.object, p.state), 0) << c.message << ": " << p.object;
  }
}

TEST_F(SalonTest, AGuideRecordKeepsTheFieldsItSetBeforeItFailed) {
  start();
  // Painting first makes the later change to STAY visible as the work of the failing guide record.
  mg().setAniAction("paint");
  ASSERT_EQ(mg().gameState(), nail::GAME_STATE::PAINTING);
  // The split gives fields 0 to 3, so kind 2 and "Target" are stored and the read of field 4
  // throws.
  EXPECT_THROW(mg().setAniAction("guide/4/2/Target"), engine::ContentError);
  EXPECT_EQ(mg().gameState(), nail::GAME_STATE::STAY);
  EXPECT_EQ(mg().guide().guideKind(), 2);
  EXPECT_EQ(mg().guide().guideObjName(), "Target");
  EXPECT_EQ(mg().guide().guideAction(), "FoamShake");  // the failing read came before this field was set
  EXPECT_EQ(mg().guide().curStep(), 1);

  // The next action's object is taken before its state is read; the step is read last.
  EXPECT_THROW(mg().setAniAction("guide/4/0/T3/Hint3/nextani/3"), engine::ContentError);
  EXPECT_EQ(mg().guide().guideAction(), "Hint3");
  EXPECT_EQ(mg().guide().nextActionMainObject(), 3);
  EXPECT_EQ(mg().guide().nextAction(), "ani1");
  // Both messages carry step 4 in field 1, yet the old step remains because neither got as far as
  // storing it.
  EXPECT_EQ(mg().guide().curStep(), 1);
}

TEST_F(SalonTest, AnAnimationEventsFailingMessageIsLoggedByTheEngineAndKeepsItsEarlierRecords) {
  start();
  animator("StepC").play("chain");
  // Ten frames are about 0.17 s, enough to pass the clip's event at 0.1 s.
  run->frames(10);
  EXPECT_EQ(plays("StepA", "ani1"), 1);
  EXPECT_EQ(plays("StepB", "ani1"), 0);
  // The record number counts from zero, so the failing second record is reported as record 1.
  EXPECT_EQ(
      errorEvents(),
      (std::vector<std::pair<std::string, std::string>>{
          {"BaseObjectScript.setActionInfo (animation event chain@0.1 on 'StepC')",
           "action message 'nextani/1//ani1|nextani/x//ani2|nextani/2//ani1', record 1 'nextani/x//ani2': "
           "field 1 'x' is not a whole number"}}));
}

TEST_F(SalonTest, ShowHideAndTheLongShowForm) {
  start();
  mg().setAniAction("show/1/Child|show/30/Panel|hide/-1/Loose");
  EXPECT_TRUE(node("Deep").activeInHierarchy());
  // find() returns shown objects only, so null here means hidden, not destroyed.
  EXPECT_EQ(run->runtime().find("Loose"), nullptr);
  EXPECT_EQ(testing_support::TraceQuery(run->runtime().trace())
                .count({{"event", "active"}, {"object", "Child"}, {"value", true}}),
            1);
  // The trailing slash supplies an empty child name, which selects the table's object itself.
  mg().setAniAction("hide/2/");
  EXPECT_EQ(run->runtime().find("StepB"), nullptr);

  // Seven fields: the object comes 5000 down and left into view, every time, and is shown.
  mg().setAniAction("show/10/a/b/c/d/none|show/10/a/b/c/d/none");
  // The shift is relative: two records of -5000 add up to -10000. The letters in the middle fields
  // cause no error, so they are not read as numbers.
  EXPECT_EQ(node("Dryer").localPosition(), (engine::Vec3{-10000, -10000, 0}));
  mg().setAniAction("hide/10/|show/1/0/0/0/0/ani2");
  EXPECT_EQ(plays("StepA", "ani2"), 1);
  EXPECT_EQ(node("StepA").localPosition(), (engine::Vec3{-5000, -5000, 0}));
}

TEST_F(SalonTest, LookupsByIndexCanvasAndScene) {
  start();
  struct Case {
    int index;
    const char* name;
    const char* found;  // "" for none
  } cases[] = {
      {30, "Panel", "Panel"}, {-1, "Loose", "Loose"},  {-1, "LooseOff", ""},       {-1, "Deep", ""},
      {1, "Deep", "Deep"},    {1, "StepA", "StepA"},   {1, "MainGameManager", ""}, {1, "Hidden", "Hidden"},
      {2, "Deep", ""},        {6, "MPos_3", "MPos_3"}, {4, "Anything", ""},
  };
  for (const Case& c : cases) {
    // Null is an ordinary answer, as for the empty table entry 4; only an index outside the table
    // throws.
    engine::SceneObject* got = mg().getObject(c.index, c.name);
    EXPECT_EQ(got ? got->name() : std::string(), c.found) << c.index << "/" << c.name;
  }
  // The controller's own node answers for itself; 30 with an empty name is a plain index.
  EXPECT_EQ(mg().findChildObject(&node("MainGameManager"), "MainGameManager"), &node("MainGameManager"));
  // With 11 entries the last valid index is 10. Index 30 escapes this check only when a name comes
  // with it.
  EXPECT_THROW(mg().getObject(11, "Panel"), engine::ContentError);
  EXPECT_THROW(mg().setAniAction("show/30/"), engine::ContentError);
}

TEST_F(SalonTest, DelayPlaysItsOwnRecordLater) {
  start();
  run->runtime().trace().clear();
  // The delay is in tenths of a second: 5 means 0.5 s, or 30 frames at 60 per second.
  mg().setAniAction("delay/5/nextani/1/StepA/ani1|nextani/2//end");
  EXPECT_EQ(plays("StepB", "end"), 1);  // the record after the delay has run already
  run->frames(29);
  EXPECT_EQ(plays("StepA", "ani1"), 0);
  run->frames(1);  // 0.5 s of game time
  EXPECT_EQ(plays("StepA", "ani1"), 1);

  // Two overlapping waits: the buffer holds the later record, yet each plays its own.
  mg().setAniAction("delay/5/nextani/1/StepA/ani2|delay/10/nextani/-1/StepC/end");
  // Only the last delay record is left in the buffer, so the first wait cannot depend on it when
  // it ends.
  EXPECT_EQ(mg().listDelay(), (std::vector<std::string>{"delay", "10", "nextani", "-1", "StepC", "end"}));
  run->frames(30);
  EXPECT_EQ(plays("StepA", "ani2"), 1);
  EXPECT_EQ(plays("StepC", "end"), 0);
  run->frames(30);
  EXPECT_EQ(plays("StepC", "end"), 1);
  // Still one: the end of the second wait must not play the first record again.
  EXPECT_EQ(plays("StepA", "ani2"), 1);

  // A deferred "exeani" and a deferred record without a child name play nothing.
  mg().setAniAction("delay/1/exeani/1/StepA/end");
  run->frames(10);
  mg().setAniAction("delay/1/nextani/1//end");
  run->frames(10);
  // Both deferred records aim at this same state, so one count covers the two.
  EXPECT_EQ(plays("StepA", "end"), 0);
  EXPECT_TRUE(errorEvents().empty());

  // A deferred action's error ends that action only, and is logged with its routine's name.
  mg().setAniAction("delay/1/nextani/42/StepA/end");
  run->frames(10);
  EXPECT_EQ(errorEvents(),
            (std::vector<std::pair<std::string, std::string>>{
                {"MainGameScript.delay",
                 "deferred action 'delay/1/nextani/42/StepA/end': object index 42 is outside mainObjects (11 "
                 "entries)"}}));
}
