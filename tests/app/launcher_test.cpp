// The launcher's run split in three, as the browser's entry drives it: a run prepared, stepped one frame at a
// time from outside, then finished, plays exactly as launch() plays it; the hooks see the host's settings
// before it opens and the whole trace from the first scene on; runs that end before a host opens say why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher.hpp"
#include "app/options.hpp"
#include "platform/log.hpp"
#include "platform/trace.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using testing_support::TempDir;

namespace {

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A headless run of the game's start scene with a tap and the back key, tracing to `trace`.
nail::Options session(const TempDir& dir, const std::string& trace) {
  nail::Options o;
  o.headless = true;
  o.frames = 150;
  o.seed = 7;
  o.assetsDir = testing_support::assetsDir();
  o.scene = "StartScene";
  o.inputFile = dir.write("input.txt", "40 tap 960 540\n90 back\n").string();
  o.traceFile = (dir.path() / trace).string();
  return o;
}

struct LauncherTest : ::testing::Test {
  void SetUp() override { engine::Log::instance().setQuiet(true); }
};

}  // namespace

TEST_F(LauncherTest, AFrameAtATimePlaysAsTheWholeRunDoes) {
  TempDir dir;
  std::ostringstream out, err;
  ASSERT_EQ(nail::launch(session(dir, "whole.jsonl"), out, err), 0) << err.str();

  int status = -1;
  const nail::Options stepped = session(dir, "stepped.jsonl");
  std::unique_ptr<nail::PreparedRun> run = nail::prepareRun(stepped, out, err, status);
  ASSERT_NE(run, nullptr) << err.str();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(run->host->runtime().frame(), -1) << "prepared, not started";
  for (int i = 0; i < 150; ++i)
    ASSERT_TRUE(run->host->runFrame()) << "frame " << i + 1;
  EXPECT_EQ(nail::finishRun(*run, err), 0) << err.str();
  run.reset();

  const std::string whole = readFile(dir.path() / "whole.jsonl");
  EXPECT_GT(testing_support::TraceQuery::file(dir.path() / "whole.jsonl").count({{"event", "scene"}}), 0)
      << whole;

  EXPECT_EQ(readFile(dir.path() / "stepped.jsonl"), whole);
}

TEST_F(LauncherTest, HooksChangeTheSettingsAndSeeTheTraceFromTheFirstScene) {
  TempDir dir;
  nail::Options o = session(dir, "t.jsonl");
  o.traceFile.clear();
  nail::RunHooks hooks;
  bool adjusted = false;
  hooks.adjust = [&](engine::HostDesc& desc) {
    EXPECT_TRUE(desc.headless);
    EXPECT_EQ(desc.runtime.seed, 7u);
    desc.app.fixedClock = nail::kHeadlessClock + 3600;
    adjusted = true;
  };
  hooks.opened = [&](engine::Host& host) {
    EXPECT_TRUE(adjusted) << "the settings change before the host opens";
    EXPECT_EQ(host.runtime().frame(), -1) << "before the first frame";
    host.runtime().trace().setKeepLines(true);
  };
  std::ostringstream out, err;
  int status = -1;
  std::unique_ptr<nail::PreparedRun> run = nail::prepareRun(o, out, err, status, hooks);
  ASSERT_NE(run, nullptr) << err.str();
  EXPECT_EQ(run->host->desc().app.fixedClock, nail::kHeadlessClock + 3600);
  const auto& lines = run->host->runtime().trace().lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), R"({"frame":0,"event":"scene","name":"StartScene"})");
}

TEST_F(LauncherTest, RunsThatEndBeforeTheHostOpensGiveTheirStatus) {
  TempDir dir;
  struct Case {
    const char* what;
    void (*change)(nail::Options&);
    int status;
    const char* says;  // in the output for help, in the errors otherwise
  };
  const Case cases[] = {
      {"help", [](nail::Options& o) { o.help = true; }, 0, "--headless"},
      {"an unknown scene", [](nail::Options& o) { o.scene = "NoSuchScene"; }, 2, "no scene 'NoSuchScene'"},
      {"a missing content folder", [](nail::Options& o) { o.assetsDir = "/nonexistent/assets"; }, 2,
       "no content folder at '/nonexistent/assets'"},
  };
  for (const Case& c : cases) {
    nail::Options o = session(dir, "t.jsonl");
    c.change(o);
    std::ostringstream out, err;
    int status = -1;
    EXPECT_EQ(nail::prepareRun(o, out, err, status), nullptr) << c.what;
    EXPECT_EQ(status, c.status) << c.what;
    const std::string said = c.status == 0 ? out.str() : err.str();
    EXPECT_NE(said.find(c.says), std::string::npos) << c.what << ": " << said;
  }
}

// Without a display a windowed run says so in one line and ends with status 1, before anything else is opened
// or logged; the player who started it from a menu is told the same (in a message box, by the executable).
TEST_F(LauncherTest, NoDisplayIsOneLineAndStatusOneAndThePlayerIsTold) {
  struct SavedEnv {
    std::string name;
    std::optional<std::string> value;
  };
  std::vector<SavedEnv> saved;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
    const char* v = std::getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    ::unsetenv(name);
  }
  nail::Options windowed;
  windowed.assetsDir = testing_support::assetsDir();
  windowed.frames = 1;
  windowed.prefsDir = "-";
  std::ostringstream out, err;
  std::vector<std::string> told;
  engine::Log::instance().clear();
  const int status =
      nail::launchTellingPlayer(windowed, out, err, [&](const std::string& m) { told.push_back(m); });
  for (const SavedEnv& e : saved)
    if (e.value) ::setenv(e.name.c_str(), e.value->c_str(), 1);

  EXPECT_EQ(status, 1);
  const std::string line =
      "nailsalon: cannot start: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
      "set); "
      "--headless runs without one\n";
  EXPECT_EQ(err.str(), line);
  EXPECT_EQ(told, std::vector<std::string>{line});
  EXPECT_TRUE(engine::Log::instance().lines().empty()) << engine::Log::instance().lines().front().message;

  // A headless run is never a menu's: a failure there is only written.
  nail::Options headless = windowed;
  headless.headless = true;
  headless.assetsDir = "/nonexistent/assets";
  told.clear();
  EXPECT_EQ(nail::launchTellingPlayer(headless, out, err, [&](const std::string& m) { told.push_back(m); }),
            2);
  EXPECT_TRUE(told.empty());
}
