// Input for a run across scenes: one script per scene, each counting its frames from the first frame in which
// its scene runs, so a session through several scenes does not depend on how long the transitions take.
//
//   menu_test::SceneScripts input;
//   input.add("MainMenuScene", "30 tap-object BtnStart\n");
//   input.add("MainGameScene", engine::ScriptInput::load("content/demo/salon_care_steps.input"));
//   host.setInputSource(&input);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime.hpp"
#include "platform/script_input.hpp"

namespace menu_test {

class SceneScripts : public engine::InputSource {
 public:
  explicit SceneScripts(const engine::Runtime& runtime) : runtime_(runtime) {}

  // The script for the next visit of `scene` (scripts for the same scene play on its later visits in turn).
  void add(const std::string& scene, engine::ScriptInput script) {
    parts_.push_back({scene, std::move(script)});
  }
  void add(const std::string& scene, const std::string& text) {
    add(scene, engine::ScriptInput::parse(text, scene + ".input"));
  }

  // The frame in which the script of part `index` began, or -1 while it has not.
  std::int64_t startOf(std::size_t index) const { return parts_.at(index).start; }

  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    // The runtime names its scene once a load has completed, at the end of the frame before the new scene's
    // first one.
    const std::string& scene = runtime_.sceneName();
    if (scene != current_) {
      current_ = scene;
      active_ = -1;
      for (std::size_t i = 0; i < parts_.size(); ++i)
        if (parts_[i].start < 0 && parts_[i].scene == scene) {
          parts_[i].start = frame;
          active_ = static_cast<int>(i);
          break;
        }
    }
    if (active_ < 0) return;
    Part& part = parts_[static_cast<std::size_t>(active_)];
    part.script.pollAt(runtime, frame - part.start, out);
  }

 private:
  struct Part {
    std::string scene;
    engine::ScriptInput script;
    std::int64_t start = -1;
  };
  const engine::Runtime& runtime_;
  std::vector<Part> parts_;
  std::string current_;
  int active_ = -1;
};

}  // namespace menu_test
