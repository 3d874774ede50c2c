// The action-message parser: both command tables say truly how many fields each command needs, records come
// out typed with their values, and the stage selection's table reads its own three commands.
#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>
#include <variant>

#include "core/action_message.hpp"

namespace {

// Drops the last field of `record`.
std::string shorter(const std::string& record) {
  // Cuts at the last slash, so an empty last field counts as one: "show/1/" has three fields and
  // becomes "show/1" with two. A record without a slash would come back whole.
  return record.substr(0, record.rfind('/'));
}

// Checks a command table against its parser from both sides: a record with exactly the stated
// number of fields must parse, and the same record with one field fewer must fail with the
// matching message. `shortest` maps each keyword to such a record.
template <class Record>
void expectNeedsIsTrue(std::span<const nail::CommandSpec<Record>> table,
                       const std::map<std::string, std::string>& shortest,
                       nail::ParsedRecord<Record> (*parse)(std::string_view)) {
  // With equal sizes and the lookup by keyword below, which throws on a missing key, a command
  // added to the table without a sample record fails the test.
  ASSERT_EQ(table.size(), shortest.size());
  for (const auto& command : table) {
    const std::string& record = shortest.at(std::string(command.keyword));
    // Checks the sample itself first. If it were longer than `needs`, dropping one field would not
    // take it below the limit.
    ASSERT_EQ(static_cast<int>(nail::splitMessage(record, "/").size()), command.needs) << record;
    EXPECT_EQ(parse(record).error, "") << record;
    // An unknown keyword also parses with an empty error, so the type of the record is what shows
    // that the command was recognised.
    EXPECT_FALSE(std::holds_alternative<nail::UnknownRecord>(parse(record).record)) << record;
    // A command that is only its keyword, such as "paint", has no field to drop.
    if (command.needs > 1) {
      EXPECT_EQ(parse(shorter(record)).error,
                nail::tooFewFields(command.keyword, command.needs, command.needs - 1))
          << record;
    }
  }
}

}  // namespace

// The trailing slash in records such as "show/1/" supplies an empty third field, which counts
// towards the minimum. The guide ends in "none" because "nextani" there would call for further
// fields.
TEST(ActionParser, EachSalonCommandNeedsExactlyWhatItsTableSays) {
  expectNeedsIsTrue<nail::SalonRecord>(nail::salonCommands(),
                                       {{"delay", "delay/5"},
                                        {"aniend", "aniend"},
                                        {"nextani", "nextani/1/"},
                                        {"exeani", "exeani/1/"},
                                        {"guide", "guide/1/0/T/H/none"},
                                        {"show", "show/1/"},
                                        {"hide", "hide/1/"},
                                        {"paint", "paint"},
                                        {"func", "func/showObject"},
                                        {"changeBG", "changeBG/0"},
                                        {"snd", "snd/foam/1/1/0"},
                                        {"result", "result"}},
                                       nail::parseSalonRecord);
}

// "nextani" needs four fields here but three in the salon's table, so the two tables cannot share
// sample records. Its field 1 may be empty.
TEST(ActionParser, EachStageSelectionCommandNeedsExactlyWhatItsTableSays) {
  expectNeedsIsTrue<nail::MenuRecord>(
      nail::menuCommands(), {{"delay", "delay/15"}, {"aniend", "aniend"}, {"nextani", "nextani//Btn/go"}},
      nail::parseMenuRecord);
}

