// A headless run of scenes that include the shared services: the real _services scene file, sound table,
// clips, art and locale list from the build, the audio loopback device mixed in step with the frames,
// preferences in memory (or in a folder), localization and the resource store. Tests add their own scenes and
// component types.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game_registry.hpp"
#include "core/game_manager.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/audio.hpp"
#include "platform/engine_types.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "support/headless.hpp"

namespace service_scene {

// A registry with the engine's and the game's types plus those `extra` adds; keep it for the whole test
// binary (runtimes refer to it).
inline std::unique_ptr<engine::ComponentRegistry> makeRegistry(
    const std::function<void(engine::ComponentRegistry&)>& extra = nullptr) {
  auto registry = std::make_unique<engine::ComponentRegistry>();
  nail::registerAllTypes(*registry);
  if (extra) extra(*registry);
  return registry;
}

// The content folder of a test: the build's sounds, art and locale list, the real _services scene and the
// test's own scenes.
class Content {
 public:
  Content() {
    namespace fs = std::filesystem;
    const fs::path assets = testing_support::assetsDir();
    for (const char* folder : {"sounds", "art", "locale", "skeletons"})
      fs::create_directory_symlink(assets / folder, dir_.path() / folder);
    fs::create_directories(dir_.path() / "scenes");
    fs::copy_file(assets / "scenes" / "_services.json", dir_.path() / "scenes" / "_services.json");
    fs::copy_file(assets / "stages.json", dir_.path() / "stages.json");
  }
  // Writes scene `name`.
  void scene(const std::string& name, const std::string& json) const {
    dir_.write("scenes/" + name + ".json", json);
  }
  // A scene that includes the services and holds `objects` (a JSON list body).
  void serviceScene(const std::string& name, const std::string& objects = "") const {
    scene(name, R"({"include": ["_services"], "objects": [)" + objects + "]}");
  }
  // Writes any content file at `relative`.
  void write(const std::string& relative, const std::string& text) const { dir_.write(relative, text); }
  std::string path() const { return dir_.path().string(); }

 private:
  testing_support::TempDir dir_;
};

// One run on the test host: the audio (the shared loopback device, mixed in step with the frames), the
// preferences (in memory, or in a folder), the localization and the resource store the game reaches through
// runtime().audio(), .preferences(), .localization(), .resources().
class ServiceRun {
 public:
  ServiceRun(const Content& content, const engine::ComponentRegistry& registry,
             const std::string& prefsFolder = "", std::uint64_t seed = 1)
      : headless_(content.path(), registry, seed,
                  testing_support::HeadlessOptions{.prefsDir = prefsFolder.empty() ? "-" : prefsFolder}) {}

  engine::Runtime& runtime() { return headless_.runtime; }
  engine::AudioSystem& audio() { return headless_.host->audio(); }
  engine::Preferences& prefs() { return headless_.host->preferences(); }
  void frames(int n) { headless_.frames(n); }
  void load(const std::string& scene) { runtime().loadSceneNow(scene); }

  nail::GameManager& gameManager() { return nail::Singleton<nail::GameManager>::Instance(runtime()); }
  nail::SoundManager& sound() { return nail::Singleton<nail::SoundManager>::Instance(runtime()); }
  nail::TransitionScript& transition() {
    return nail::Singleton<nail::TransitionScript>::Instance(runtime());
  }

  // Top-level objects named `name` that are not being destroyed.
  int rootsNamed(const std::string& name) {
    int n = 0;
    for (const auto& r : runtime().roots())
      if (r->name() == name && !r->isDestroyPending()) ++n;
    return n;
  }

 private:
  testing_support::Headless headless_;
};

}  // namespace service_scene
