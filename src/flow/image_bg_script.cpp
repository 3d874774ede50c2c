/*
 * Passes the background animation's end event on to the title's controller.
 */
#include "flow/image_bg_script.hpp"

#include "flow/title_manager_script.hpp"
#include "platform/registry.hpp"

namespace nail {

void ImageBGScript::StartAniEnd2() {
  // TitleManager must be set and hold a TitleManagerScript before the event fires.
  TitleManager->requireComponent<TitleManagerScript>().StartAniEnd2();
}

void registerImageBGScript(engine::ComponentRegistry& registry) {
  registry.define<ImageBGScript>("ImageBGScript")
      .field("TitleManager", &ImageBGScript::TitleManager)
      .op("StartAniEnd2", &ImageBGScript::StartAniEnd2);
}

}  // namespace nail
