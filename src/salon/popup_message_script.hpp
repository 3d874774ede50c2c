// The short message that hides itself: each time its object is shown it stays half a second of game time,
// then hides. Showing it again while it is up does not restart the wait.
//
//   {"name": "PopupMessage", "active": false, "components": [..., {"type": "PopupMessageScript"}]}
#pragma once

#include "platform/routine.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class PopupMessageScript : public engine::Component {
 public:
  // Game seconds the message stays up.
  static constexpr float kShownSeconds = 0.5f;

 protected:
  void onEnable() override;

 private:
  engine::TimedRoutine hideLater();
};

// Registers PopupMessageScript (it has no authored fields).
void registerPopupMessageScript(engine::ComponentRegistry& registry);

}  // namespace nail
