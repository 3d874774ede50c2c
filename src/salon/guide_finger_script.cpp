#include "salon/guide_finger_script.hpp"

#include "platform/animator.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "salon/base_object_script.hpp"

namespace nail {

void GuideFingerScript::onStart() {
  // Without an animator the hint could never end; that is bad content and fails here, visibly.
  object().requireComponent<engine::Animator>().play(effectState);
}

void GuideFingerScript::onUpdate() {
  if (finished_) return;
  auto& animator = object().requireComponent<engine::Animator>();
  // A state counts as playing from the moment it is played until its clip ends (its last pose then holds), so
  // this first runs while the effect plays and finishes once it is over or another state took its place.
  if (animator.currentState() == effectState && animator.isPlaying()) return;
  finish();
}

void GuideFingerScript::finish() {
  finished_ = true;
  if (auto* relay = getComponent<BaseObjectScript>()) relay->setAniEnd("shakeend");
  runtime().destroy(object());
}

void registerGuideFingerScript(engine::ComponentRegistry& registry) {
  registry.define<GuideFingerScript>("GuideFingerScript")
      .field("effectState", &GuideFingerScript::effectState);
}

}  // namespace nail