// std::get throws when the variant holds another type, so each extraction below also checks which
// record type the command produced.
TEST(ActionParser, SalonRecordsComeOutTypedWithTheirFields) {
  // Counting the keyword as field 0, the step is field 1, the kind 2, the target 3 and the hint 4.
  // "nextani" in field 5 brings in the object from field 6 and the state from field 8; field 7 is
  // skipped.
  auto guide = nail::parseSalonRecord("guide/6/2/MPos/5/nextani/6/unread/close");
  ASSERT_EQ(guide.error, "");
  // A reference into `guide`, which outlives it. Where the parse result is a temporary, as in the
  // next block, the record is copied out instead.
  const auto& g = std::get<nail::GuideRecord>(guide.record);
  EXPECT_EQ(g.step, 6);
  EXPECT_EQ(g.kind, 2);
  EXPECT_EQ(g.target, "MPos");
  EXPECT_EQ(g.hint, "5");
  EXPECT_EQ(g.nextObject, 6);
  EXPECT_EQ(g.nextState, "close");
  // Anything but "nextani" in field 5 leaves the next action alone, and fields 6 to 8 are not read.
  const auto other = std::get<nail::GuideRecord>(nail::parseSalonRecord("guide/1/0/T/H/nope/x").record);
  EXPECT_FALSE(other.nextObject);
  EXPECT_FALSE(other.nextState);

  // A guide that fails keeps what it read before, in reading order; the step comes last.
  auto failed = nail::parseSalonRecord("guide/4/2/Target");
  // The record is filled in even though the parse failed, so callers get both an error and the
  // fields read up to that point.
  const auto& f = std::get<nail::GuideRecord>(failed.record);
  EXPECT_EQ(failed.error, "too few fields: 'guide' needs 6, the record has 4");
  EXPECT_EQ(f.kind, 2);
  EXPECT_EQ(f.target, "Target");
  EXPECT_FALSE(f.hint);
  // Field 1 does hold 4, yet the step stays unset because the missing hint ended the reading
  // before it was stored.
  EXPECT_FALSE(f.step);
  // The next action's object is taken before its state is read.
  const auto guideNoState =
      std::get<nail::GuideRecord>(nail::parseSalonRecord("guide/1/0/T/H/nextani/3").record);
  // Seven fields pass the minimum of six, but "nextani" in field 5 also wants field 8. The object
  // 3 is kept although the state is missing.
  EXPECT_EQ(guideNoState.nextObject, 3);
  EXPECT_FALSE(guideNoState.nextState);
  EXPECT_FALSE(guideNoState.step);

  // "exeani" and "nextani" both give a PlayRecord, and a negative object number is valid.
  const auto play = std::get<nail::PlayRecord>(nail::parseSalonRecord("exeani/-1/Loose/ani2").record);
  EXPECT_EQ(play.object, -1);
  EXPECT_EQ(play.child, "Loose");
  EXPECT_EQ(play.state, "ani2");
  const auto noState = std::get<nail::PlayRecord>(nail::parseSalonRecord("nextani/2/").record);
  EXPECT_FALSE(noState.state);
  // Three fields satisfy the table, so the absent state is reported in the record's own
  // `stateMissing` and not as a parse error.
  EXPECT_EQ(noState.stateMissing, "too few fields: 'nextani' needs 4, the record has 3");

  // The state is field 6; the four fields between the object and the state do not affect it.
  EXPECT_EQ(std::get<nail::BringInRecord>(nail::parseSalonRecord("show/10/a/b/c/d/in").record).state, "in");
  const auto hide = std::get<nail::VisibilityRecord>(nail::parseSalonRecord("hide/30/Panel").record);
  EXPECT_EQ(hide.show, false);
  EXPECT_EQ(hide.object, 30);
  EXPECT_EQ(hide.child, "Panel");

  const auto popup = std::get<nail::FuncRecord>(nail::parseSalonRecord("func/PopupAni/open").record);
  EXPECT_EQ(popup.op, nail::FuncOp::PopupAni);
  EXPECT_EQ(popup.argument, "open");
  // Names of operations are case-sensitive. An unrecognised one still gives a FuncRecord, with
  // `unknown` as its operation.
  EXPECT_EQ(std::get<nail::FuncRecord>(nail::parseSalonRecord("func/popupani").record).op,
            nail::FuncOp::unknown);

  const auto snd = std::get<nail::SoundRecord>(nail::parseSalonRecord("snd/foam/1/0/-3").record);
  EXPECT_EQ(snd.clip, "foam");
  EXPECT_EQ(snd.channel, 1);
  EXPECT_EQ(snd.on, 0);
  // The last field must be a whole number, though its value is free: -3 passed above, "x" does
  // not.
  EXPECT_NE(nail::parseSalonRecord("snd/foam/1/0/x").error, "");  // the loop flag is read, not used

  const auto delay = std::get<nail::DelayRecord>(nail::parseSalonRecord("delay/2.5/nextani/1/A/s").record);
  EXPECT_EQ(delay.tenths, 2.5f);
  // The whole record is kept, keyword included, since the deferred action is parsed later from
  // these same fields by position.
  EXPECT_EQ(delay.fields, (std::vector<std::string>{"delay", "2.5", "nextani", "1", "A", "s"}));
  // A bad time still hands over the fields: the controller's buffer takes them before the time is read.
  auto badTime = nail::parseSalonRecord("delay/x/nextani");
  EXPECT_EQ(std::get<nail::DelayRecord>(badTime.record).fields.size(), 3u);
  EXPECT_FALSE(std::get<nail::DelayRecord>(badTime.record).tenths);

  // Unknown keywords and the stage selection's scene-wide "nextani" form are not salon commands.
  EXPECT_TRUE(std::holds_alternative<nail::UnknownRecord>(nail::parseSalonRecord("Nextani/1//a").record));
  // An unknown keyword is not an error, so callers must look at the record's type to notice one.
  EXPECT_EQ(nail::parseSalonRecord("Nextani/1//a").error, "");
}

