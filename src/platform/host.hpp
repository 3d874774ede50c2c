// The host: one object that owns a runtime and every device facility for a run, headless or in a window.
//
//   engine::HostDesc desc;                       // defaults: headless, 1/60 s frames, seed 1
//   desc.runtime.contentDir = "build/assets";
//   engine::Host host(registry, desc);
//   host.runtime().loadSceneNow("StartScene");
//   host.screenshotAfterFrame(60, "shot.png");
//   host.runFrames(120);
//
// Headless: an off-screen frame of the screen's size (1920 x 1080 unless frameWidth and frameHeight say otherwise), the
// audio loopback device (mixed in step with the frames), a fixed frame time and scripted input
// (setInputSource). Windowed: a resizable window whose drawable area is the screen, the default audio device
// (silent when there is none), real frame time, mouse and touch, frames paced to at most 60 a second. Either
// way the device's frame follows the runtime's screen at the start of each frame (a resolution request, a
// resized window); a window shows a frame of another shape scaled to fit, with bars.
//
// While a host lives, its parts are the current ones: engine::runtime(), resources(), audio(), preferences(),
// app(), localization().
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/runtime.hpp"

namespace engine {

class RenderDevice;
class Renderer;
class Resources;
class Preferences;
class Localization;

struct HostDesc {
  RuntimeOptions runtime;
  bool headless = true;
  // Window size in window pixels (windowed runs). The screen is the window's drawable area.
  int windowWidth = 1280;
  int windowHeight = 720;
  // Size of the off-screen surface of a headless run, in pixels: its screen (`--window` given headless).
  int frameWidth = 1920;
  int frameHeight = 1080;
  bool fullscreen = false;
  // Audio: loopback when headless, the default device otherwise (override with Off for silent tests).
  std::optional<AudioDesc> audio;
  // Preference folder; "" means the user's data folder ($XDG_DATA_HOME/nailsalon or
  // ~/.local/share/nailsalon);
  // "-" keeps them in memory.
  std::string prefsDir;
  AppDesc app;
};

class Host {
 public:
  // Opens every facility; throws std::runtime_error (or ContentError) when one cannot be opened, such as a
  // window without a display. `registry` must outlive the host.
  Host(const ComponentRegistry& registry, HostDesc desc);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Runtime& runtime();
  RenderDevice& device();
  Renderer& renderer();
  Resources& resources();
  AudioSystem& audio();
  Preferences& preferences();
  AppServices& app();
  Localization& localization();
  const HostDesc& desc() const { return desc_; }

  // Where frame input comes from besides the window (a script; not owned; nullptr for none). Windowed runs
  // read the window's events first, then this source's.
  void setInputSource(InputSource* source);
  // Writes the frame drawn in frame `frame` to `path` as PNG, after that frame's render.
  void screenshotAfterFrame(std::int64_t frame, std::string path);
  // Screenshots asked for that could not be written, and those whose frame has not come yet.
  int screenshotsFailed() const;
  int screenshotsPending() const;

  // Runs `frames` frames, or until quit.
  void runFrames(std::int64_t frames);
  // Runs until the window closes or the game quits (at most `maxFrames` frames when that is not negative),
  // pacing frames to at most 60 a second.
  void runUntilQuit(std::int64_t maxFrames = -1);

 private:
  HostDesc desc_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The preference folder a HostDesc's prefsDir names ("" for in memory).
std::string preferenceFolder(const std::string& prefsDir);

}  // namespace engine
