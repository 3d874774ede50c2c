// The result keeps a picture of the finished hand for the guest's room: once the result has been revealed,
// at the end of the first frame with no transition running, the drawn frame's `window` (a UI rectangle over
// the result's frame) is read back and kept as GameManager.FinishedHand. Without a renderer (a run that draws
// nothing) or with the exit confirmation already up, nothing is kept.
//
//   {"name": "PopupResult", "components": [..., {"type": "HandKeepsake", "window": "result.window",
//                                                 "cover": "popupExit"}]}
#pragma once

#include "platform/handle.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class HandKeepsake : public engine::Component {
 public:
  // The part of the screen to keep.
  engine::Handle<engine::UIRect> window;
  // A panel that, when shown, would stand in front of the hand (the exit confirmation).
  engine::ObjectHandle cover;

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine keep();
};

// Registers HandKeepsake with its authored fields.
void registerHandKeepsake(engine::ComponentRegistry& registry);

}  // namespace nail
