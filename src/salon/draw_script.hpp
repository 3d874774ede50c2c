// An inert holder of the painting package's authored surface list and camera; nothing reads it at run time.
//
//   {"type": "DrawScript", "MainCamera": "cam",
//    "PaintManagers": [{"PaintManager": "nail3", "Text": "middle"}]}
#pragma once

#include <vector>

#include "platform/camera.hpp"
#include "platform/scene.hpp"
#include "salon/main_game_script.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class DrawScript : public engine::Component {
 public:
  // Paint surfaces, as MainGameScript's PaintManagers.
  std::vector<MainGameScript::PaintManagersData> PaintManagers;
  // The camera the surfaces are painted through.
  engine::Handle<engine::Camera> MainCamera;
};

// Registers DrawScript with its authored fields (beside the entries' codec, in main_game_fields.cpp).
void registerDrawScript(engine::ComponentRegistry& registry);

}  // namespace nail
