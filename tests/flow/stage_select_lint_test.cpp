// The content linter on stage-selection messages: the relay's events are read with the stage selection's own
// command table and checked against the scene, one bad record at a time; the shipped menus pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "app/content_check.hpp"
#include "support/headless.hpp"

namespace {

namespace fs = std::filesystem;

// A content folder with the services and one stage selection whose intro event at 0.5 s carries `message`.
// "Slot" has an animator with the state "pop"; "Plain" has none. Without `withController` the scene has no
// MainMenu2Manager controller.
class StageLint {
 public:
  // Builds the whole content folder on disk; nothing is linted until check() is called.
  explicit StageLint(const std::string& message, bool withController = true) {
    const fs::path assets = testing_support::assetsDir();
    fs::create_directory_symlink(assets / "sounds", dir_.path() / "sounds");
    // What any content needs: the locales, the art the services name and a start scene.
    fs::create_directory_symlink(assets / "locale", dir_.path() / "locale");
    fs::create_directory_symlink(assets / "art", dir_.path() / "art");
    // This scene and Stage.json are the "2 scenes" of the expected summaries; _services.json lies
    // in the same folder but is not counted.
    dir_.write("scenes/StartScene.json", R"({"objects": []})");
    // copy_file does not create the target's folder, so it has to exist by now; create_directories
    // does nothing if it already does.
    fs::create_directories(dir_.path() / "scenes");
    fs::copy_file(assets / "scenes" / "_services.json", dir_.path() / "scenes" / "_services.json");
    fs::copy_file(assets / "stages.json", dir_.path() / "stages.json");
    // The braces decide the JSON's shape: a list made up only of pairs that start with a string
    // becomes an object, any other list an array. The extra pair around the event therefore makes
    // "events" an array of one object, and dropping it would change the content's structure.
    nlohmann::json clip = {{"name", "script"},
                           {"length", 1},
                           {"events", {{{"time", 0.5}, {"function", "setAniEnd"}, {"string", message}}}}};
    // Only Intro's clip has an event, so each summary counts one action message however many
    // records it holds.
    nlohmann::json controllers = {
        {"Intro", {{"clips", {clip}}, {"states", {{{"name", "script"}}}}}},
        {"Slot", {{"clips", {{{"name", "pop"}, {"length", 0.2}}}}, {"states", {{{"name", "pop"}}}}}}};
    dir_.write("animations/Lint.json", controllers.dump(1));
    // Without the controller only the object's name changes. The relay and the MainMenuScript2 are
    // still in the scene, so the finding comes from the lookup by name.
    nlohmann::json manager = {{"name", withController ? "MainMenu2Manager" : "Somebody"},
                              {"components",
                               {{{"type", "Animator"}, {"controller", "animations/Lint.json#Intro"}},
                                {{"type", "MainMenuScript2"}},
                                {{"type", "AniScript"}}}}};
    nlohmann::json scene = {
        {"include", {"_services"}},
        {"objects",
         {manager,
          {{"name", "Slot"},
           {"components", {{{"type", "Animator"}, {"controller", "animations/Lint.json#Slot"}}}}},
          {{"name", "Plain"}}}}};
    dir_.write("scenes/Stage.json", scene.dump(1));
  }

  // Returns 1 when there are findings and 0 when there are none; `output` holds the report of the
  // latest call and is empty before the first.
  int check() {
    std::ostringstream out;
    const int status = nail::runContentCheck(nail::fullRegistry(), dir_.path().string(), out);
    output = out.str();
    return status;
  }

  std::string output;

 private:
  testing_support::TempDir dir_;
};

// Fits only a StageLint built with its controller, since it names the object MainMenu2Manager, and
// it repeats the event time of 0.5 s set there.
const char* kPlace =
    "animations/Lint.json: controller 'Intro': clip 'script' at 0.5 s (object 'MainMenu2Manager', "
    "scenes/Stage.json): ";

TEST(StageSelectLint, EachBadRecordIsOneFinding) {
  // Fields are split at '/' and the first one is the keyword, so the "nextani" inside the guide
  // record does not save it. A deferred action needs 6 fields, two for "delay/5" and four for its
  // own "nextani/x/Slot/pop", and its target is checked against the scene like a direct one.
  struct Case {
    const char* record;
    const char* problem;
  } cases[] = {
      {"nope/1", "unknown keyword 'nope' (the stage selection knows delay, aniend, nextani)"},
      {"guide/1/0/A/B/nextani/1//c",
       "unknown keyword 'guide' (the stage selection knows delay, aniend, nextani)"},
      {"nextani/x/Slot", "too few fields: 'nextani' needs 4, the record has 3"},
      {"nextani/x/Nobody/pop", "no node named 'Nobody' in the scene"},
      {"nextani/x/Slot/missing", "the animator of 'Slot' has no state 'missing'"},
      {"nextani/x/Plain/pop", "'Plain' has no animator to play 'pop'"},
      {"delay", "too few fields: 'delay' needs 2, the record has 1"},
      {"delay/x/nextani/x/Slot/pop", "delay time 'x' is not a number"},
      {"delay/5/exeani/x/Slot/pop",
       "the deferred action 'exeani' does nothing (only \"nextani\" is deferred)"},
      {"delay/5/nextani/x/Slot", "too few fields: the deferred action needs 6, the record has 5"},
      {"delay/5/nextani/x/Slot/missing", "the animator of 'Slot' has no state 'missing'"},
  };
  for (const Case& c : cases) {
    // The bad record sits between good ones, after an empty record made by the doubled '|'. A
    // single finding thus also shows that the empty record is accepted and that its neighbours are
    // not blamed.
    StageLint lint(std::string("nextani/x/Slot/pop||") + c.record + "|aniend");
    EXPECT_EQ(lint.check(), 1) << c.record;
    // The whole report is compared, so an additional finding or a changed wording fails the case.
    const std::string expected = std::string(kPlace) + "record '" + c.record + "': " + c.problem + "\n" +
                                 "content check: 2 scenes, 1 action message, 1 finding\n";
    EXPECT_EQ(lint.output, expected);
  }
}

TEST(StageSelectLint, CleanMessagesAndAMissingController) {
  // The field after "nextani" may be 'x' or '-' without a finding, and a delay may have a
  // fraction, as in 1.5.
  StageLint clean("nextani/x/Slot/pop|delay/5/nextani/-/Slot/pop|delay/1.5/nextani/x/Slot/pop|aniend");
  EXPECT_EQ(clean.check(), 0);
  EXPECT_EQ(clean.output, "content check: 2 scenes, 1 action message, 0 findings\n");

  // "aniend" is valid by itself, so the one finding can only come from the missing controller. It
  // concerns the whole message, which is why no record is quoted in it.
  StageLint orphan("aniend", false);
  EXPECT_EQ(orphan.check(), 1);
  EXPECT_EQ(
      orphan.output,
      "animations/Lint.json: controller 'Intro': clip 'script' at 0.5 s (object 'Somebody', "
      "scenes/Stage.json): the scene has no active 'MainMenu2Manager' with a MainMenuScript2; its AniScript "
      "relays drop every message\ncontent check: 2 scenes, 1 action message, 1 finding\n");
}

TEST(StageSelectLint, TheShippedMenusPass) {
  // The report is printed on failure, so the findings in the shipped content can be read from the
  // test log.
  std::ostringstream out;
  EXPECT_EQ(nail::runContentCheck(nail::fullRegistry(), testing_support::assetsDir(), out), 0) << out.str();
}

}  // namespace
