#include "platform/host.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/audio_source.hpp"
#include "platform/backends/user_folders.hpp"
#include "platform/backends/video.hpp"
#include "platform/backends/worker_threads.hpp"
#include "platform/errors.hpp"
#include "platform/image.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/render_device.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"

namespace engine {

namespace {

constexpr double kFramePeriod = 1.0 / 60.0;

// The window's events first (closing it must always work), then a script's. The window's own business
// (full screen, focus) goes to the host and not on to the game.
class MergedInput : public InputSource {
 public:
  Window* window = nullptr;
  InputSource* script = nullptr;
  std::function<void(const RawInputEvent&)> windowEvent;
  void poll(Runtime& runtime, std::vector<RawInputEvent>& out) override {
    const std::size_t first = out.size();
    if (window) window->poll(runtime, out);
    if (script) script->poll(runtime, out);
    auto own = [](const RawInputEvent& e) {
      return e.kind == RawInputEvent::Kind::Fullscreen || e.kind == RawInputEvent::Kind::FocusLost ||
             e.kind == RawInputEvent::Kind::FocusGained;
    };
    for (std::size_t i = first; i < out.size(); ++i)
      if (own(out[i]) && windowEvent) windowEvent(out[i]);
    out.erase(std::remove_if(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), own), out.end());
  }
};

struct Screenshot {
  std::int64_t frame;
  std::string path;
  bool done = false;
  bool failed = false;
};

AudioDesc audioFor(const HostDesc& desc) {
  if (desc.audio) return *desc.audio;
  AudioDesc audio;
  audio.mode = desc.headless ? AudioDesc::Mode::Loopback : AudioDesc::Mode::Device;
  return audio;
}

}  // namespace

void validateHostDesc(const HostDesc& desc) {
  auto bad = [](const std::string& what) { throw std::invalid_argument("host settings: " + what); };
  const float frame = desc.runtime.frameTime;
  if (!std::isfinite(frame) || frame < 0)
    bad("frame time " + std::to_string(frame) + " s is negative or not a number");
  if (!std::isfinite(desc.runtime.maxFrameTime) || desc.runtime.maxFrameTime <= 0)
    bad("longest frame " + std::to_string(desc.runtime.maxFrameTime) + " s must be above 0");
  if (desc.runtime.contentDir.empty()) bad("no content folder");
  if (desc.headless && (desc.frameWidth <= 0 || desc.frameHeight <= 0))
    bad("frame size " + std::to_string(desc.frameWidth) + " x " + std::to_string(desc.frameHeight) +
        " must be above 0 in both directions");
  if (!desc.headless && (desc.windowWidth <= 0 || desc.windowHeight <= 0))
    bad("window size " + std::to_string(desc.windowWidth) + " x " + std::to_string(desc.windowHeight) +
        " must be above 0 in both directions");
  if (!desc.headless && desc.noRenderer) bad("a window needs a renderer");
  if (desc.sharedAudio && desc.audio) bad("both an audio setting and a shared audio system");
  if (desc.sharedAudio && desc.sharedAudio->desc().mode != AudioDesc::Mode::Loopback)
    bad("the shared audio system is not a loopback device");
}

std::string preferenceFolder(const std::string& prefsDir) {
  if (prefsDir == "-") return "";
  if (!prefsDir.empty()) return prefsDir;
  if (std::string folder = userDataFolder(); !folder.empty()) return folder;
  // No user folder to be had (no home, read-only): keep them beside the other temporary files.
  return (std::filesystem::temp_directory_path() / "nailsalon-prefs").string();
}

// Members in the order they are made; ~Host takes them apart in its own order.
struct Host::Parts {
  std::unique_ptr<Runtime> runtime;
  std::unique_ptr<Resources> resources;
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderDevice> device;
  std::unique_ptr<AudioSystem> ownAudio;
  AudioSystem* audio = nullptr;
  std::unique_ptr<Preferences> preferences;
  std::unique_ptr<AppServices> app;
  std::unique_ptr<Localization> localization;
  std::unique_ptr<Renderer> renderer;
  MergedInput input;
  bool fullscreen = false;
  bool focused = true;
  std::vector<Screenshot> screenshots;
  int screenshotSystem = 0;
};

