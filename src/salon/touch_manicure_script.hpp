// The brush cursor that follows the painting finger: the chosen polish's brush with its cap, or the eraser.
//
//   auto* cursor = TouchManicure->getComponent<TouchManicureScript>();
//   cursor->setMode(TouchManicureScript::kModeBrush);
//   cursor->setColor(3);   // the brush of polish 3 of the current stage
//
// ImgBrush, ImgCap and ImgEraser are pictures under the cursor: UI images under a canvas, or sprites when
// the cursor lives in the world (as the salon's does, so it can sit at the finger's world point).
#pragma once

#include <string>

#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class TouchManicureScript : public engine::Component {
 public:
  // setMode's modes; any other value changes nothing.
  static constexpr int kModeBrush = 0;
  static constexpr int kModeEraser = 1;

  // The chosen polish's brush.
  engine::ObjectHandle ImgBrush;
  // The cap shown with the brush.
  engine::ObjectHandle ImgCap;
  // The eraser.
  engine::ObjectHandle ImgEraser;

  // kModeBrush shows the brush and its cap and hides the eraser; kModeEraser the other way round.
  void setMode(int mode);
  // ImgBrush shows the brush of polish `idx` of the current stage (the stage catalogue's); an index that is
  // no polish of it (-2, nothing chosen) leaves it without a picture.
  void setColor(int idx);
};

// Registers TouchManicureScript with its authored fields.
void registerTouchManicureScript(engine::ComponentRegistry& registry);

}  // namespace nail
