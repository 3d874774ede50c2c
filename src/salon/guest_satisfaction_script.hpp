// The guest's reaction room ("GuestsatisfactionScene"): the stage's guest, in her own skin, plays her
// "ending" loop; three seconds of game time later her stage is kept as finished (stage_progress.hpp), the
// next stage is chosen (never past the catalogue's last) and the tiles lead back to stage selection with the
// shop music. The salon's "ending" music goes on meanwhile.
//
//   {"name": "Guest", "id": "guest", "components": [{"type": "SkeletonView", "skeleton": "Guest"}]},
//   {"name": "Reaction", "id": "guest.reaction", "components": [{"type": "SpriteRenderer"}, {"type":
//   "LocalizedImage"}]},
//   {"name": "GuestManager", "components": [{"type": "GuestSatisfactionScript", "guestChar": "guest",
//                                            "reaction": "guest.reaction", "cheer": "cheer"}]}
//
// The guest's skin and her words are the stage catalogue's; she cheers once as the room opens, and shows her
// finished hand (the result's picture of it) on a card. A room without the words, the cheer or the card
// still works.
//
// The visit finishes once: entered while the screen is still covered, the reveal's end starts a second wait,
// which then finds the visit finished and does nothing.
#pragma once

#include <string>

#include "platform/handle.hpp"
#include "platform/localized_image.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class GuestSatisfactionScript : public engine::Component {
 public:
  // Game seconds the guest shows her reaction.
  static constexpr float kReactionSeconds = 3;

  // The guest figure: a skin per stage (the catalogue's guestSkin) and the animation "ending" (authored).
  engine::Handle<engine::SkeletonView> guestChar;
  // Her words: given the text of the stage's guest (optional).
  engine::Handle<engine::LocalizedImage> reaction;
  // The sound she greets her nails with, played once as the room opens ("" for none).
  std::string cheer;
  // The card that shows her finished hand (shown when the salon kept a picture of it), the sprite on it that
  // takes the picture, and the room the picture is fitted into, in scene units.
  engine::ObjectHandle handCard;
  engine::Handle<engine::SpriteRenderer> handLook;
  engine::Vec2 handSize{400, 296};

  // The transition service's reveal-complete callback: starts the wait.
  void TransitionEndCallback();
  // Waits `t` game seconds, then finishes the visit (once).
  engine::TimedRoutine delay(float t);
  // Whether the visit has finished (the stage advanced and the tiles started).
  bool finished() const { return finished_; }

 protected:
  // Notes the guest's skin and her words for the stage, which the first frame sets, for the load to decode.
  void onCreate() override;
  void onStart() override;

 private:
  void showFinishedHand();

  bool finished_ = false;
};

// Registers GuestSatisfactionScript with its authored fields.
void registerGuestSatisfactionScript(engine::ComponentRegistry& registry);

}  // namespace nail
