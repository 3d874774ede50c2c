// The game's window in a web page: the canvas #screen and the page's input, as RawInputEvents.
//
//   engine::WindowedVideo video = engine::createWindowedVideo({.logicalSize = {0, 0}});   // video.hpp
//   video.window->pollEvents(events);   // between frames; events arrive from the browser in between
//
// Every finger is reported with its pointer id (finger_slots.hpp: the first one down is 0), the mouse's left
// button as pointer 0 too; the engine's input picks the primary pointer. Positions are mapped into the
// logical frame exactly as the desktop window maps them: the mouse to whole logical pixels (their centres),
// fingers normalized over the letterboxed frame and clamped to it. Escape and the browser's back gesture
// (history popstate; the page keeps one history entry of its own to catch it) are the back key. The page
// sizes the canvas's drawing buffer (CSS size times the device pixel ratio); a change of it is reported as a
// Resize event. Closing the tab ends everything, so no Quit.
// F11 and Alt+Enter ask for the canvas full screen (Fullscreen; the browser grants it inside the key's own
// handler); the page losing focus or being hidden is FocusLost, coming back FocusGained.
#pragma once

#include <emscripten/html5.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/finger_slots.hpp"
#include "platform/backends/video.hpp"
#include "platform/backends/web/webgl_render_device.hpp"

namespace engine {

class HtmlWindow final : public Window {
 public:
  // Listens on the canvas `selector`; `shape` is shared with the device drawing into it.
  HtmlWindow(std::string selector, std::shared_ptr<const WebFrameShape> shape);
  ~HtmlWindow() override;
  HtmlWindow(const HtmlWindow&) = delete;
  HtmlWindow& operator=(const HtmlWindow&) = delete;

  void pollEvents(std::vector<RawInputEvent>& out) override;
  // The canvas's CSS size, in CSS pixels.
  PixelSize size() const override;
  void setFullscreen(bool on) override;
  bool fullscreen() const override;
  // The page's favicon stands for the game.
  void setIcon(const Image&) override {}

 private:
  static EM_BOOL onTouch(int type, const EmscriptenTouchEvent* event, void* self);
  static EM_BOOL onMouse(int type, const EmscriptenMouseEvent* event, void* self);
  static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void* self);
  static EM_BOOL onFocus(int type, const EmscriptenFocusEvent* event, void* self);
  static EM_BOOL onVisibility(int type, const EmscriptenVisibilityChangeEvent* event, void* self);
  // Reports a change of whether the player has the page (focused and shown).
  void focusChanged();

  // A CSS position on the canvas in the canvas's drawing buffer pixels.
  void toDrawable(double cssX, double cssY, float& x, float& y) const;
  RawInputEvent mouseAt(RawInputEvent::Kind kind, double cssX, double cssY) const;
  RawInputEvent fingerAt(RawInputEvent::Kind kind, double cssX, double cssY) const;
  PixelSize drawable() const;

  std::string selector_;
  std::shared_ptr<const WebFrameShape> shape_;
  std::vector<RawInputEvent> pending_;
  FingerSlots fingers_;  // the pointer ids of the fingers held
  bool mouseDown_ = false;
  PixelSize drawable_;      // the drawing buffer size last reported
  bool requested_ = false;  // the full-screen state last asked of the browser
  bool focused_ = true;
  bool visible_ = true;
  bool reportedActive_ = true;  // focused and visible, as last reported
};

}  // namespace engine
