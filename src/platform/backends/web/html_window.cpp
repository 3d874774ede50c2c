#include "platform/backends/web/html_window.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/backends/device_checks.hpp"
#include "platform/log.hpp"

// The browser's back gesture cannot be cancelled, only followed: the page pushes one history entry of its
// own, and each popstate (the player went back from it) counts one back press and pushes the entry again.
// clang-format off
EM_JS(void, nailsalon_watch_back_gesture, (), {
  var watch = Module.nailsalonBackGesture;
  if (watch && watch.watching) return;
  if (!watch) {
    watch = { presses: 0, watching: false };
    // Kept on Module so that it outlives a window: a later window finds it here and adds no second
    // listener, which would count each press twice.
    Module.nailsalonBackGesture = watch;
    window.addEventListener('popstate', function() {
      // The listener is never removed, so this flag silences it while no window watches, as for
      // the popstate that the release function's own history.back() brings.
      if (!watch.watching) return;
      watch.presses++;
      history.pushState({ nailsalon: true }, "");
    });
  }
  watch.watching = true;
  watch.presses = 0;
  history.pushState({ nailsalon: true }, "");
});
// Once the game has no window, the back gesture is the browser's again: the page's own entry goes.
EM_JS(void, nailsalon_release_back_gesture, (), {
  var watch = Module.nailsalonBackGesture;
  if (!watch || !watch.watching) return;
  watch.watching = false;
  history.back();
});
// Hands over the count and zeroes it, so that one press is reported by one poll; 0 before any
// window has watched.
EM_JS(int, nailsalon_take_back_gestures, (), {
  var watch = Module.nailsalonBackGesture;
  if (!watch) return 0;
  var presses = watch.presses;
  watch.presses = 0;
  return presses;
});
// clang-format on

namespace engine {

namespace {

constexpr const char* kCanvas = "#screen";

}  // namespace

HtmlWindow::HtmlWindow(std::string selector, std::shared_ptr<const WebFrameShape> shape)
    : selector_(std::move(selector)), shape_(std::move(shape)) {
  const char* canvas = selector_.c_str();
  // Touch handlers return true: the browser then neither scrolls nor zooms, and makes up no mouse events
  // that would repeat the touch.
  emscripten_set_touchstart_callback(canvas, this, EM_FALSE, &HtmlWindow::onTouch);
  emscripten_set_touchmove_callback(canvas, this, EM_FALSE, &HtmlWindow::onTouch);
  emscripten_set_touchend_callback(canvas, this, EM_FALSE, &HtmlWindow::onTouch);
  emscripten_set_touchcancel_callback(canvas, this, EM_FALSE, &HtmlWindow::onTouch);
  emscripten_set_mousedown_callback(canvas, this, EM_FALSE, &HtmlWindow::onMouse);
  emscripten_set_mousemove_callback(canvas, this, EM_FALSE, &HtmlWindow::onMouse);
  emscripten_set_mouseup_callback(canvas, this, EM_FALSE, &HtmlWindow::onMouse);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &HtmlWindow::onKey);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &HtmlWindow::onFocus);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &HtmlWindow::onFocus);
  emscripten_set_visibilitychange_callback(this, EM_FALSE, &HtmlWindow::onVisibility);
  nailsalon_watch_back_gesture();
  drawable_ = drawable();
}

HtmlWindow::~HtmlWindow() {
  const char* canvas = selector_.c_str();
  emscripten_set_touchstart_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchmove_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchend_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_touchcancel_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mousemove_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_mouseup_callback(canvas, nullptr, EM_FALSE, nullptr);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, nullptr);
  nailsalon_release_back_gesture();
}

PixelSize HtmlWindow::drawable() const {
  PixelSize size;
  emscripten_get_canvas_element_size(selector_.c_str(), &size.w, &size.h);
  return size;
}

PixelSize HtmlWindow::size() const {
  double w = 0, h = 0;
  emscripten_get_element_css_size(selector_.c_str(), &w, &h);
  return {static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h))};
}

void HtmlWindow::setFullscreen(bool on) {
  if (on == fullscreen()) {
    requested_ = on;
    return;
  }
  // Already asked and not granted yet.
  if (on == requested_) return;
  requested_ = on;
  if (!on) {
    emscripten_exit_fullscreen();
    return;
  }
  EmscriptenFullscreenStrategy strategy{};
  strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
  strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
  strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
  // Outside a press or key (a setting restored at start) the request waits for the player's next one.
  emscripten_request_fullscreen_strategy(selector_.c_str(), EM_TRUE, &strategy);
}

