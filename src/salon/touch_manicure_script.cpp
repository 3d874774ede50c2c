/*
 * Switches the pictures under the brush cursor and gives the brush the picture of a polish. The
 * two calls are independent: setMode changes which nodes are active, setColor changes the brush's
 * picture even while the brush is hidden. The component stores neither choice.
 */
#include "salon/touch_manicure_script.hpp"

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/stage_catalogue.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace nail {

namespace {

// A node that is unset or gone is skipped, so a cursor without a cap still switches.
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
  // Unlike setMode, this has nothing to work on without the brush node, so a missing one is an
  // error.
  if (!brush) throw engine::AccessError("TouchManicureScript.ImgBrush is not set");
  // A choice that is no polish of the stage (nothing chosen yet) leaves the brush without a picture.
  const std::vector<StagePolish>& polishes =
      StageCatalogue::of(runtime()).stage(Singleton<GameManager>::Instance(runtime()).GameStage).polishes;
  engine::PictureRef picture;
  // The sign is tested before the cast: -2 as a size_t would be a huge index.
  if (idx >= 0 && static_cast<std::size_t>(idx) < polishes.size())
    picture = runtime().resources().picture(polishes[static_cast<std::size_t>(idx)].brush);
  if (auto* image = brush->getComponent<engine::UIImage>())
    image->sprite = picture;
  else
    brush->requireComponent<engine::SpriteRenderer>().sprite = picture;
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
