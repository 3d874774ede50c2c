#include "platform/input.hpp"

#include <algorithm>

namespace engine {

void Input::beginFrame() {
  primary_.wentDown = false;
  primary_.wentUp = false;
  // A pointer lifted in the last frame is gone; the others start the frame fresh.
  std::erase_if(others_, [](const PointerState& p) { return !p.held; });
  for (PointerState& p : others_)
    p.wentDown = p.wentUp = false;
  backDown_ = false;
}

PointerState* Input::other(int id) {
  for (PointerState& p : others_)
    if (p.id == id) return &p;
  return nullptr;
}

void Input::apply(const RawInputEvent& event) {
  const Vec2 at{event.x, event.y};
  switch (event.kind) {
    case RawInputEvent::Kind::PointerDown:
      if (!primary_.held) {
        // The first pointer down while none is held is the primary one.
        primary_ = {event.pointer, at, true, true, primary_.wentUp};
      } else if (multiTouch_ && event.pointer != primary_.id && !other(event.pointer)) {
        others_.push_back({event.pointer, at, true, true, false});
      }
      break;
    case RawInputEvent::Kind::PointerMove:
      if (event.pointer == primary_.id) {
        primary_.position = at;
      } else if (PointerState* p = other(event.pointer)) {
        p->position = at;
      }
      break;
    case RawInputEvent::Kind::PointerUp:
      if (event.pointer == primary_.id && primary_.held) {
        primary_.position = at;
        primary_.wentUp = true;
        primary_.held = false;
      } else if (PointerState* p = other(event.pointer); p && p->held) {
        p->position = at;
        p->wentUp = true;
        p->held = false;
      }
      break;
    case RawInputEvent::Kind::Back:
      backDown_ = true;
      break;
    case RawInputEvent::Kind::Quit:
      quit_ = true;
      break;
    case RawInputEvent::Kind::Resize:
      break;  // the screen's business, not the pointer's
    case RawInputEvent::Kind::Fullscreen:
    case RawInputEvent::Kind::FocusLost:
    case RawInputEvent::Kind::FocusGained:
      break;  // the host's
  }
}

}  // namespace engine
