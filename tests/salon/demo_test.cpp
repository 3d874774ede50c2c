// The shipped salon played by scripted input, headless with the real services, scene, animations and input
// files: the demo's touches run every care step in order and open finger 3 and its polish tray; the skip
// button jumps through the steps to the finger choice, and Next from there leads through the dryer to the
// result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "core/transition_script.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"
#include "support/headless.hpp"
#include "support/shipped_salon.hpp"

namespace {

namespace fs = std::filesystem;

struct Play {
  std::string object;
  std::string state;
};

// The shipped salon, run by `input` to its last frame and two more seconds.
class DemoSalon : public testing_support::ShippedSalon {
 public:
  explicit DemoSalon(engine::ScriptInput input) : ShippedSalon(std::move(input)) {
    frames(static_cast<int>(this->input().lastFrame()) + 120);
  }

  // The "anim" events of the trace, in order.
  std::vector<Play> plays() {
    std::vector<Play> out;
    for (const nlohmann::json& e : trace().named("anim"))
      out.push_back({e.at("object").get<std::string>(), e.at("state").get<std::string>()});
    return out;
  }

  // The first of `expected` that the plays do not show in this order, or "" when all are there.
  std::string missing(const std::vector<Play>& expected) {
    std::size_t next = 0;
    for (const Play& p : plays())
      if (next < expected.size() && p.object == expected[next].object && p.state == expected[next].state)
        ++next;
    return next == expected.size() ? "" : expected[next].object + " " + expected[next].state;
  }

  // The states the controller entered, in order.
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const nlohmann::json& e : trace().named("state"))
      out.push_back(e.at("name").get<std::string>());
    return out;
  }
};

}  // namespace

TEST(SalonDemo, TheCareStepsRunFromTheFoamToTheFingerChoice) {
  DemoSalon salon(engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_care_steps.input"));
  // Object 1 is FoamStep; each touch plays the next action, and each step's last one brings the next tool in.
  EXPECT_EQ(salon.missing({
                {"FoamStep", "ani1"},    {"FoamStep", "ani2"},       {"TowelStep", "enter"},
                {"TowelStep", "ani1"},   {"FoamStep", "wipe"},       {"TowelStep", "ani2"},
                {"FileStep", "enter"},   {"FileStep", "ani1"},       {"FileStep", "ani2"},
                {"PusherStep", "enter"}, {"PusherStep", "ani1"},     {"PusherStep", "ani2"},
                {"CreamStep", "enter"},  {"CreamStep", "ani1"},      {"CreamStep", "ani2"},
                {"Hand", "shine"},       {"FingerChoice", "appear"}, {"FingerChoice", "idle"},
                {"Hand", "finger3Open"},
            }),
            "");
  // The idle hints of both kinds showed on the way, and nothing failed.
  EXPECT_EQ(salon.missing({{"FoamStep", "FoamShake"},
                           {"TowelStep", "TowelShake"},
                           {"FileStep", "FileShake"},
                           {"PusherStep", "PusherShake"},
                           {"CreamStep", "CreamShake"}}),
            "");
  const int pointingFingers = salon.trace().count(
      {{"event", "skeleton"}, {"object", "GuideFinger"}, {"animation", "effect"}, {"loop", false}});
  EXPECT_EQ(pointingFingers, 5 + 5);  // one per kind-1 guide, five for the finger choice
  EXPECT_EQ(salon.errors(), 0);
  EXPECT_EQ(salon.mg().currentFinger(), 3);
  // Every touch on a target leaves STAY, and every guide that follows returns to it.
  std::vector<std::string> expected;
  for (int guide = 0; guide < 11; ++guide) {
    expected.push_back("STAY");
    expected.push_back("ANIMATIONING");
  }
  // Finger 3's opening ends by opening the polish tray.
  expected.push_back("PAINTING");
  EXPECT_EQ(salon.states(), expected);
}

// The trace of the demo as the game writes it, compared line by line with the committed one, so any change of
// behaviour shows as a diff. After a deliberate change, scripts/update-golden.sh writes the new one.
TEST(SalonDemo, TheDemoTraceIsTheCommittedOne) {
  const std::string input = testing_support::assetsDir() + "/demo/salon_care_steps.input";
  const int frames = static_cast<int>(engine::ScriptInput::load(input).lastFrame()) + 120;
  testing_support::TempDir dir;
  const testing_support::ProgramResult result = testing_support::runProgram(
      NAILSALON_EXE,
      {"--headless", "--prefs", "-", "--scene", "MainGameScene", "--input", input, "--frames",
       std::to_string(frames), "--trace", (dir.path() / "trace.jsonl").string()},
      dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;

  auto lines = [](const std::filesystem::path& path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
      out.push_back(line);
    return out;
  };
  const std::vector<std::string> got = lines(dir.path() / "trace.jsonl");
  const std::vector<std::string> golden =
      lines(std::filesystem::path(NAILSALON_SOURCE_DIR) / "tests/salon/golden/salon_care_steps.trace.jsonl");
  ASSERT_FALSE(golden.empty()) << "no golden trace: run scripts/update-golden.sh";
  for (std::size_t i = 0; i < std::max(got.size(), golden.size()); ++i) {
    const std::string g = i < got.size() ? got[i] : "(end of trace)";
    const std::string want = i < golden.size() ? golden[i] : "(end of trace)";
    ASSERT_EQ(g, want)
        << "line " << i + 1
        << " differs; if the change is meant, run scripts/update-golden.sh and review the diff";
  }
}

TEST(SalonDemo, SkippingEveryStepReachesTheFingerChoiceAndNextTheResult) {
  // Each skip lands once the next tool has come in; skips at steps 2 and 3 both finish through the towel's
  // end.
  DemoSalon salon(engine::ScriptInput::parse(
      "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n",
      "skips"));
  EXPECT_EQ(salon.missing({{"FoamStep", "end"},
                           {"TowelStep", "enter"},
                           {"TowelStep", "end"},
                           {"PusherStep", "enter"},
                           {"PusherStep", "end"},
                           {"CreamStep", "enter"},
                           {"CreamStep", "end"},
                           {"FingerChoice", "appear"}}),
            "");
  EXPECT_EQ(salon.mg().guide().curStep(), 6);
  EXPECT_EQ(salon.mg().gameState(), nail::GAME_STATE::STAY);
  // A skip plays the step's end without a touch, so the salon never left the first guide's STAY.
  EXPECT_EQ(salon.states(), std::vector<std::string>{"STAY"});

  // Next: the finger marks close, the dryer comes down and goes, the result covers the screen, lays itself
  // out behind the tiles and is revealed.
  salon.mg().btnNext(0);
  salon.frames(700);
  EXPECT_EQ(
      salon.missing({{"FingerChoice", "close"}, {"Dryer", "dry"}, {"Hand", "shine"}, {"Hand", "resultPos"}}),
      "");
  EXPECT_EQ(salon.mg().gameState(), nail::GAME_STATE::RESULT);
  EXPECT_EQ(salon.states(), (std::vector<std::string>{"STAY", "RESULT"}));
  EXPECT_EQ(salon.transition().getTransition(), false);
  EXPECT_EQ(salon.transition().getTransitionMode(), 0);
  ASSERT_NE(salon.runtime().find("PopupResult"), nullptr);
  ASSERT_NE(salon.runtime().find("EffectObject"), nullptr);
  EXPECT_EQ(salon.trace().count({{"event", "sound"}, {"clip", "dryer"}}), 1);
  EXPECT_EQ(salon.errors(), 0);
}
