// The stage catalogue: the shipped file's five stages, and a broken file refused with its file and place,
// by the reader, by the content check and by a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/run_program.hpp"
#include "core/stage_catalogue.hpp"
#include "platform/errors.hpp"
#include "salon/lint_fixture.hpp"
#include "support/headless.hpp"

namespace {

namespace fs = std::filesystem;
using nail::StageCatalogue;

// A stage with one polish and one bead shape, `extra` spliced in after its first field.
std::string stage(const std::string& extra = "") {
  // `extra` has to bring its own trailing comma, as in `"colour": 1, `, because it lands between
  // two fields. Left empty, the result is a complete, valid stage.
  return R"({"theme": "Menu/thema_B1", )" + extra +
         R"("guestSkin": "guest1", "reaction": "guest.1",
             "polishes": [{"bottle": "B", "brush": "R"}], "beads": ["S"]})";
}

// Loads `text` as a catalogue file and returns what the error says after the file's path, or an
// empty string when the load succeeds. An exception of another type is not caught here and fails
// the calling test.
std::string errorOf(const std::string& text) {
  testing_support::TempDir dir;
  dir.write("stages.json", text);
  try {
    StageCatalogue::load((dir.path() / "stages.json").string());
  } catch (const engine::ContentError& e) {
    const std::string message = e.what();
    // The message starts with the file; the rest names the place.
    EXPECT_EQ(message.rfind((dir.path() / "stages.json").string(), 0), 0u) << message;
    // "stages.json" is 11 characters long, so the result starts at the colon behind it, as in ":
    // stages[0]: 'theme' is empty".
    return message.substr(message.find("stages.json") + 11);
  }
  // Reached only when the load threw no ContentError, so empty stands for an accepted file.
  return "";
}

TEST(StageCatalogue, TheShippedFileListsFiveStagesWithTheirPictures) {
  const StageCatalogue stages = StageCatalogue::load(testing_support::assetsDir() + "/stages.json");
  ASSERT_EQ(stages.count(), 5);
  // An index, not a count: the last of five stages is 4.
  EXPECT_EQ(stages.lastStage(), 4);
  // Indices start at 0 while the picture names count from 1, so index 2 gives the names ending in
  // 3.
  const nail::Stage& third = stages.stage(2);
  EXPECT_EQ(third.theme, "Menu/thema_B3");
  EXPECT_EQ(third.guestSkin, "guest3");
  EXPECT_EQ(third.reaction, "guest.3");
  ASSERT_EQ(third.polishes.size(), 10u);
  EXPECT_EQ(third.polishes[9].bottle, "MainGame/Manicure/nailpolish_3_10");
  EXPECT_EQ(third.polishes[9].brush, "MainGame/Manicure/nailpolish_brush_3_10");
  ASSERT_EQ(third.beads.size(), 6u);
  EXPECT_EQ(third.beads[0], "MainGame/Beads/Thema_Biz_3_1");
  // 5 is the first index past the end. Both ends must throw and not read outside the list.
  EXPECT_THROW(stages.stage(5), engine::AccessError);
  EXPECT_THROW(stages.stage(-1), engine::AccessError);
}

TEST(StageCatalogue, ABrokenFileNamesItsPlace) {
  // Each `error` is only the beginning of the expected text, so the wording after a JSON syntax
  // error's place is left open.
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"{", ":1:2: syntax error while parsing object key"},
      {"[]", ": the stage catalogue must be a JSON object"},
      {R"({"stages": []})", ": 'stages' must be a non-empty list"},
      {R"({"stages": [)" + stage() + R"(], "extra": 1})", ": unknown field 'extra'"},
      {R"({"stages": [)" + stage() + "," + stage(R"("colour": 1, )") + "]}",
       ": stages[1]: unknown field 'colour'"},
      {R"({"stages": [{"theme": "T", "guestSkin": "g", "reaction": "r", "beads": ["S"]}]})",
       ": stages[0]: 'polishes' is missing"},
      {R"({"stages": [{"theme": "", "guestSkin": "g", "reaction": "r", "polishes": [{"bottle": "B", "brush": "R"}],
           "beads": ["S"]}]})",
       ": stages[0]: 'theme' is empty"},
      {R"({"stages": [{"theme": "T", "guestSkin": "g", "reaction": "r", "polishes": [{"bottle": 5, "brush": "R"}],
           "beads": ["S"]}]})",
       ": stages[0]: polishes[0]: 'bottle' must be a string, got 5"},
      {R"({"stages": [{"theme": "T", "guestSkin": "g", "reaction": "r", "polishes": [{"bottle": "B", "brush": "R"}],
           "beads": ["S", null]}]})",
       ": stages[0]: beads[1]: a bead picture must be a string, got null"},
  };
  for (const auto& c : cases) {
    const std::string error = errorOf(c.text);
    // rfind with position 0 matches only at the start. If the file was wrongly accepted, `error`
    // is empty, the search gives npos and the case fails.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\n got: " << error;
  }
  EXPECT_EQ(errorOf(R"({"stages": [)" + stage() + "]}"), "") << "a good file must not be refused";
}

TEST(StageCatalogue, TheContentCheckAndARunRefuseABrokenOne) {
  salon_test::LintContent content("aniend");
  // The same unknown field as in the table above, now met by the whole content check and by the
  // program itself.
  content.dir.write("stages.json", R"({"stages": [)" + stage(R"("colour": 1, )") + "]}");
  EXPECT_EQ(content.check(), 1);
  EXPECT_NE(content.output.find("stages.json: stages[0]: unknown field 'colour'"), std::string::npos)
      << content.output;
  // Starts the real executable as its own process, so the refusal has to show in its exit code and
  // error output.
  const testing_support::ProgramResult run = testing_support::runProgram(
      NAILSALON_EXE, {"--headless", "--frames", "2", "--assets", content.dir.path().string()},
      content.dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("stages.json: stages[0]: unknown field 'colour'"), std::string::npos) << run.err;

  // A missing catalogue is a failure too, reported under the file's name.
  fs::remove(content.dir.path() / "stages.json");
  EXPECT_EQ(content.check(), 1);
  EXPECT_NE(content.output.find("stages.json: cannot open JSON file"), std::string::npos) << content.output;
}

}  // namespace
