// The shipped salon on the tests' headless host: the build's own content (the salon scene with its services
// and photo panel, its animations, art, sounds and texts), the scene loaded, and scripted input played with
// frames counted from the run's start.
//
//   testing_support::ShippedSalon salon("45 tap-object FoamObject\n");
//   salon.runTo(100);
//   EXPECT_EQ(salon.mg().gameState(), nail::GAME_STATE::ANIMATIONING);
//   EXPECT_EQ(salon.trace().count({{"event", "sound"}, {"clip", "foam"}}), 1);
//   testing_support::ShippedSalon wide("", {.host = {.draw = true, .frameWidth = 2400}});
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/transition_script.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace testing_support {

struct ShippedSalonOptions {
  std::string scene = "MainGameScene";
  HeadlessOptions host{};
};

class ShippedSalon {
 public:
  explicit ShippedSalon(const std::string& input = "", const ShippedSalonOptions& options = {})
      : ShippedSalon(engine::ScriptInput::parse(input, "test input"), options) {}
  explicit ShippedSalon(engine::ScriptInput input, const ShippedSalonOptions& options = {})
      : headless_(assetsDir(), fullRegistry(), 1, options.host) {
    play(std::move(input));
    runtime().loadSceneNow(options.scene);
  }

  engine::Runtime& runtime() { return headless_.runtime; }
  engine::Host& host() { return *headless_.host; }
  void frames(int n) { headless_.frames(n); }
  // Runs frames until frame `frame` has run.
  void runTo(std::int64_t frame) {
    while (runtime().frame() < frame)
      runtime().step();
  }
  // Plays `input` from here on, in place of what was played so far.
  void play(engine::ScriptInput input) {
    input_ = std::make_unique<engine::ScriptInput>(std::move(input));
    runtime().setInputSource(input_.get());
  }
  void play(const std::string& input) { play(engine::ScriptInput::parse(input, "test input")); }
  const engine::ScriptInput& input() const { return *input_; }

  nail::MainGameScript& mg() {
    return runtime().find("MainGameManager")->requireComponent<nail::MainGameScript>();
  }
  nail::GameManager& gameManager() { return nail::Singleton<nail::GameManager>::Instance(runtime()); }
  nail::TransitionScript& transition() {
    return nail::Singleton<nail::TransitionScript>::Instance(runtime());
  }

  // The trace so far.
  TraceQuery trace() { return TraceQuery(runtime().trace()); }
  // Handlers the engine's boundary stopped (trace) and errors logged.
  int errors() {
    return static_cast<int>(trace().named("error").size()) +
           engine::Log::instance().count(engine::LogLevel::Error);
  }

 private:
  Headless headless_;
  std::unique_ptr<engine::ScriptInput> input_;
};

}  // namespace testing_support