bool HtmlWindow::fullscreen() const {
  EmscriptenFullscreenChangeEvent status{};
  return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.isFullscreen;
}

void HtmlWindow::focusChanged() {
  const bool active = focused_ && visible_;
  if (active == reportedActive_) return;
  reportedActive_ = active;
  pending_.push_back({active ? RawInputEvent::Kind::FocusGained : RawInputEvent::Kind::FocusLost, 0, 0});
}

EM_BOOL HtmlWindow::onFocus(int type, const EmscriptenFocusEvent*, void* self) {
  auto& window = *static_cast<HtmlWindow*>(self);
  window.focused_ = type == EMSCRIPTEN_EVENT_FOCUS;
  window.focusChanged();
  return EM_FALSE;
}

EM_BOOL HtmlWindow::onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void* self) {
  auto& window = *static_cast<HtmlWindow*>(self);
  window.visible_ = !event->hidden;
  window.focusChanged();
  return EM_FALSE;
}

void HtmlWindow::pollEvents(std::vector<RawInputEvent>& out) {
  using Kind = RawInputEvent::Kind;
  // The page resizes the drawing buffer when the viewport or the pixel ratio changes (a phone turned round).
  const PixelSize now = drawable();
  // An empty buffer is skipped and drawable_ keeps the last real size, so going from 800x600 to
  // 0x0 and back reports nothing.
  if (now != drawable_ && now.w > 0 && now.h > 0) {
    drawable_ = now;
    out.push_back({Kind::Resize, static_cast<float>(now.w), static_cast<float>(now.h)});
  }
  out.insert(out.end(), pending_.begin(), pending_.end());
  pending_.clear();
  for (int presses = nailsalon_take_back_gestures(); presses > 0; --presses)
    out.push_back({Kind::Back, 0, 0});
}

void HtmlWindow::toDrawable(double cssX, double cssY, float& x, float& y) const {
  double cssW = 0, cssH = 0;
  emscripten_get_element_css_size(selector_.c_str(), &cssW, &cssH);
  const PixelSize buffer = drawable();
  // A canvas 400 CSS pixels wide with an 800 pixel buffer gives sx = 2, so cssX 100 becomes 200. A
  // canvas without a CSS size uses 1 to avoid dividing by zero.
  const double sx = cssW > 0 ? static_cast<double>(buffer.w) / cssW : 1.0;
  const double sy = cssH > 0 ? static_cast<double>(buffer.h) / cssH : 1.0;
  x = static_cast<float>(cssX * sx);
  y = static_cast<float>(cssY * sy);
}

RawInputEvent HtmlWindow::mouseAt(RawInputEvent::Kind kind, double cssX, double cssY) const {
  // As the desktop: the position in whole logical pixels (bars lie outside the frame), then the pixel's
  // centre with y up.
  float px = 0, py = 0;
  toDrawable(cssX, cssY, px, py);
  const PixelSize logical = shape_->logical;
  const Letterbox box = letterboxFor(logical, drawable());
  // With the box at 0, 0, scale 0.5 and a frame 1080 high, buffer position (100, 50) is logical
  // pixel (200, 100), returned as (200.5, 979.5). Nothing is clamped: over a left bar, px 10 with
  // box.x 60 gives -100, so callers can get positions outside the frame.
  const int x = static_cast<int>((px - box.x) / box.scale);
  const int y = static_cast<int>((py - box.y) / box.scale);
  return {kind, static_cast<float>(x) + 0.5f, static_cast<float>(logical.h) - (static_cast<float>(y) + 0.5f)};
}

RawInputEvent HtmlWindow::fingerAt(RawInputEvent::Kind kind, double cssX, double cssY) const {
  // As the desktop: normalized over the letterboxed frame, clamped to its edges.
  float px = 0, py = 0;
  toDrawable(cssX, cssY, px, py);
  const PixelSize logical = shape_->logical;
  const Letterbox box = letterboxFor(logical, drawable());
  // For a 960x540 box at (0, 30) and a 1920x1080 frame, buffer position (480, 165) gives nx 0.5
  // and ny 0.25, so the result is (960, 810). An empty box gives 0 instead of a division by zero.
  const float nx = box.w > 0 ? std::clamp((px - box.x) / box.w, 0.0f, 1.0f) : 0.0f;
  const float ny = box.h > 0 ? std::clamp((py - box.y) / box.h, 0.0f, 1.0f) : 0.0f;
  return {kind, nx * static_cast<float>(logical.w), (1.0f - ny) * static_cast<float>(logical.h)};
}

