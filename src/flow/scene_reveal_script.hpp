// For a scene without a controller of its own that takes part in the tiled transition: entered covered, it
// reveals itself before its first frame and clears both transition callbacks, so nothing of the scene that
// registered them is called back here.
//
//   {"name": "Reveal", "components": [{"type": "SceneRevealScript"}]}
#pragma once

#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class SceneRevealScript : public engine::Component {
 protected:
  void onStart() override;
};

// Registers SceneRevealScript (it has no authored fields).
void registerSceneRevealScript(engine::ComponentRegistry& registry);

}  // namespace nail
