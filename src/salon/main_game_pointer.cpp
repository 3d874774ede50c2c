// The salon's ear on the pointer: the dispatcher hands it the primary pointer wherever it is, and the
// painting and bead steps act on this frame's record behind the frame step's gates.
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

engine::PointerReply MainGameScript::onPointer(const engine::PointerEvent& event) {
  if (!event.primary) return engine::PointerReply::Pass;
  pointerNow();
  pointer_.position = event.screen;
  switch (event.kind) {
    case engine::PointerEvent::Kind::Down:
      pointer_.wentDown = true;
      for (engine::Collider2D* hit : event.worldHits)
        if (hit->object().tag() == "Beads") {
          pointer_.bead = hit->object().handle();
          break;
        }
      break;
    case engine::PointerEvent::Kind::Held:
      pointer_.held = true;
      break;
    case engine::PointerEvent::Kind::Up:
      pointer_.wentUp = true;
      break;
    case engine::PointerEvent::Kind::Hover:
      break;
  }
  return engine::PointerReply::Pass;
}

const MainGameScript::PointerFrame& MainGameScript::pointerNow() {
  if (pointer_.frame != runtime().frame()) {
    pointer_ = PointerFrame{};
    pointer_.frame = runtime().frame();
  }
  return pointer_;
}

}  // namespace nail