EM_BOOL HtmlWindow::onTouch(int type, const EmscriptenTouchEvent* event, void* self) {
  using Kind = RawInputEvent::Kind;
  auto& window = *static_cast<HtmlWindow*>(self);
  for (int i = 0; i < event->numTouches; ++i) {
    const EmscriptenTouchPoint& touch = event->touches[i];
    if (!touch.isChanged) continue;
    const auto x = static_cast<double>(touch.targetX), y = static_cast<double>(touch.targetY);
    switch (type) {
      case EMSCRIPTEN_EVENT_TOUCHSTART:
        window.pending_.push_back(window.fingerAt(Kind::PointerDown, x, y));
        window.pending_.back().pointer = window.fingers_.down(touch.identifier);
        break;
      case EMSCRIPTEN_EVENT_TOUCHMOVE:
        if (std::optional<int> id = window.fingers_.find(touch.identifier)) {
          window.pending_.push_back(window.fingerAt(Kind::PointerMove, x, y));
          window.pending_.back().pointer = *id;
        }
        break;
      case EMSCRIPTEN_EVENT_TOUCHEND:
      case EMSCRIPTEN_EVENT_TOUCHCANCEL:
        // A cancelled touch (the browser took the gesture over) lifts the pointer where it was.
        if (std::optional<int> id = window.fingers_.up(touch.identifier)) {
          window.pending_.push_back(window.fingerAt(Kind::PointerUp, x, y));
          window.pending_.back().pointer = *id;
        }
        break;
      default:
        break;
    }
  }
  return EM_TRUE;
}

EM_BOOL HtmlWindow::onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
  using Kind = RawInputEvent::Kind;
  auto& window = *static_cast<HtmlWindow*>(self);
  const auto x = static_cast<double>(event->targetX), y = static_cast<double>(event->targetY);
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (event->button != 0) return EM_FALSE;
      window.mouseDown_ = true;
      window.pending_.push_back(window.mouseAt(Kind::PointerDown, x, y));
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      // A release over the canvas whose press began elsewhere on the page is dropped, so a mouse
      // PointerUp has its PointerDown before it.
      if (event->button != 0 || !window.mouseDown_) return EM_FALSE;
      window.mouseDown_ = false;
      window.pending_.push_back(window.mouseAt(Kind::PointerUp, x, y));
      return EM_TRUE;
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      // Moves are queued whether or not a button is held, so hovering reaches the game too.
      window.pending_.push_back(window.mouseAt(Kind::PointerMove, x, y));
      return EM_TRUE;
    default:
      return EM_FALSE;
  }
}

EM_BOOL HtmlWindow::onKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
  auto& window = *static_cast<HtmlWindow*>(self);
  if (type != EMSCRIPTEN_EVENT_KEYDOWN) return EM_FALSE;
  const bool toggle =
      std::strcmp(event->key, "F11") == 0 || (event->altKey && std::strcmp(event->key, "Enter") == 0);
  if (toggle) {
    // Within the key's handler, where the browser allows it: the host's answer would come too late.
    if (event->repeat) return EM_TRUE;
    // From what the page shows: the player may have left full screen with the browser's own key.
    const bool target = !window.fullscreen();
    window.requested_ = !target;
    window.setFullscreen(target);
    window.pending_.push_back({RawInputEvent::Kind::Fullscreen, target ? 1.0f : 0.0f, 0});
    return EM_TRUE;
  }
  if (std::strcmp(event->key, "Escape") != 0) return EM_FALSE;
  if (!event->repeat) window.pending_.push_back({RawInputEvent::Kind::Back, 0, 0});
  return EM_TRUE;
}

WindowedVideo createWindowedVideo(const WindowDesc& desc) {
  // Checked first, so a bad field throws before the page's title or canvas is touched.
  validateWindowDesc(desc);
  // The page decides the canvas's size; the title is the page's.
  emscripten_set_window_title(desc.title.c_str());
  std::unique_ptr<WebGlRenderDevice> device = WebGlRenderDevice::create(kCanvas, desc.logicalSize);
  WindowedVideo result;
  // The shape must be taken before the next line moves device away, which leaves the pointer null.
  result.window = std::make_unique<HtmlWindow>(kCanvas, device->shape());
  result.device = std::move(device);
  return result;
}

// Throws whatever the size, which is why the parameters are unnamed.
std::unique_ptr<RenderDevice> createHeadlessRenderDevice(int, int) {
  throw std::runtime_error(
      "no off-screen drawing in the browser build: run headless with the desktop build instead");
}

}  // namespace engine
