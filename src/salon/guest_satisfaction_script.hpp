// The guest's reaction room ("GuestsatisfactionScene"): the stage's guest, in her own skin, plays her
// "ending" loop; three seconds of game time later the next stage is chosen (never past the last) and the
// tiles lead back to stage selection with the shop music. The salon's "ending" music goes on meanwhile.
//
//   {"name": "Guest", "id": "guest", "components": [{"type": "SkeletonView", "skeleton": "Guest"}]},
//   {"name": "GuestManager", "components": [{"type": "GuestSatisfactionScript", "guestChar": "guest"}]}
//
// The visit finishes once: entered while the screen is still covered, the reveal's end starts a second wait,
// which then finds the visit finished and does nothing.
#pragma once

#include "platform/handle.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/skeleton_view.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class GuestSatisfactionScript : public engine::Component {
 public:
  // The last stage: GameStage never passes it.
  static constexpr int kLastStage = 4;
  // Game seconds the guest shows her reaction.
  static constexpr float kReactionSeconds = 3;

  // The guest figure: skins "guest1" .. "guest5" (one per stage) and the animation "ending" (authored).
  engine::Handle<engine::SkeletonView> guestChar;

  // The transition service's reveal-complete callback: starts the wait.
  void TransitionEndCallback();
  // Waits `t` game seconds, then finishes the visit (once).
  engine::TimedRoutine delay(float t);
  // Whether the visit has finished (the stage advanced and the tiles started).
  bool finished() const { return finished_; }

 protected:
  void onStart() override;

 private:
  bool finished_ = false;
};

// Registers GuestSatisfactionScript with its authored field.
void registerGuestSatisfactionScript(engine::ComponentRegistry& registry);

}  // namespace nail