Host::Host(const ComponentRegistry& registry, HostDesc desc)
    : desc_((validateHostDesc(desc), std::move(desc))), parts_(std::make_unique<Parts>()) {
  Parts& p = *parts_;
  p.runtime = std::make_unique<Runtime>(registry, desc_.runtime);
  p.resources = std::make_unique<Resources>(desc_.runtime.contentDir);
  // Before the window, which opens as the player left it.
  p.preferences = std::make_unique<Preferences>(preferenceFolder(desc_.prefsDir), &p.runtime->trace());
  p.fullscreen = desc_.fullscreen || p.preferences->getInt(kFullscreenPreference, 0) == 1;
  // A loopback device opens on a thread of its own while the frame's renderer opens here: neither waits for
  // the other. Joined (and what it threw thrown here) before anything uses it. A real device opens after the
  // window as before: while it is looked for, stderr is silenced, and a run without a window says only that.
  std::unique_ptr<AudioSystem> openedAudio;
  std::exception_ptr audioFailed;
  WorkerGroup audioOpening;
  if (!desc_.sharedAudio && audioFor(desc_).mode == AudioDesc::Mode::Loopback)
    audioOpening = WorkerGroup(1, [&] {
      try {
        openedAudio = std::make_unique<AudioSystem>(audioFor(desc_));
      } catch (...) {
        audioFailed = std::current_exception();
      }
    });
  if (desc_.headless) {
    if (!desc_.noRenderer) p.device = createHeadlessRenderDevice(desc_.frameWidth, desc_.frameHeight);
  } else {
    WindowDesc window;
    window.width = desc_.windowWidth;
    window.height = desc_.windowHeight;
    window.fullscreen = p.fullscreen;
    window.appId = desc_.appId;
    window.logicalSize = {0, 0};  // the drawable area
    WindowedVideo video = createWindowedVideo(window);
    p.window = std::move(video.window);
    p.device = std::move(video.device);
    // A page cannot open full screen: there the request waits for the player's first press or key.
    if (p.fullscreen) p.window->setFullscreen(true);
    if (!desc_.windowIcon.empty()) {
      const std::filesystem::path icon = std::filesystem::path(desc_.runtime.contentDir) / desc_.windowIcon;
      try {
        p.window->setIcon(loadPng(icon));
      } catch (const std::exception& e) {
        logWarning("host", "no window icon: " + std::string(e.what()));
      }
    }
  }
  audioOpening = WorkerGroup();
  if (audioFailed) std::rethrow_exception(audioFailed);
  if (desc_.sharedAudio) {
    p.audio = desc_.sharedAudio;
    p.audio->clearCapture();
  } else {
    p.ownAudio = openedAudio ? std::move(openedAudio) : std::make_unique<AudioSystem>(audioFor(desc_));
    p.audio = p.ownAudio.get();
  }
  p.app = std::make_unique<AppServices>(*p.runtime, desc_.app);
  p.localization =
      std::make_unique<Localization>(*p.runtime, desc_.runtime.contentDir, p.app->deviceLanguage());
  p.localization->setTrace(&p.runtime->trace());
  if (p.device) {
    p.renderer = std::make_unique<Renderer>(*p.runtime, *p.device);
    // A window shows every frame; off screen a frame nobody reads need not be drawn.
    p.renderer->setDrawEveryFrame(!desc_.headless || desc_.drawEveryFrame);
  }
  p.runtime->setServices({.resources = p.resources.get(),
                          .audio = p.audio,
                          .preferences = p.preferences.get(),
                          .app = p.app.get(),
                          .localization = p.localization.get(),
                          .renderer = p.renderer.get()});
  installGallery(*p.runtime, desc_.gallery);

  if (p.device) p.runtime->screen().setSize(p.device->outputSize());
  // Before anything of the frame draws: the frame takes the size the screen has now.
  p.runtime->addSystem(Phase::FrameStart, "screen", [this] {
    Parts& parts = *parts_;
    const PixelSize size = parts.runtime->screen().size();
    if (parts.device && parts.device->outputSize() != size) parts.device->resizeOutput(size);
  });

  p.input.window = p.window.get();
  p.input.windowEvent = [this](const RawInputEvent& e) {
    switch (e.kind) {
      case RawInputEvent::Kind::Fullscreen:
        setFullscreen(e.x < 0 ? !fullscreen() : e.x > 0);
        break;
      case RawInputEvent::Kind::FocusLost:
      case RawInputEvent::Kind::FocusGained:
        setFocused(e.kind == RawInputEvent::Kind::FocusGained);
        break;
      default:
        break;
    }
  };
  p.runtime->setInputSource(&p.input);

  if (p.audio->desc().mode == AudioDesc::Mode::Loopback) {
    // Real frame seconds, not game seconds: music keeps playing while the game clock is stopped.
    Runtime* rt = p.runtime.get();
    AudioSystem* audio = p.audio;
    p.runtime->addSystem(Phase::AudioMix, "audio mix",
                         [rt, audio] { audio->advance(rt->clock().unscaledDeltaTime()); });
  }
  // A screenshot's frame is drawn in the render phase like any frame, before the after-render hooks.
  p.runtime->addSystem(Phase::FrameStart, "screenshots due", [this] {
    Parts& parts = *parts_;
    if (!parts.renderer) return;
    for (const Screenshot& shot : parts.screenshots)
      if (!shot.done && shot.frame == parts.runtime->frame()) parts.renderer->requestFrame();
  });
  p.screenshotSystem = p.runtime->addSystem(Phase::AfterRender, "screenshots", [this] {
    Parts& parts = *parts_;
    const std::int64_t frame = parts.runtime->frame();
    for (Screenshot& shot : parts.screenshots) {
      if (shot.done || shot.frame != frame) continue;
      shot.done = true;
      try {
        if (!parts.renderer) throw AccessError("this host draws nothing (no renderer)");
        const std::vector<std::uint8_t> bytes = encodePng(parts.renderer->capture(), kFramePng);
        std::string error;
        if (!writeFileAtomically(shot.path, bytes, error)) throw std::runtime_error(error);
        parts.runtime->trace().file(shot.path, bytes.size());
        parts.runtime->log().info(
            "host", "screenshot of frame " + std::to_string(frame) + " written to " + shot.path);
      } catch (const std::exception& e) {
        shot.failed = true;
        parts.runtime->log().error(
            "host", std::string("screenshot of frame ") + std::to_string(frame) + ": " + e.what());
      }
    }
  });
}

