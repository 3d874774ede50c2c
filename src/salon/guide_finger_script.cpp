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
  // Started in onStart, so by now the state has advanced at least once; a held last pose means it is over.
  if (animator.currentState() == effectState && animator.isPlaying()) return;
  finish();
}

void GuideFingerScript::finish() {
  finished_ = true;
  if (auto* relay = getComponent<BaseObjectScript>()) relay->setAniEnd("shakeend");
  engine::runtime().destroy(object());
}

void registerGuideFingerScript(engine::ComponentRegistry& registry) {
  registry.define<GuideFingerScript>("GuideFingerScript")
      .field("effectState", &GuideFingerScript::effectState);
}

}  // namespace nail
