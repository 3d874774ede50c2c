// The shipped menus run headless on the real engine: the build's assets, a Host with the audio loopback and
// preferences in memory, scripted input given as text, and the trace kept and read back as JSON.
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
#include "game_registry.hpp"
#include "platform/engine_types.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/script_input.hpp"

namespace menu_test {

// One trace event in short: its name and the value that matters for it (the clip of a sound, the value of a
// timescale, "object=value" of an active change, the name of a scene, "object:state" of an anim).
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
  if (name == "picture")
    return {name, text("object") + "=" + text("path") + (e.at("found").get<bool>() ? "" : " (none)")};
  if (name == "error") return {name, text("handler") + ": " + text("message")};
  return {name, ""};
}

inline const engine::ComponentRegistry& registry() {
  static const engine::ComponentRegistry& r = []() -> const engine::ComponentRegistry& {
    static engine::ComponentRegistry types;
    engine::registerEngineTypes(types);
    nail::registerGameTypes(types);
    return types;
  }();
  return r;
}

class MenuRun {
 public:
  // Opens `scene` from the build's assets with `script` as the input; `stage` is GameManager.GameStage before
  // the first frame.
  explicit MenuRun(const std::string& scene, const std::string& script = "", std::optional<int> stage = {}) {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
    engine::HostDesc desc;
    desc.runtime.contentDir = NAILSALON_TEST_ASSETS;
    desc.prefsDir = "-";
    host_ = std::make_unique<engine::Host>(registry(), desc);
    runtime().trace().setKeepLines(true);
    input_ = engine::ScriptInput::parse(script, "menu.input");
    host_->setInputSource(&*input_);
    runtime().loadSceneNow(scene);
    if (stage) nail::Singleton<nail::GameManager>::Instance().GameStage = *stage;
  }

  engine::Runtime& runtime() { return host_->runtime(); }
  engine::Host& host() { return *host_; }
  // Runs `n` frames (fewer when the game quits).
  void frames(int n) { host_->runFrames(n); }
  // Runs until frame `frame` has been run.
  void through(std::int64_t frame) { frames(static_cast<int>(frame - runtime().frame())); }

  // Every trace event so far, parsed.
  std::vector<nlohmann::json> trace() const {
    std::vector<nlohmann::json> out;
    for (const std::string& line : host_->runtime().trace().lines())
      out.push_back(nlohmann::json::parse(line));
    return out;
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
  std::unique_ptr<engine::Host> host_;
  std::optional<engine::ScriptInput> input_;
};

}  // namespace menu_test
