#include "platform/backends/sdl_window.hpp"

#include <stdexcept>
#include <string>

#include "platform/backends/device_checks.hpp"
#include "platform/backends/sdl_render_device.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {

// Hints are read when video starts, so they are set before the first window's guard.
void setInputHints() {
  // Each touch is reported once, as a finger; the mouse stays a mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  // The device's back key arrives as SDL_SCANCODE_AC_BACK instead of closing the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
}

// SDL falls back to a driver that draws nowhere when there is no display, and the game would run unseen: no
// display is an error, unless the player chose such a driver (SDL_VIDEODRIVER).
bool driverChosen() {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver != nullptr && *driver != '\0';
}

void requireDisplay() {
#if defined(__linux__) && !defined(__ANDROID__)
  if (driverChosen()) return;
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
    throw std::runtime_error(
        "no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
        "--headless runs without one");
#endif
}

void requireVisibleDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driverChosen() || driver == nullptr) return;
  const std::string name = driver;
  if (name == "offscreen" || name == "dummy")
    throw std::runtime_error("no display to open the window on (SDL found only its '" + name +
                             "' driver); --headless runs without one");
}

}  // namespace

bool displayAvailable() {
  try {
    requireDisplay();
    return true;
  } catch (const std::runtime_error&) {
    return false;
  }
}

SdlWindow::SdlWindow(SharedWindow window, PixelSize logical)
    : library_(SDL_INIT_VIDEO), window_(std::move(window)), logical_(logical) {
  followLogicalSize();
  drawable_ = drawableSize().value_or(size());
}

std::optional<PixelSize> SdlWindow::drawableSize() const {
  SDL_Renderer* renderer = SDL_GetRenderer(window_.get());
  PixelSize drawable;
  if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &drawable.w, &drawable.h) != 0) return {};
  return drawable;
}

void SdlWindow::followLogicalSize() {
  // The device may have changed its frame (a resolution request) since the last events.
  if (SDL_Renderer* renderer = SDL_GetRenderer(window_.get())) {
    PixelSize logical;
    SDL_RenderGetLogicalSize(renderer, &logical.w, &logical.h);
    if (logical.w > 0 && logical.h > 0) logical_ = logical;
  }
}

PixelSize SdlWindow::size() const {
  PixelSize size;
  SDL_GetWindowSize(window_.get(), &size.w, &size.h);
  return size;
}

void SdlWindow::setFullscreen(bool on) {
  if (SDL_SetWindowFullscreen(window_.get(), on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    logWarning("video", sdlError(on ? "cannot go full screen" : "cannot leave full screen"));
}

bool SdlWindow::fullscreen() const {
  return (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SdlWindow::setIcon(const Image& icon) {
  if (icon.empty()) return;
  // SDL copies the pixels; the surface only borrows them for the call.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint8_t*>(icon.bytes().data()), icon.width(), icon.height(), 32,
      static_cast<int>(icon.pitch()), SDL_PIXELFORMAT_RGBA32);
  if (surface == nullptr) {
    logWarning("video", sdlError("cannot make the window's icon"));
    return;
  }
  SDL_SetWindowIcon(window_.get(), surface);
  SDL_FreeSurface(surface);
}

void SdlWindow::pollEvents(std::vector<RawInputEvent>& out) {
  followLogicalSize();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0)
    translate(event, out);
}

RawInputEvent SdlWindow::pointerAt(RawInputEvent::Kind kind, int x, int y) const {
  return {kind, static_cast<float>(x) + 0.5f,
          static_cast<float>(logical_.h) - (static_cast<float>(y) + 0.5f)};
}

RawInputEvent SdlWindow::fingerAt(RawInputEvent::Kind kind, float x, float y) const {
  return {kind, x * static_cast<float>(logical_.w), (1.0f - y) * static_cast<float>(logical_.h)};
}

void SdlWindow::translate(const SDL_Event& event, std::vector<RawInputEvent>& out) {
  using Kind = RawInputEvent::Kind;
  switch (event.type) {
    case SDL_QUIT:
      out.push_back({Kind::Quit, 0, 0});
      break;
    case SDL_KEYDOWN: {
      if (event.key.repeat != 0) break;
      const SDL_Scancode key = event.key.keysym.scancode;
      const bool alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      if (key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_AC_BACK)
        out.push_back({Kind::Back, 0, 0});
      else if (key == SDL_SCANCODE_F11 ||
               (alt && (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER)))
        out.push_back({Kind::Fullscreen, fullscreen() ? 0.0f : 1.0f, 0});
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      // Mouse events made up from touches would repeat the finger events.
      if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT) break;
      out.push_back(pointerAt(event.type == SDL_MOUSEBUTTONDOWN ? Kind::PointerDown : Kind::PointerUp,
                              event.button.x, event.button.y));
      break;
    case SDL_MOUSEMOTION:
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      out.push_back(pointerAt(Kind::PointerMove, event.motion.x, event.motion.y));
      break;
    case SDL_FINGERDOWN:
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      out.push_back(fingerAt(Kind::PointerDown, event.tfinger.x, event.tfinger.y));
      out.back().pointer = fingers_.down(event.tfinger.fingerId);
      break;
    case SDL_FINGERMOTION:
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      if (std::optional<int> id = fingers_.find(event.tfinger.fingerId)) {
        out.push_back(fingerAt(Kind::PointerMove, event.tfinger.x, event.tfinger.y));
        out.back().pointer = *id;
      }
      break;
    case SDL_FINGERUP:
      if (event.tfinger.touchId == SDL_MOUSE_TOUCHID) break;
      if (std::optional<int> id = fingers_.up(event.tfinger.fingerId)) {
        out.push_back(fingerAt(Kind::PointerUp, event.tfinger.x, event.tfinger.y));
        out.back().pointer = *id;
      }
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back({Kind::FocusLost, 0, 0});
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back({Kind::FocusGained, 0, 0});
      // Reported once the drawable size really changed: window managers send size events without a change.
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        const std::optional<PixelSize> drawable = drawableSize();
        if (drawable && *drawable != drawable_ && drawable->w > 0 && drawable->h > 0) {
          drawable_ = *drawable;
          out.push_back({Kind::Resize, static_cast<float>(drawable->w), static_cast<float>(drawable->h)});
        }
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // Only Direct3D loses textures this way; the game draws every frame anew but its textures are gone.
      logError("video", "the render device was reset; textures are lost");
      break;
    default:
      break;
  }
}

WindowedVideo createWindowedVideo(const WindowDesc& desc) {
  validateWindowDesc(desc);
  requireDisplay();
  setInputHints();
  if (!desc.appId.empty()) {
    // Read when video starts, so before the first window's guard; the player's own setting stays.
    SDL_setenv("SDL_VIDEO_X11_WMCLASS", desc.appId.c_str(), 0);
    SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", desc.appId.c_str(), 0);
  }
  SdlLibrary video(SDL_INIT_VIDEO);
  requireVisibleDriver();
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (desc.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  SharedWindow window = shareWindow(SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                                     SDL_WINDOWPOS_CENTERED, desc.width, desc.height, flags));
  if (!window) throw std::runtime_error(sdlError("cannot open the window"));
  WindowedVideo result;
  result.device = SdlRenderDevice::createForWindow(window, desc.logicalSize, desc.vsync);
  result.window = std::make_unique<SdlWindow>(std::move(window), desc.logicalSize);
  return result;
}

}  // namespace engine
