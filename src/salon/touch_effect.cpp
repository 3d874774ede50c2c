#include "salon/touch_effect.hpp"

#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

void TouchEffect::onStart() {
  engine::SkeletonView& view = object().requireComponent<engine::SkeletonView>();
  skeletonView = engine::handleOf(&view);
  view.setAnimation(0, "effect", false);
  started_ = true;
  replayAfter_ = -1;
  // Held by handle: the view and this component go together, but a listener must never outlive its target.
  engine::Handle<TouchEffect> self = engine::handleOf(this);
  view.addCompleteListener([self](const engine::SkeletonTrackEntry& entry) {
    if (TouchEffect* effect = self.get()) effect->EffectEndEvent(entry);
  });
}

void TouchEffect::onEnable() {
  // Shown again by the salon for another hint: the effect plays again from the next frame, as a new copy's
  // would from its start.
  if (started_) replayAfter_ = runtime().frame();
}

void TouchEffect::onUpdate() {
  if (replayAfter_ < 0 || runtime().frame() <= replayAfter_) return;
  replayAfter_ = -1;
  if (engine::SkeletonView* view = skeletonView.get()) view->setAnimation(0, "effect", false);
}

void TouchEffect::EffectEndEvent(const engine::SkeletonTrackEntry&) {
  MainGameScript* salon = nullptr;
  if (engine::SceneObject* manager = runtime().find("MainGameManager"))
    salon = manager->getComponent<MainGameScript>();
  if (salon) salon->setAniEnd("shakeend");
  // The salon keeps its fingers for the next hints; anywhere else the finger goes.
  if (!salon || !salon->keepGuideFinger(object())) runtime().destroy(object());
}

void registerTouchEffect(engine::ComponentRegistry& registry) {
  registry.define<TouchEffect>("TouchEffect");
}

}  // namespace nail