// The deferred action starts at field 2 of the delay record: keyword, object in field 3, child in
// field 4, state in field 5. There are three outcomes: a play record, an error, or neither, as for
// "exeani", which is not deferred.
TEST(ActionParser, DeferredActionsAreParsedFromTheDelayRecordsFields) {
  struct Case {
    const char* record;
    // False both for rows that fail and for the one that yields nothing; `error` tells them apart.
    // The object, child and state of such rows are fillers.
    bool plays;
    int object;
    const char* child;
    const char* state;
    const char* error;
  } cases[] = {
      {"delay/5/nextani/-1/StepC/end", true, -1, "StepC", "end", ""},
      {"delay/5/nextani/1//end", true, 1, "", "end", ""},
      {"delay/5/exeani/1/StepA/end", false, 0, "", "", ""},
      {"delay/5/nextani/1/StepA", false, 0, "", "",
       "too few fields: the deferred action needs 6, the record has 5"},
      {"delay/5", false, 0, "", "", "too few fields: the deferred action needs 6, the record has 2"},
      {"delay/5/nextani/x/StepA/end", false, 0, "", "", "field 3 'x' is not a whole number"},
  };
  for (const Case& c : cases) {
    auto parsed = nail::parseDeferredPlay(nail::splitMessage(c.record, "/"));
    EXPECT_EQ(parsed.error, c.error) << c.record;
    // An ASSERT, because the lines below dereference the record.
    ASSERT_EQ(parsed.record.has_value(), c.plays) << c.record;
    if (!c.plays) continue;
    EXPECT_EQ(parsed.record->object, c.object);
    EXPECT_EQ(parsed.record->child, c.child);
    EXPECT_EQ(parsed.record->state, c.state);
  }
}

TEST(ActionParser, TheStageSelectionReadsDelayAniendAndASceneWideNextani) {
  // Field 1 is not read here: the object is found by the name in field 2, and the state is field
  // 3.
  const auto play = nail::parseMenuRecord("nextani/unread/BtnStage2/btnSelect");
  ASSERT_EQ(play.error, "");
  EXPECT_EQ(std::get<nail::ScenePlayRecord>(play.record).name, "BtnStage2");
  EXPECT_EQ(std::get<nail::ScenePlayRecord>(play.record).state, "btnSelect");
  EXPECT_EQ(nail::parseMenuRecord("nextani/0/BtnStage2").error,
            "too few fields: 'nextani' needs 4, the record has 3");
  EXPECT_TRUE(std::holds_alternative<nail::AniEndRecord>(nail::parseMenuRecord("aniend").record));
  // The salon's commands are unknown here.
  for (const char* salonOnly : {"guide/1/0/T/H/none", "show/1/", "exeani/1//a", "snd/a/1/1/0"})
    EXPECT_TRUE(std::holds_alternative<nail::UnknownRecord>(nail::parseMenuRecord(salonOnly).record))
        << salonOnly;

  const auto delay = nail::parseMenuRecord("delay/15/nextani/x/Intro/play");
  ASSERT_EQ(delay.error, "");
  EXPECT_EQ(std::get<nail::DelayRecord>(delay.record).tenths, 15.0f);
  // The same two steps as in the salon: parse the delay, then parse its fields. The "x" in field 3
  // is ignored here, while the salon's parser rejects it as an object number.
  const auto deferred = nail::parseDeferredScenePlay(std::get<nail::DelayRecord>(delay.record).fields);
  ASSERT_EQ(deferred.error, "");
  ASSERT_TRUE(deferred.record);
  EXPECT_EQ(deferred.record->name, "Intro");
  EXPECT_EQ(deferred.record->state, "play");
  EXPECT_EQ(nail::parseDeferredScenePlay(nail::splitMessage("delay/15/nextani/x/Intro", "/")).error,
            "too few fields: the deferred action needs 6, the record has 5");
  EXPECT_EQ(nail::parseMenuRecord("delay/later/nextani/x/Intro/play").error,
            "delay time 'later' is not a number");
}

