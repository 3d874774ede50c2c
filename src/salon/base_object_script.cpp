#include "salon/base_object_script.hpp"

#include "core/action_message.hpp"
#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/physics2d.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

void BaseObjectScript::onStart() {
  findController();
}

MainGameScript* BaseObjectScript::findController() {
  engine::SceneObject* manager = runtime().find("MainGameManager");
  mg = engine::handleOf(manager ? manager->getComponent<MainGameScript>() : nullptr);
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
    animator->speed = sp;
    animator->play(aniName);
  }
}

void BaseObjectScript::setStopAni() {
  if (auto* animator = getComponent<engine::Animator>()) animator->stopPlayback();
}

std::vector<std::string> BaseObjectScript::getSplit(const std::string& msg, const std::string& identifier) {
  return splitMessage(msg, identifier);
}

void BaseObjectScript::onUpdate() {
  engine::Runtime& rt = runtime();
  if (!rt.input().pointerWentDown()) return;
  MainGameScript* controller = mg.get();
  if (!controller) return;
  engine::Camera* camera = engine::Camera::main(runtime());
  if (!camera) throw engine::AccessError("touch test: the scene has no main camera");

  const engine::Vec2 screen = rt.input().pointerPosition();
  const engine::Vec3 world = camera->screenToWorldPoint({screen.x, screen.y, 0});
  // The hit list's buffer is kept from tap to tap; it is moved out while the guide runs, in case a handler
  // taps again.
  std::vector<engine::Collider2D*> hits = std::move(hits_);
  engine::Physics2D::overlapPoint(runtime(), world.xy(), hits);

  // The first match leaves STAY, so one tap completes one guide at most.
  for (engine::Collider2D* hit : hits)
    controller->touchGuide(hit->object().name());
  hits.clear();
  hits_ = std::move(hits);
}

void registerBaseObjectScript(engine::ComponentRegistry& registry) {
  registry.define<BaseObjectScript>("BaseObjectScript")
      .op("setActionInfo", &BaseObjectScript::setActionInfo)
      .op("setAniEnd", &BaseObjectScript::setAniEnd)
      .op("shakeObject", &BaseObjectScript::shakeObject)
      .op("setPlayAni",
          static_cast<void (BaseObjectScript::*)(const std::string&)>(&BaseObjectScript::setPlayAni))
      .op("setStopAni", &BaseObjectScript::setStopAni);
}

}  // namespace nail
