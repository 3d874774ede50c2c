#include "platform/input.hpp"

namespace engine {

void Input::beginFrame() {
  wentDown_ = false;
  wentUp_ = false;
  backDown_ = false;
}

void Input::apply(const RawInputEvent& event) {
  switch (event.kind) {
    case RawInputEvent::Kind::PointerDown:
      // A second finger while one is held is not the primary pointer.
      if (held_) return;
      position_ = {event.x, event.y};
      wentDown_ = true;
      held_ = true;
      break;
    case RawInputEvent::Kind::PointerMove:
      position_ = {event.x, event.y};
      break;
    case RawInputEvent::Kind::PointerUp:
      if (!held_) return;
      position_ = {event.x, event.y};
      wentUp_ = true;
      held_ = false;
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
