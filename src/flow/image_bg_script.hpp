// On the title screen's animated background: its animation events reach the title's controller.
//
//   {"type": "ImageBGScript", "TitleManager": "TitleManager"}
//   {"time": 2.5, "function": "StartAniEnd2"}                  // an event of the start animation
#pragma once

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class ImageBGScript : public engine::Component {
 public:
  // The object holding the TitleManagerScript (authored).
  engine::ObjectHandle TitleManager;

  // The start animation's end event: calls StartAniEnd2 of the title's controller.
  void StartAniEnd2();
};

// Registers ImageBGScript with its authored field and operation.
void registerImageBGScript(engine::ComponentRegistry& registry);

}  // namespace nail
