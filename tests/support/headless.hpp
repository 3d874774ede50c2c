// The test fixture: the real engine::Host running headless, with the engine's and the game's component types,
// a fixed 1/60 s frame, a seed, and content from the build's assets folder (or a test's own folder of scene
// files). Tests pick the host's switches (HeadlessOptions): drawing or not, the frame size, the preference
// folder; every run shares one loopback audio device so each sound file is decoded once per test binary.
#pragma once

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/game_registry.hpp"
#include "platform/audio.hpp"
#include "platform/engine_types.hpp"
#include "platform/host.hpp"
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

// The registry with every engine and game type: the executable's own.
inline const engine::ComponentRegistry& fullRegistry() {
  return nail::fullRegistry();
}

// The loopback device every test host shares (HostDesc::sharedAudio).
inline engine::AudioSystem& sharedLoopback() {
  static engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback, .captureSeconds = 120});
  return audio;
}

// The switches tests set on the host.
struct HeadlessOptions {
  bool draw = false;  // a renderer on an off-screen surface of frameWidth x frameHeight
  // Draw every frame (tests that look at what each frame drew), not only the frames read back.
  bool drawEveryFrame = false;
  int frameWidth = 1920;
  int frameHeight = 1080;
  std::string prefsDir = "-";  // in memory
  std::string cacheDir{};      // "" : a temporary folder of the host's
  std::string picturesDir{};   // "" : a temporary folder of the host's; set: saves and shares only trace
};

// The host desc of a test run: headless, quiet about links, English, the shared loopback device.
inline engine::HostDesc testHostDesc(std::string contentDir, std::uint64_t seed, const HeadlessOptions& o) {
  engine::HostDesc desc;
  desc.runtime.contentDir = std::move(contentDir);
  desc.runtime.seed = seed;
  desc.noRenderer = !o.draw;
  desc.drawEveryFrame = o.drawEveryFrame;
  desc.frameWidth = o.frameWidth;
  desc.frameHeight = o.frameHeight;
  desc.sharedAudio = &sharedLoopback();
  desc.prefsDir = o.prefsDir;
  if (!o.cacheDir.empty()) desc.app.cacheDir = o.cacheDir;
  if (!o.picturesDir.empty()) {
    desc.gallery.picturesDir = o.picturesDir;
    desc.gallery.opener.clear();
  }
  desc.app.linkOpener = "";
  desc.app.language = "en";
  return desc;
}

// A headless host keeping its trace in memory and the log quiet.
struct Headless {
  explicit Headless(std::string contentDir = assetsDir(),
                    const engine::ComponentRegistry& registry = fullRegistry(), std::uint64_t seed = 1,
                    const HeadlessOptions& options = {})
      : host(std::make_unique<engine::Host>(registry, testHostDesc(std::move(contentDir), seed, options))),
        runtime(host->runtime()) {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
    runtime.trace().setKeepLines(true);
  }
  // Runs `n` frames, also after a quit request (tests look at what a quit does to the frames after it).
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      runtime.step();
  }
  std::unique_ptr<engine::Host> host;
  engine::Runtime& runtime;
};

}  // namespace testing_support
