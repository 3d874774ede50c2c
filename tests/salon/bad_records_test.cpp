// One table of records that the action-message parser rejects, run through both of its readers: the salon's
// interpreter fails the message at that record with the parser's error, and the content linter reports the
// same error as its one finding.
#include <gtest/gtest.h>

#include <string>

#include "core/action_message.hpp"
#include "lint_fixture.hpp"
#include "platform/errors.hpp"
#include "salon_fixture.hpp"

using salon_test::SalonTest;

namespace {

struct BadRecord {
  const char* record;
  const char* error;
};

// Every command's too-short form, and each kind of field that does not parse.
const BadRecord kBadRecords[] = {
    {"delay", "too few fields: 'delay' needs 2, the record has 1"},
    {"delay/soon/nextani/1/StepA/ani1", "delay time 'soon' is not a number"},
    {"delay/1e3/nextani/1/StepA/ani1", "delay time '1e3' is not a number"},
    {"nextani/1", "too few fields: 'nextani' needs 3, the record has 2"},
    {"exeani/one//ani1", "field 1 'one' is not a whole number"},
    {"nextani/2147483648//end", "field 1 '2147483648' is not a whole number"},
    {"guide/1/0/FoamObject", "too few fields: 'guide' needs 6, the record has 4"},
    {"guide/1/0/FoamObject/FoamShake/nextani/1", "too few fields: 'guide' needs 9, the record has 7"},
    {"guide/z/0/FoamObject/FoamShake/none", "field 1 'z' is not a whole number"},
    {"guide/1/x/FoamObject/FoamShake/none", "field 2 'x' is not a whole number"},
    {"guide/1/0/FoamObject/FoamShake/nextani/o//ani1", "field 6 'o' is not a whole number"},
    {"show/1", "too few fields: 'show' needs 3, the record has 2"},
    {"show/x/a/b/c/d/ani1", "field 1 'x' is not a whole number"},
    {"hide/-1", "too few fields: 'hide' needs 3, the record has 2"},
    {"func", "too few fields: 'func' needs 2, the record has 1"},
    {"func/PopupAni", "too few fields: 'func' needs 3, the record has 2"},
    {"changeBG/zoom", "field 1 'zoom' is not a whole number"},
    {"snd/foam/1/1", "too few fields: 'snd' needs 5, the record has 4"},
    {"snd/foam/one/1/0", "field 2 'one' is not a whole number"},
    {"snd/foam/1/1/loop", "field 4 'loop' is not a whole number"},
};

}  // namespace

TEST(BadRecords, TheParserRejectsEachWithItsError) {
  for (const BadRecord& c : kBadRecords)
    EXPECT_EQ(nail::parseSalonRecord(c.record).error, c.error) << c.record;
}

TEST_F(SalonTest, TheInterpreterFailsTheMessageAtEachBadRecord) {
  for (const BadRecord& c : kBadRecords) {
    start();
    run->runtime().trace().clear();
    const std::string msg = std::string("nextani/1//ani1|") + c.record + "|nextani/2//end";
    std::string error;
    try {
      mg().setAniAction(msg);
    } catch (const engine::ContentError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, "action message '" + msg + "', record 1 '" + c.record + "': " + c.error);
    EXPECT_EQ(plays("StepA", "ani1"), 1) << c.record;  // the record before keeps its effect
    EXPECT_EQ(plays("StepB", "end"), 0) << c.record;   // the record after never runs
  }
}

TEST(BadRecords, TheLinterReportsEachAsItsOneFinding) {
  for (const BadRecord& c : kBadRecords) {
    salon_test::LintContent content(std::string("nextani/1//ani1||") + c.record);
    EXPECT_EQ(content.check(), 1) << c.record;
    EXPECT_EQ(content.output,
              std::string("animations/Fx.json: controller 'Actor': clip 'bad' at 0.5 s (object 'Actor', "
                          "scenes/Salon.json): record '") +
                  c.record + "': " + c.error + "\ncontent check: 2 scenes, 9 action messages, 1 finding\n");
  }
}
