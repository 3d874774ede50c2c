// The shipped menus run headless on the real engine: the build's assets on the tests' host (the audio
// loopback, preferences in memory), scripted input given as text, and the trace kept and read back as JSON.
//
//   menu_test::MenuRun run("MainMenuScene", "30 back\n40 back\n");
//   run.frames(45);
//   EXPECT_EQ(run.at(30), (menu_test::Events{{"sound", "button"}, {"timescale", "0"}, ...}));
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/transition_script.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/script_input.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace menu_test {

// One trace event in short: its name and the value that matters for it (the clip of a sound, the value of a
// timescale, "object=value" of an active change, the name of a scene, "object:state" of an anim,
// "object:skin:animation loop" of a skeleton).
struct Short {
  std::string event;
  std::string what;
  bool operator==(const Short&) const = default;
};
using Events = std::vector<Short>;

inline std::ostream& operator<<(std::ostream& out, const Short& e) {
  return out << "{" << e.event << " " << e.what << "}";
}

inline std::string numberText(const nlohmann::json& v) {
  const double d = v.get<double>();
  return d == static_cast<int>(d) ? std::to_string(static_cast<int>(d)) : std::to_string(d);
}

inline Short shorten(const nlohmann::json& e) {
  const std::string name = e.at("event");
  auto text = [&e](const char* key) { return e.contains(key) ? e.at(key).get<std::string>() : ""; };
  if (name == "sound") return {name, text("clip")};
  if (name == "sound-stop") return {name, text("kind")};
  if (name == "timescale") return {name, numberText(e.at("value"))};
  if (name == "active") return {name, text("object") + "=" + (e.at("value").get<bool>() ? "true" : "false")};
  if (name == "scene") return {name, text("name")};
  if (name == "anim") return {name, text("object") + ":" + text("state")};
  if (name == "paint") return {name, text("object") + ":" + text("tool")};
  if (name == "state") return {name, text("object") + ":" + text("name")};
  if (name == "transition") return {name, text("phase")};
  if (name == "stage") return {name, numberText(e.at("value"))};
  if (name == "pref") return {name, text("key") + "=" + numberText(e.at("value"))};
  if (name == "picture")
    return {name, text("object") + "=" + text("path") + (e.at("found").get<bool>() ? "" : " (none)")};
  if (name == "skeleton")
    return {name, text("object") + ":" + text("skin") + ":" + text("animation") +
                      (e.at("loop").get<bool>() ? " loop" : "")};
  if (name == "error") return {name, text("handler") + ": " + text("message")};
  return {name, ""};
}

class MenuRun {
 public:
  // Opens `scene` from the build's assets with `script` as the input; `stage` is GameManager.GameStage before
  // the first frame.
  explicit MenuRun(const std::string& scene, const std::string& script = "", std::optional<int> stage = {})
      : run_(std::make_unique<testing_support::Headless>()),
        input_(engine::ScriptInput::parse(script, "menu.input")) {
    run_->host->setInputSource(&input_);
    runtime().loadSceneNow(scene);
    if (stage) nail::Singleton<nail::GameManager>::Instance(runtime()).GameStage = *stage;
  }

  engine::Runtime& runtime() const { return run_->runtime; }
  engine::Host& host() { return *run_->host; }
  nail::GameManager& gameManager() const { return nail::Singleton<nail::GameManager>::Instance(runtime()); }
  nail::TransitionScript& transition() const {
    return nail::Singleton<nail::TransitionScript>::Instance(runtime());
  }
  // Runs `n` frames (fewer when the game quits).
  void frames(int n) { run_->host->runFrames(n); }
  // Runs until frame `frame` has been run.
  void through(std::int64_t frame) { frames(static_cast<int>(frame - runtime().frame())); }

  // Every trace event so far, parsed.
  std::vector<nlohmann::json> trace() const {
    return testing_support::TraceQuery(runtime().trace()).events();
  }

  // The events of frame `frame`, in short.
  Events at(std::int64_t frame) const {
    Events out;
    for (const nlohmann::json& e : trace())
      if (e.at("frame") == frame) out.push_back(shorten(e));
    return out;
  }
  // The events named `event`, in short, with their frames.
  std::vector<std::pair<std::int64_t, Short>> named(const std::string& event) const {
    std::vector<std::pair<std::int64_t, Short>> out;
    for (const nlohmann::json& e : trace())
      if (e.at("event") == event) out.emplace_back(e.at("frame").get<std::int64_t>(), shorten(e));
    return out;
  }
  // Errors in the trace and the log.
  int errors() const {
    return static_cast<int>(named("error").size()) + engine::Log::instance().count(engine::LogLevel::Error);
  }

  template <class T>
  T& controller(const std::string& object) {
    engine::SceneObject* o = runtime().find(object);
    if (!o) throw std::runtime_error("no active object '" + object + "'");
    return o->requireComponent<T>();
  }

 private:
  std::unique_ptr<testing_support::Headless> run_;
  engine::ScriptInput input_;
};

}  // namespace menu_test