Host::~Host() {
  Parts& p = *parts_;
  // The run is over: pictures still being decoded for it are not wanted.
  p.resources->stopDecodingAhead();
  p.runtime->setInputSource(nullptr);
  // A shared sound system outlives this host: it must not stay held.
  if (!p.focused) p.audio->setPaused(false);
  // The renderer and the localization system hold runtime systems; they go first, and the runtime stops
  // handing them out. The scene is torn down with the runtime while the resources, audio, preferences and app
  // services its components may use in onDestroy still exist.
  RuntimeServices kept = p.runtime->services();
  kept.renderer = nullptr;
  kept.localization = nullptr;
  p.runtime->setServices(kept);
  p.renderer.reset();
  p.localization.reset();
  p.runtime.reset();
  p.app.reset();
  p.preferences.reset();
  p.ownAudio.reset();
  p.device.reset();
  p.window.reset();
  p.resources.reset();
}

Runtime& Host::runtime() {
  return *parts_->runtime;
}
RenderDevice& Host::device() {
  if (!parts_->device) throw AccessError("this host draws nothing (no render device)");
  return *parts_->device;
}
Renderer& Host::renderer() {
  if (!parts_->renderer) throw AccessError("this host draws nothing (no renderer)");
  return *parts_->renderer;
}
Resources& Host::resources() {
  return *parts_->resources;
}
AudioSystem& Host::audio() {
  return *parts_->audio;
}
Preferences& Host::preferences() {
  return *parts_->preferences;
}
AppServices& Host::app() {
  return *parts_->app;
}
Localization& Host::localization() {
  return *parts_->localization;
}

bool Host::fullscreen() const {
  return parts_->fullscreen;
}

void Host::setFullscreen(bool on) {
  Parts& p = *parts_;
  if (p.window) p.window->setFullscreen(on);
  if (on == p.fullscreen) return;
  p.fullscreen = on;
  p.runtime->trace().fullscreen(on);
  logInfo("host", on ? "full screen" : "in a window");
  p.preferences->setInt(kFullscreenPreference, on ? 1 : 0);
}

bool Host::focused() const {
  return parts_->focused;
}

void Host::setFocused(bool focused) {
  Parts& p = *parts_;
  if (focused == p.focused) return;
  p.focused = focused;
  // Frames go on (the window still redraws and closes), but they last no time and make no sound.
  p.runtime->clock().setPaused(!focused);
  p.audio->setPaused(!focused);
  p.runtime->trace().focus(focused);
  logInfo("host", focused ? "the player is back: the game goes on" : "the window lost focus: the game waits");
}

void Host::setInputSource(InputSource* source) {
  parts_->input.script = source;
}

void Host::screenshotAfterFrame(std::int64_t frame, std::string path) {
  parts_->screenshots.push_back({frame, std::move(path)});
}

int Host::screenshotsFailed() const {
  int n = 0;
  for (const auto& s : parts_->screenshots)
    n += s.failed ? 1 : 0;
  return n;
}

int Host::screenshotsPending() const {
  int n = 0;
  for (const auto& s : parts_->screenshots)
    n += s.done ? 0 : 1;
  return n;
}

void Host::runFrames(std::int64_t frames) {
  Runtime& rt = *parts_->runtime;
  for (std::int64_t i = 0; i < frames && !rt.quitRequested(); ++i)
    rt.step();
}

bool Host::runFrame() {
  Runtime& rt = *parts_->runtime;
  if (!rt.quitRequested()) rt.step();
  return !rt.quitRequested();
}

void Host::runUntilQuit(std::int64_t maxFrames) {
  using Clock = std::chrono::steady_clock;
  Runtime& rt = *parts_->runtime;
  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(kFramePeriod));
  auto deadline = Clock::now();
  for (std::int64_t i = 0; (maxFrames < 0 || i < maxFrames) && !rt.quitRequested(); ++i) {
    rt.step();
    // A display that waits for its refresh in present() already paces us; one that does not (software
    // drawing, a virtual display) would spin, so sleep out the rest of the frame.
    deadline += period;
    const auto now = Clock::now();
    if (now < deadline) {
      std::this_thread::sleep_until(deadline);
    } else if (now - deadline > period) {
      deadline = now;  // after a stall, do not rush to catch up
    }
  }
}

}  // namespace engine
