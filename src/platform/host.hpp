// The host: one object that owns a runtime and every device facility for a run, headless or in a window.
//
//   engine::HostDesc desc;                       // defaults: headless, 1/60 s frames, seed 1
//   desc.runtime.contentDir = "build/assets";
//   engine::Host host(registry, desc);
//   host.runtime().loadSceneNow("StartScene");
//   host.runFrames(120);
//
// Headless: an off-screen 1920 x 1080 software surface, the audio loopback device (mixed in step with the game
// clock), a fixed frame time and scripted input. Windowed: an SDL window, the default audio device (silent when
// there is none), real frame time, mouse and touch.
#pragma once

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
class Window;

struct HostDesc {
  RuntimeOptions runtime;
  bool headless = true;
  // Window size in pixels (windowed runs); the game always draws a 1920 x 1080 logical frame.
  int windowWidth = 1280;
  int windowHeight = 720;
  bool fullscreen = false;
  // Audio: loopback when headless, the default device otherwise (override with Off for silent tests).
  std::optional<AudioDesc> audio;
  // Preference folder; "" means the user's data folder (SDL's pref path); "-" keeps them in memory.
  std::string prefsDir;
  AppDesc app;
};

class Host {
 public:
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

  // Runs `frames` frames, or until quit.
  void runFrames(std::int64_t frames);
  // Runs until the window closes or the game quits (windowed), pacing frames to the display.
  void runUntilQuit();

 private:
  HostDesc desc_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace engine
