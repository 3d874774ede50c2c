// The work trays, the result and the exit confirmation.
#include <string>

#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/animator.hpp"
#include "platform/control.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

template <class T>
void setVisible(const engine::Handle<T>& component, bool visible) {
  if (T* c = component.get()) c->object().setActive(visible);
}

// Plays `state` on the animator of `node` from its start; nothing when the node has no animator.
void playOn(engine::SceneObject& node, const std::string& state) {
  if (auto* animator = node.getComponent<engine::Animator>()) animator->play(state);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The work trays.

engine::SceneObject* MainGameScript::currentTray() {
  if (curWork == kWorkBeads) return getObject(kCanvasIndex, "PopupBeads");
  if (curWork == kWorkPolish) return getObject(kCanvasIndex, "PopupManicure");
  return nullptr;
}

void MainGameScript::showPopup(bool bShow) {
  engine::SceneObject* tray = currentTray();
  setVisible(tray, bShow);
  if (tray && bShow) reopenTray(*tray);
}

void MainGameScript::exePopup(const std::string& ani) {
  if (curWork != kWorkPolish && curWork != kWorkBeads) return;
  const int work = curWork;
  if (engine::SceneObject* tray = currentTray()) {
    if (ani == "open") {
      tray->setActive(true);
      reopenTray(*tray);
    } else if (ani == "close") {
      closeTray(*tray);
    }
    playOn(*tray, ani);
  }
  // The tray's state follows its opening even when the scene has no tray to show. "close" and the rest only
  // play: the authored messages hide the tray ("func/hidePopup") or its animation takes it out of view.
  if (ani != "open") return;
  if (work == kWorkPolish)
    trayOpeningStep();
  else
    beadTrayOpeningStep();
}

// A closed tray's animation only takes it out of the 16:9 view; on a wider screen it would still show in the
// bars, and a press there (or on the tray sliding out) would choose a polish with no finger open. So its
// controls go off with the close, and the tray itself once the close has played.
void MainGameScript::closeTray(engine::SceneObject& tray) {
  for (const ClosingTray& closing : closingTrays_)
    if (closing.tray.get() == &tray) return;
  ClosingTray closing{tray.handle(), {}};
  tray.walk([&closing](engine::SceneObject& o) {
    for (const auto& component : o.components())
      if (component->enabled() && dynamic_cast<const engine::Control*>(component.get()))
        closing.controls.emplace_back(component);
  });
  for (const auto& control : closing.controls)
    control->setEnabled(false);
  closingTrays_.push_back(std::move(closing));
}

void MainGameScript::reopenTray(engine::SceneObject& tray) {
  for (auto it = closingTrays_.begin(); it != closingTrays_.end(); ++it) {
    if (it->tray.get() != &tray) continue;
    for (const auto& control : it->controls)
      if (engine::Component* c = control.get()) c->setEnabled(true);
    closingTrays_.erase(it);
    return;
  }
}

void MainGameScript::putClosedTraysAway() {
  for (std::size_t i = 0; i < closingTrays_.size();) {
    engine::SceneObject* tray = closingTrays_[i].tray.get();
    if (!tray) {
      closingTrays_.erase(closingTrays_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const auto* animator = tray->getComponent<engine::Animator>();
    if (tray->activeSelf() && animator && animator->currentState() != "close") {
      reopenTray(*tray);  // takes entry i out
      continue;
    }
    if (tray->activeSelf() && (!animator || !animator->isPlaying())) tray->setActive(false);
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The result.

void MainGameScript::TransitionFillCallback() {
  hideObject();
  setVisible(ButtonBack, false);
  setVisible(getObject(kCanvasIndex, "PopupResult"), true);
  ChangeBG(1);
  setVisible(EffectObject.get(), true);
  SoundManager& sound = Singleton<SoundManager>::Instance(runtime());
  sound.Play("snd_46", true, false, 0, nullptr, 1.0f);
  sound.Play("ending", false, false, 0, nullptr, 1.0f);
  // A table without a hand skips only this step: the reveal below must still run, or the tiles would stay.
  if (engine::SceneObject* hand = mainObjects.empty() ? nullptr : mainObjects[kHandIndex].get())
    playOn(*hand, "resultPos");
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  if (transition.getTransitionMode() == 1) transition.startTransition(1, "");
}

void MainGameScript::hideResult() {
  if (engine::SceneObject* panel = getObject(kCanvasIndex, "PopupResult")) {
    setVisible(findChildObject(panel, "ButtonCamera"), false);
    setVisible(findChildObject(panel, "ButtonMenu"), false);
  }
  setVisible(EffectObject.get(), false);
}

void MainGameScript::showResult() {
  if (engine::SceneObject* panel = getObject(kCanvasIndex, "PopupResult")) {
    setVisible(findChildObject(panel, "ButtonCamera"), true);
    setVisible(findChildObject(panel, "ButtonMenu"), true);
  }
  setVisible(EffectObject.get(), true);
}

void MainGameScript::btnResult(int Val) {
  // The result's buttons show as soon as the screen is covered; while the tiles still go away, the
  // confirmation would stop game time with the rest of them standing over its buttons.
  if (Singleton<TransitionScript>::Instance(runtime()).getTransition()) return;
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  if (Val == 2) openExitConfirmation(kExitToGuest);
}

// ---------------------------------------------------------------------------------------------------------------
// Back and the exit confirmation.

void MainGameScript::backButton() {
  if (isPause) return;
  switch (gameState) {
    case GAME_STATE::PAINTING:
      curWork = kWorkPolish;
      exePopup("close");
      closeManicure(currentFingeridx);
      break;
    case GAME_STATE::BEADSING:
      onMoveManicure();
      break;
    case GAME_STATE::POPUPEXIT:
      cancleExitGame();
      break;
    default:
      openExitConfirmation(kExitToStageSelection);
      break;
  }
}

void MainGameScript::openExitConfirmation(int kind) {
  popupKind = kind;
  pregameState = gameState;
  setState(GAME_STATE::POPUPEXIT);
  setVisible(popupExit.get(), true);
  // Everything that counts game time stands still behind the panel; its controls keep working.
  runtime().clock().setTimeScale(0);
  setVisible(EffectObject.get(), false);
}

void MainGameScript::cancleExitGame() {
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  setState(pregameState);
  setVisible(popupExit.get(), false);
  runtime().clock().setTimeScale(1);
  if (gameState == GAME_STATE::RESULT) setVisible(EffectObject.get(), true);
}

void MainGameScript::exitGame() {
  // Game time runs again before the next scene, so it starts at normal speed.
  runtime().clock().setTimeScale(1);
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  if (popupKind == kExitToGuest) {
    // The "ending" music goes on into the guest's room.
    transition.startTransition(2, "GuestsatisfactionScene");
  } else if (popupKind == kExitToStageSelection) {
    Singleton<SoundManager>::Instance(runtime()).Play("shopbgm", false, false, 0, nullptr, 1.0f);
    transition.startTransition(2, "MainMenu2Scene");
  }
}

}  // namespace nail
