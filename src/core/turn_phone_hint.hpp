// The hint to turn the phone: on a screen taller than wide (a phone held upright, in the browser or not; a
// window taller than wide) a plaque in the bar under the game's view asks, in the player's language, to turn
// the phone sideways. It shows and hides when the run starts and whenever the screen changes size, and never
// stands in the way: the bar holds nothing of the game, and its pictures take no touch.
//
//   {"name": "TurnPhoneHint", "components": [
//       {"type": "Canvas", "referenceResolution": [1920, 1080], "sortingOrder": 31000},
//       {"type": "TurnPhoneHint", "plaque": "services.turnHint"}],
//    "children": [{"name": "HintPlaque", "id": "services.turnHint", "active": false, ...}]}
//
// One instance serves the whole run (a later scene's copy is discarded); its canvas scales by width, which is
// what screen fitting picks on every screen it shows on.
#pragma once

#include "core/singleton.hpp"
#include "platform/handle.hpp"
#include "platform/registry.hpp"

namespace nail {

class TurnPhoneHint : public Singleton<TurnPhoneHint> {
 public:
  // The plaque with the words, hidden as authored; shown and placed while the screen is upright.
  engine::ObjectHandle plaque;

  // Shows the plaque, centred in the bar under the view, when the screen is taller than wide, and hides it
  // otherwise. Throws AccessError when the plaque or the canvas is missing.
  void fit();

  // Whether a screen of this size gets the hint.
  static bool upright(int width, int height) { return height > width; }

 protected:
  void onStart() override;
  void onScreenResized() override;
};

// Registers TurnPhoneHint with its field and its operation "fit".
void registerTurnPhoneHint(engine::ComponentRegistry& registry);

}  // namespace nail
