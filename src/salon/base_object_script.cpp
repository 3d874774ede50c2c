/*
 * Forwards animation events and presses from an animated object to the salon controller, and lets
 * events drive the object's own animator. Messages reach the controller through controller(),
 * which looks it up on first use when onStart has not run yet; presses use the stored handle as it
 * is. Without a controller or an animator the calls do nothing.
 */
#include "salon/base_object_script.hpp"

#include "core/action_message.hpp"
#include "platform/animator.hpp"
#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"
#include "salon/salon_message_check.hpp"

namespace nail {

void BaseObjectScript::onCreate() {
  runtime().pointers().listen(*this, engine::PointerReach::World);
}

void BaseObjectScript::onStart() {
  findController();
}

MainGameScript* BaseObjectScript::findController() {
  engine::SceneObject* manager = runtime().find("MainGameManager");
  mg = engine::handleOf(manager ? manager->getComponent<MainGameScript>() : nullptr);
  // Set even when nothing was found, so outside the salon later messages do not search the scene
  // again each time.
  lookedUp_ = true;
  return mg.get();
}

MainGameScript* BaseObjectScript::controller() {
  // An object shown in this frame (a tray opening) starts next frame, but its animation plays at once: its
  // first events come before onStart.
  if (MainGameScript* found = mg.get()) return found;
  return lookedUp_ ? nullptr : findController();
}

void BaseObjectScript::setActionInfo(const std::string& msg) {
  if (MainGameScript* c = controller()) c->setAniAction(msg);
}

void BaseObjectScript::setAniEnd(const std::string& msg) {
  if (MainGameScript* c = controller()) c->setAniEnd(msg);
}

void BaseObjectScript::shakeObject() {
  if (auto* animator = getComponent<engine::Animator>()) animator->playIfNotPlaying("anishake");
}

void BaseObjectScript::setPlayAni(const std::string& aniName) {
  if (auto* animator = getComponent<engine::Animator>()) animator->play(aniName);
}

void BaseObjectScript::setPlayAni(const std::string& aniName, float sp) {
  if (auto* animator = getComponent<engine::Animator>()) {
    // The speed is set before play so the new animation starts with it; the one-argument overload
    // leaves the speed alone and so inherits this value.
    animator->speed = sp;
    animator->play(aniName);
  }
}

void BaseObjectScript::setStopAni() {
  if (auto* animator = getComponent<engine::Animator>()) animator->stopPlayback();
}

// Acts only on the primary pointer going down on a target, and passes the event on in each case.
// It reads mg directly, so a press before the first lookup does nothing and does not trigger one.
engine::PointerReply BaseObjectScript::onPointer(const engine::PointerEvent& event) {
  if (event.kind != engine::PointerEvent::Kind::Down || !event.primary || !event.target)
    return engine::PointerReply::Pass;
  // The first match leaves STAY, so one tap completes one guide at most.
  if (MainGameScript* c = mg.get()) c->touchGuide(event.target->name());
  return engine::PointerReply::Pass;
}

void registerBaseObjectScript(engine::ComponentRegistry& registry) {
  // setPlayAni is overloaded, so the cast picks the one-argument form for events; the form with a
  // speed is reachable from code only.
  registry.define<BaseObjectScript>("BaseObjectScript")
      .op("setActionInfo", &BaseObjectScript::setActionInfo)
      .op("setAniEnd", &BaseObjectScript::setAniEnd)
      .op("shakeObject", &BaseObjectScript::shakeObject)
      .op("setPlayAni",
          static_cast<void (BaseObjectScript::*)(const std::string&)>(&BaseObjectScript::setPlayAni))
      .op("setStopAni", &BaseObjectScript::setStopAni)
      .eventCheck("setActionInfo", checkSalonMessage)
      .eventCheck("setPlayAni", checkPlayedState);
}

}  // namespace nail
