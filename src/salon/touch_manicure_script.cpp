/*
 * Shows the cursor as either a brush with its cap or an eraser, by switching the three picture
 * objects on and off, and gives the brush the picture of the chosen polish. The two operations are
 * independent: changing the colour doesn't change which tool is visible.
 */
#include "salon/touch_manicure_script.hpp"

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace nail {

namespace {

// An unset or dead handle is skipped, so a mode change still applies to the other pictures.
void setVisible(const engine::ObjectHandle& node, bool visible) {
  if (engine::SceneObject* o = node.get()) o->setActive(visible);
}

}  // namespace

void TouchManicureScript::setMode(int mode) {
  if (mode != kModeBrush && mode != kModeEraser) return;
  setVisible(ImgBrush, mode == kModeBrush);
  setVisible(ImgCap, mode == kModeBrush);
  setVisible(ImgEraser, mode == kModeEraser);
}

void TouchManicureScript::setColor(int idx) {
  engine::SceneObject* brush = ImgBrush.get();
  if (!brush) throw engine::AccessError("TouchManicureScript.ImgBrush is not set");
  // The stage is read at each call, so a later stage change shows only after the next setColor.
  const int stage = Singleton<GameManager>::Instance(runtime()).GameStage;
  engine::PictureRef picture = runtime().resources().picture(brushPicture(stage, idx));
  if (auto* image = brush->getComponent<engine::UIImage>())
    image->sprite = picture;
  else
    brush->requireComponent<engine::SpriteRenderer>().sprite = picture;
}

std::string TouchManicureScript::brushPicture(int stage, int idx) {
  // Stage 0 with idx 3 gives "nailpolish_brush_1_4".
  return "MainGame/Manicure/nailpolish_brush_" + std::to_string(stage + 1) + "_" + std::to_string(idx + 1);
}

void registerTouchManicureScript(engine::ComponentRegistry& registry) {
  registry.define<TouchManicureScript>("TouchManicureScript")
      .field("ImgBrush", &TouchManicureScript::ImgBrush)
      .field("ImgCap", &TouchManicureScript::ImgCap)
      .field("ImgEraser", &TouchManicureScript::ImgEraser)
      .op("setMode", &TouchManicureScript::setMode)
      .op("setColor", &TouchManicureScript::setColor);
}

}  // namespace nail
