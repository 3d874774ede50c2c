// The stage selection's animation-event relay: on an animated object of the scene, its setAniEnd(msg) hands
// the event's action message to the scene's controller (MainMenuScript2 on "MainMenu2Manager").
//
//   {"name": "Guest", "components": [{"type": "Animator", ...}, {"type": "AniScript"}]}
//   clip event: {"time": 1.2, "function": "setAniEnd", "string": "delay/5/nextani/x/BtnStart/pop"}
#pragma once

#include <string>

#include "flow/main_menu_script2.hpp"
#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class AniScript : public engine::Component {
 public:
  // The controller found when the relay was created; none when the scene has none.
  engine::Handle<MainMenuScript2> mg;

  // The animation-event entry: mg.setAniAction(msg), or nothing without a controller.
  void setAniEnd(const std::string& msg);

 protected:
  // Looks up the active object "MainMenu2Manager" and keeps its MainMenuScript2.
  void onCreate() override;
};

// Registers AniScript with the operation animation events call.
void registerAniScript(engine::ComponentRegistry& registry);

}  // namespace nail