namespace {

// Each number field that a command's table lists rejects text that is not a number, with the error naming the
// field; a text field takes any text.
template <class Record>
void expectFieldKindsAreTrue(std::span<const nail::CommandSpec<Record>> table,
                             const std::map<std::string, std::string>& full,
                             nail::ParsedRecord<Record> (*parse)(std::string_view)) {
  // Takes each command's full record, checks that it parses, then spoils one listed field at a
  // time. The result must match the kind the table gives, so a number field listed as text fails,
  // and so does a text field listed as a number.
  for (const auto& command : table) {
    const std::string& record = full.at(std::string(command.keyword));
    EXPECT_EQ(parse(record).error, "") << record;
    for (const nail::FieldSpec& spec : command.fields) {
      std::vector<std::string> fields = nail::splitMessage(record, "/");
      // An ASSERT, because the next line writes at this index. It fails when a sample record is
      // too short to hold every listed field.
      ASSERT_LT(static_cast<std::size_t>(spec.index), fields.size()) << record << " field " << spec.name;
      fields[static_cast<std::size_t>(spec.index)] = "x";
      // Joins the fields again, starting from the keyword so that no slash comes first. Only the
      // spoiled field differs from the sample.
      std::string changed = fields[0];
      for (std::size_t i = 1; i < fields.size(); ++i)
        changed += "/" + fields[i];
      // An integer field at index 1 gives "field 1 'x' is not a whole number"; the index counts
      // from the keyword as 0. A Number field has the delay's own wording, and a text field
      // accepts "x" with no error.
      const std::string expected = spec.kind == nail::FieldKind::Integer
                                       ? "field " + std::to_string(spec.index) + " 'x' is not a whole number"
                                   : spec.kind == nail::FieldKind::Number ? "delay time 'x' is not a number"
                                                                          : "";
      EXPECT_EQ(parse(changed).error, expected) << changed;
    }
  }
}

}  // namespace

// These records are the long forms, not the shortest ones, so that optional fields exist to be
// spoiled. The guide must have "nextani" in field 5, or its field 6 would not be read and an "x"
// there would go unnoticed.
TEST(ActionParser, EachTablesFieldKindsAreTheOnesItsCommandsRead) {
  expectFieldKindsAreTrue<nail::SalonRecord>(nail::salonCommands(),
                                             {{"delay", "delay/5/nextani/1/A/s"},
                                              {"aniend", "aniend"},
                                              {"nextani", "nextani/1/C/S"},
                                              {"exeani", "exeani/1/C/S"},
                                              {"guide", "guide/1/0/T/H/nextani/2/u/S"},
                                              {"show", "show/1/a/b/c/d/S"},
                                              {"hide", "hide/1/C"},
                                              {"paint", "paint"},
                                              {"func", "func/PopupAni/open"},
                                              {"changeBG", "changeBG/1"},
                                              {"snd", "snd/c/1/1/0"},
                                              {"result", "result"}},
                                             nail::parseSalonRecord);
  // The "u" stands in fields that are not read, field 3 of the delay and field 1 of "nextani"; the
  // unspoiled records must parse with it in place.
  expectFieldKindsAreTrue<nail::MenuRecord>(
      nail::menuCommands(),
      {{"delay", "delay/15/nextani/u/N/S"}, {"aniend", "aniend"}, {"nextani", "nextani/u/N/S"}},
      nail::parseMenuRecord);
}
