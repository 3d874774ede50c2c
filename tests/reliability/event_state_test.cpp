// A looping clip whose event plays a state its own animator lacks (or an animation its skeleton lacks): the
// check reports it and a run refuses it before its first frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "platform/log.hpp"
#include "support/headless.hpp"

using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

// A content folder whose start scene has one object "Actor": an animator looping "spin" (0.5 s) whose event
// at 0.25 s calls `function` with `argument`, beside `components` (the component that takes the call).
void writeContent(const TempDir& dir, const std::string& function, const std::string& argument,
                  const std::string& components) {
  const fs::path assets = testing_support::assetsDir();
  fs::create_directory_symlink(assets / "locale", dir.path() / "locale");
  fs::create_directory_symlink(assets / "art", dir.path() / "art");
  fs::create_directory_symlink(assets / "skeletons", dir.path() / "skeletons");
  fs::copy_file(assets / "stages.json", dir.path() / "stages.json");
  dir.write("animations/Loop.json", R"({"Actor": {"clips": [{"name": "spin", "length": 0.5, "loop": true,
      "events": [{"time": 0.25, "function": ")" +
                                        function + R"(", "string": ")" + argument + R"("}]},
      {"name": "twirl", "length": 0.5}],
    "states": [{"name": "spin"}, {"name": "twirl"}], "defaultState": "spin"}})");
  dir.write("scenes/StartScene.json",
            R"({"objects": [{"name": "Actor", "components": [
                {"type": "Animator", "controller": "animations/Loop.json#Actor"}, )" +
                components + "]}]}");
}

struct Case {
  const char* name;
  const char* function;
  const char* argument;
  const char* components;
  const char* finding;  // "" for none
  int runErrors;        // errors a run logs in its first second without the check
};

const Case kCases[] = {
    {"the relay plays a state its animator lacks", "setPlayAni", "spinn", R"({"type": "BaseObjectScript"})",
     "animations/Loop.json: controller 'Actor': clip 'spin' at 0.25 s (object 'Actor', "
     "scenes/StartScene.json): calls setPlayAni('spinn'), but the animator of 'Actor' has no state 'spinn'",
     1},
    {"the relay plays a state its animator has", "setPlayAni", "twirl", R"({"type": "BaseObjectScript"})", "",
     0},
    {"the skeleton view plays an animation its skeleton lacks", "setAnimation", "dance",
     R"({"type": "SkeletonView", "skeleton": "Guest", "skin": "guest1", "animation": "idle", "loop": true})",
     "animations/Loop.json: controller 'Actor': clip 'spin' at 0.25 s (object 'Actor', "
     "scenes/StartScene.json): calls setAnimation('dance'), but the skeleton 'Guest' of 'Actor' has no "
     "animation 'dance'",
     2},
    {"the skeleton view plays an animation its skeleton has", "setAnimation", "ending",
     R"({"type": "SkeletonView", "skeleton": "Guest", "skin": "guest1", "animation": "idle", "loop": true})",
     "", 0},
};

}  // namespace

TEST(EventState, WithoutTheCheckTheLoopsEventFailsInTheRun) {
  // What the check now stops. The relay's failed play stops its animator at the first pass (the loop then
  // shows nothing); the skeleton view's call fails on every pass.
  for (const Case& c : kCases) {
    TempDir dir;
    writeContent(dir, c.function, c.argument, c.components);
    testing_support::Headless h(dir.path().string());
    h.runtime.loadSceneNow("StartScene");
    h.frames(60);  // one second: the event's pass at 0.25 s and at 0.75 s
    const int errors = engine::Log::instance().count(engine::LogLevel::Error);
    EXPECT_EQ(errors, c.runErrors) << c.name;
  }
}

TEST(EventState, TheCheckReportsItAndARunRefusesIt) {
  for (const Case& c : kCases) {
    TempDir dir;
    writeContent(dir, c.function, c.argument, c.components);
    const testing_support::ProgramResult check =
        testing_support::runProgram(NAILSALON_EXE, {"--check", "--assets", dir.path().string()}, dir.path());
    const testing_support::ProgramResult run = testing_support::runProgram(
        NAILSALON_EXE, {"--headless", "--frames", "60", "--assets", dir.path().string()}, dir.path());
    if (*c.finding) {
      EXPECT_EQ(check.exitCode, 1) << c.name << ": " << check.out;
      EXPECT_EQ(check.out.substr(0, check.out.find('\n')), c.finding) << c.name;
      EXPECT_NE(check.out.find(", 1 finding\n"), std::string::npos) << c.name << ": " << check.out;
      EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
      EXPECT_NE(run.err.find(std::string(c.finding) + "\nnailsalon: cannot start"), std::string::npos)
          << c.name << ": " << run.err;
    } else {
      EXPECT_EQ(check.exitCode, 0) << c.name << ": " << check.out;
      EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    }
  }
}
