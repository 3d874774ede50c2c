#include "salon/touch_effect.hpp"

#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

void TouchEffect::onStart() {
  engine::SkeletonView& view = object().requireComponent<engine::SkeletonView>();
  skeletonGraphic = engine::handleOf(&view);
  view.setAnimation(0, "effect", false);
  // Held by handle: the view and this component go together, but a listener must never outlive its target.
  engine::Handle<TouchEffect> self = engine::handleOf(this);
  view.addCompleteListener([self](const engine::SkeletonTrackEntry& entry) {
    if (TouchEffect* effect = self.get()) effect->EffectEndEvent(entry);
  });
}

void TouchEffect::EffectEndEvent(const engine::SkeletonTrackEntry&) {
  if (engine::SceneObject* manager = runtime().find("MainGameManager"))
    if (auto* salon = manager->getComponent<MainGameScript>()) salon->setAniEnd("shakeend");
  runtime().destroy(object());
}

void registerTouchEffect(engine::ComponentRegistry& registry) {
  registry.define<TouchEffect>("TouchEffect");
}

}  // namespace nail
