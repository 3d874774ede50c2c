// A headless runtime for tests: the engine's and the game's component types, a fixed 1/60 s frame, a seed,
// and content from the build's assets folder (or a test's own folder of scene files).
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "game_registry.hpp"
#include "platform/engine_types.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace testing_support {

// The build's content folder.
inline std::string assetsDir() {
  return NAILSALON_TEST_ASSETS;
}

// A fresh temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("nailsalon-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to `relative` under the folder, creating folders on the way.
  std::filesystem::path write(const std::string& relative, const std::string& text) const {
    auto p = path_ / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
    return p;
  }

 private:
  std::filesystem::path path_;
};

// The registry with every engine and game type, built once.
inline const engine::ComponentRegistry& fullRegistry() {
  static const engine::ComponentRegistry& registry = []() -> const engine::ComponentRegistry& {
    static engine::ComponentRegistry r;
    engine::registerEngineTypes(r);
    nail::registerGameTypes(r);
    return r;
  }();
  return registry;
}

// A headless runtime keeping its trace in memory and the log quiet.
struct Headless {
  explicit Headless(std::string contentDir = assetsDir(),
                    const engine::ComponentRegistry& registry = fullRegistry(), std::uint64_t seed = 1)
      : runtime(registry, engine::RuntimeOptions{.contentDir = std::move(contentDir), .seed = seed}) {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
    runtime.trace().setKeepLines(true);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      runtime.step();
  }
  engine::Runtime runtime;
};

}  // namespace testing_support
