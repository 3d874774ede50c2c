// The game's window on SDL, and the translation of SDL's events into RawInputEvents.
//
//   engine::WindowedVideo video = engine::createWindowedVideo({});   // declared in video.hpp
//
// Mouse positions arrive already mapped into the logical frame by SDL_RenderSetLogicalSize; finger positions
// arrive normalized 0..1 over that same frame (SDL maps them into the letterboxed viewport too, clamping at
// its edges). Touches that SDL would also report as mouse events are switched off by hint and dropped by id.
// Every finger is reported with its pointer id (finger_slots.hpp); the mouse is pointer 0.
// A change of the window's drawable size is reported as a Resize event; F11 and Alt+Enter as Fullscreen;
// the window losing and regaining the keyboard focus (another window raised, the window minimised) as
// FocusLost and FocusGained.
#pragma once

#include <optional>
#include <vector>

#include "platform/backends/finger_slots.hpp"
#include "platform/backends/sdl_handles.hpp"
#include "platform/backends/video.hpp"

namespace engine {

class SdlWindow final : public Window {
 public:
  // Takes a share of `window`; `logical` is the frame size its device draws (event positions are in it).
  SdlWindow(SharedWindow window, PixelSize logical);

  void pollEvents(std::vector<RawInputEvent>& out) override;
  PixelSize size() const override;
  void setFullscreen(bool on) override;
  bool fullscreen() const override;
  void setIcon(const Image& icon) override;

  // Appends what one SDL event means to the game, if anything.
  void translate(const SDL_Event& event, std::vector<RawInputEvent>& out);

 private:
  // From logical pixels, y down, to logical pixels, y up, at the pixel's centre.
  RawInputEvent pointerAt(RawInputEvent::Kind kind, int x, int y) const;
  RawInputEvent fingerAt(RawInputEvent::Kind kind, float x, float y) const;
  // The drawable area of the window's renderer, in its pixels; nothing without a renderer.
  std::optional<PixelSize> drawableSize() const;
  void followLogicalSize();

  SdlLibrary library_;
  SharedWindow window_;
  PixelSize logical_;
  PixelSize drawable_;   // the drawable size last reported
  FingerSlots fingers_;  // the pointer ids of the fingers held
};

// Whether a window could be seen: a display is named (DISPLAY, WAYLAND_DISPLAY) or the player chose SDL's
// video driver.
bool displayAvailable();

}  // namespace engine
