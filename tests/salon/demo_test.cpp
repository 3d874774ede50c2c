// The shipped salon played by scripted input, headless with the real services, scene, animations and input
// files: the demo's touches run every care step in order and open finger 3; the skip button jumps through the
// steps to the finger choice, and Next from there leads through the dryer to the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/service_scene.hpp"
#include "flow/transition_script.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"

namespace {

namespace fs = std::filesystem;

struct Play {
  std::string object;
  std::string state;
};

// The shipped salon with its services, run by `input` to its last frame and two more seconds.
class ShippedSalon {
 public:
  explicit ShippedSalon(engine::ScriptInput input) : input_(std::move(input)) {
    const fs::path assets = testing_support::assetsDir();
    fs::create_directory_symlink(assets / "animations", fs::path(content_.path()) / "animations");
    fs::copy_file(assets / "scenes" / "MainGameScene.json",
                  fs::path(content_.path()) / "scenes" / "MainGameScene.json");
    static auto registry = service_scene::makeRegistry();
    run_ = std::make_unique<service_scene::ServiceRun>(content_, *registry);
    run_->runtime().setInputSource(&input_);
    run_->load("MainGameScene");
    run_->frames(static_cast<int>(input_.lastFrame()) + 120);
  }

  const std::vector<std::string>& trace() { return run_->runtime().trace().lines(); }
  void frames(int n) { run_->frames(n); }
  engine::Runtime& runtime() { return run_->runtime(); }
  nail::MainGameScript& mg() {
    return run_->runtime().find("MainGameManager")->requireComponent<nail::MainGameScript>();
  }

  // The "anim" events of the trace, in order.
  std::vector<Play> plays() {
    std::vector<Play> out;
    for (const std::string& line : trace()) {
      if (line.find("\"event\":\"anim\"") == std::string::npos) continue;
      auto value = [&line](const std::string& key) {
        const std::size_t start = line.find("\"" + key + "\":\"") + key.size() + 4;
        return line.substr(start, line.find('"', start) - start);
      };
      out.push_back({value("object"), value("state")});
    }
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

  int errors() {
    int n = 0;
    for (const std::string& line : trace())
      n += line.find("\"event\":\"error\"") != std::string::npos;
    return n + engine::Log::instance().count(engine::LogLevel::Error);
  }

 private:
  service_scene::Content content_;
  engine::ScriptInput input_;
  std::unique_ptr<service_scene::ServiceRun> run_;
};

}  // namespace

TEST(SalonDemo, TheCareStepsRunFromTheFoamToTheFingerChoice) {
  ShippedSalon salon(
      engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_care_steps.input"));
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
  int pointingFingers = 0;
  for (const Play& p : salon.plays())
    pointingFingers += p.object == "GuideFinger" && p.state == "effect";
  EXPECT_GE(pointingFingers, 5 + 5);  // one per kind-1 guide, five for the finger choice
  EXPECT_EQ(salon.errors(), 0);
  EXPECT_EQ(salon.mg().currentFingeridx, 3);
}

TEST(SalonDemo, SkippingEveryStepReachesTheFingerChoiceAndNextTheResult) {
  // Each skip lands once the next tool has come in; skips at steps 2 and 3 both finish through the towel's
  // end.
  ShippedSalon salon(engine::ScriptInput::parse(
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
  EXPECT_EQ(salon.mg().curStep, 6);
  EXPECT_EQ(salon.mg().gameState, nail::GAME_STATE::STAY);

  // Next: the finger marks close, the dryer comes down and goes, and the result covers the screen.
  salon.mg().btnNext(0);
  salon.frames(420);
  EXPECT_EQ(salon.missing({{"FingerChoice", "close"}, {"Dryer", "dry"}, {"Hand", "shine"}}), "");
  EXPECT_EQ(salon.mg().gameState, nail::GAME_STATE::RESULT);
  EXPECT_TRUE(nail::Singleton<nail::TransitionScript>::Instance(salon.runtime()).getTransition() ||
              nail::Singleton<nail::TransitionScript>::Instance(salon.runtime()).getTransitionMode() == 1);
  int dryer = 0;
  for (const std::string& line : salon.trace())
    dryer += line.find("\"clip\":\"dryer\"") != std::string::npos;
  EXPECT_EQ(dryer, 1);
  EXPECT_EQ(salon.errors(), 0);
}
