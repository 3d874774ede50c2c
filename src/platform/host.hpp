// The host: one object that owns a runtime and every device facility for a run, headless or in a window.
//
// clang-format off
//   engine::HostDesc desc;                       // defaults: headless, 1/60 s frames, seed 1
//   desc.runtime.contentDir = "build/assets";
//   engine::Host host(registry, desc);           // throws std::invalid_argument for a bad desc
//   host.runtime().loadSceneNow("StartScene");
//   host.screenshotAfterFrame(60, "shot.png");
//   host.runFrames(120);
// clang-format on
//
// Headless: an off-screen frame of the screen's size (1920 x 1080 unless frameWidth and frameHeight say
// otherwise), drawn only in frames that are read (screenshots, captures; HostDesc::drawEveryFrame draws them
// all), the audio loopback device (mixed in step with the frames), a fixed frame time and scripted input
// (setInputSource). Windowed: a resizable window whose drawable area is the screen, the default audio device
// (silent when there is none), real frame time, mouse and touch, frames paced to at most 60 a second. Either
// way the device's frame follows the runtime's screen at the start of each frame (a resolution request, a
// resized window); a window shows a frame of another shape scaled to fit, with bars.
//
// The window's state is the host's: F11 and Alt+Enter (a Fullscreen event, from the window or a script)
// switch full screen on and off, remembered in the preference "Fullscreen" and opened that way next time
// (HostDesc::fullscreen forces it on); a headless host keeps the setting without a window. While the window
// has lost focus (FocusLost) the game's clock and sound are paused, until FocusGained. Both are traced.
//
// The host hands its parts to its runtime (RuntimeServices); components reach them through their object's
// runtime. Hosts do not know of each other: several may run side by side in one process.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/app.hpp"
#include "platform/audio.hpp"
#include "platform/gallery.hpp"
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
  // No renderer and no drawing surface (headless runs that only look at the scene and the trace).
  bool noRenderer = false;
  // Headless runs draw a frame only when something reads it (a screenshot, a capture); true draws every
  // frame as a window does. The trace is the same either way.
  bool drawEveryFrame = false;
  // Window size in window pixels (windowed runs). The screen is the window's drawable area.
  int windowWidth = 1280;
  int windowHeight = 720;
  // Size of the off-screen surface of a headless run, in pixels: its screen (`--window` given headless).
  int frameWidth = 1920;
  int frameHeight = 1080;
  // The window's class and app id, matching the desktop entry ("" SDL's default), and its icon: a PNG under
  // the content folder ("art/Icon/AppIcon.png"; "" none; one that cannot be read is logged and skipped).
  std::string appId{};
  std::string windowIcon;
  // Full screen from the start, whatever the preferences say (`--fullscreen`).
  bool fullscreen = false;
  // Audio: loopback when headless, the default device otherwise (override with Off for silent tests).
  std::optional<AudioDesc> audio;
  // A loopback audio system to use instead of opening one (not owned; it must outlive the host). Tests share
  // one so each sound file is decoded once per test binary. Its mix advances with this host's frames.
  AudioSystem* sharedAudio = nullptr;
  // Preference folder; "" means the user's data folder ($XDG_DATA_HOME/nailsalon or
  // ~/.local/share/nailsalon);
  // "-" keeps them in memory.
  std::string prefsDir;
  AppDesc app;
  // The gallery saver and share sheet (headless: an empty opener, so nothing is opened).
  GalleryDesc gallery;
};

class Host {
 public:
  // Checks `desc` (validateHostDesc: std::invalid_argument), then opens every facility and hands them to the
  // runtime; throws std::runtime_error (or ContentError) when one cannot be opened, such as a window without
  // a display. `registry` must outlive the host.
  Host(const ComponentRegistry& registry, HostDesc desc);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  Runtime& runtime();
  // The drawing parts; both throw AccessError for a host made with noRenderer.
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

  // Full screen (or, headless, the setting a window would take), and switching it: the window follows,
  // the preference "Fullscreen" keeps it and the trace records it.
  bool fullscreen() const;
  void setFullscreen(bool on);
  // False while the player is away from the window: the clock and the sound are paused.
  bool focused() const;
  void setFocused(bool focused);

  // Runs `frames` frames, or until quit.
  void runFrames(std::int64_t frames);
  // Runs one frame unless the game has quit; true while it goes on. For loops driven from outside, such as
  // the browser's animation frames (a windowed host then measures each frame's real time).
  bool runFrame();
  // Runs until the window closes or the game quits (at most `maxFrames` frames when that is not negative),
  // pacing frames to at most 60 a second.
  void runUntilQuit(std::int64_t maxFrames = -1);

 private:
  HostDesc desc_;
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// Throws std::invalid_argument naming the first bad setting of `desc` (a frame size or window size of 0 or
// less, a negative or not-finite frame time, a shared audio system that is not a loopback, a window without a
// renderer).
void validateHostDesc(const HostDesc& desc);

// The preference that keeps the full-screen setting (1 full screen, 0 a window).
inline constexpr const char* kFullscreenPreference = "Fullscreen";

// The preference folder a HostDesc's prefsDir names ("" for in memory).
std::string preferenceFolder(const std::string& prefsDir);

}  // namespace engine
