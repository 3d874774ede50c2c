// The result and the exit confirmation.
#include "salon/salon_exit.hpp"

#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/animator.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

SoundManager& sound(engine::Runtime& rt) {
  return Singleton<SoundManager>::Instance(rt);
}

}  // namespace

SalonExit::SalonExit(MainGameScript& salon) : salon_(salon) {}

void SalonExit::layOutResult() {
  engine::Runtime& rt = salon_.runtime();
  salon_.hideObject();
  if (engine::Button* back = salon_.ButtonBack.get()) back->object().setActive(false);
  setVisible(salon_.getObject(kCanvasIndex, "PopupResult"), true);
  salon_.ChangeBG(1);
  setVisible(salon_.EffectObject.get(), true);
  sound(rt).playEffect("snd_46");
  sound(rt).playMusic("ending");
  // A table without a hand skips only this step: the reveal below must still run, or the tiles would stay.
  if (engine::SceneObject* hand = salon_.mainObjects.empty() ? nullptr : salon_.mainObjects[kHandIndex].get())
    if (auto* animator = hand->getComponent<engine::Animator>()) animator->play("resultPos");
  TransitionScript& transition = Singleton<TransitionScript>::Instance(rt);
  if (transition.getTransitionMode() == 1) transition.startTransition(TransitionKind::Reveal, "");
}

void SalonExit::showResultButtons(bool show) {
  if (engine::SceneObject* panel = salon_.getObject(kCanvasIndex, "PopupResult")) {
    setVisible(salon_.findChildObject(panel, "ButtonCamera"), show);
    setVisible(salon_.findChildObject(panel, "ButtonMenu"), show);
  }
  setVisible(salon_.EffectObject.get(), show);
}

void SalonExit::resultButton(int val) {
  engine::Runtime& rt = salon_.runtime();
  // The result's buttons show as soon as the screen is covered; while the tiles still go away, the
  // confirmation would stop game time with the rest of them standing over its buttons.
  if (Singleton<TransitionScript>::Instance(rt).getTransition()) return;
  sound(rt).playEffect("button");
  if (val == 2) open(kExitToGuest);
}

void SalonExit::open(int kind) {
  kind_ = kind;
  // Confirming starts the stage selection's music with the tiles; decoded while the panel shows.
  if (kind == kExitToStageSelection) sound(salon_.runtime()).prepareMusic("shopbgm");
  salon_.handle(SalonEvent::ExitOpened);
  setVisible(salon_.popupExit.get(), true);
  // Everything that counts game time stands still behind the panel; its controls keep working.
  salon_.runtime().clock().setTimeScale(0);
  setVisible(salon_.EffectObject.get(), false);
}

void SalonExit::cancel() {
  engine::Runtime& rt = salon_.runtime();
  sound(rt).playEffect("button");
  salon_.handle(SalonEvent::ExitCancelled);
  setVisible(salon_.popupExit.get(), false);
  rt.clock().setTimeScale(1);
  if (salon_.gameState() == GAME_STATE::RESULT) setVisible(salon_.EffectObject.get(), true);
}

void SalonExit::confirm() {
  engine::Runtime& rt = salon_.runtime();
  // Game time runs again before the next scene, so it starts at normal speed.
  rt.clock().setTimeScale(1);
  TransitionScript& transition = Singleton<TransitionScript>::Instance(rt);
  if (kind_ == kExitToGuest) {
    // The "ending" music goes on into the guest's room.
    transition.startTransition(TransitionKind::Load, "GuestsatisfactionScene");
  } else if (kind_ == kExitToStageSelection) {
    sound(rt).playMusic("shopbgm");
    transition.startTransition(TransitionKind::Load, "MainMenu2Scene");
  }
}

}  // namespace nail
