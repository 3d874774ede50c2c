/*
 * Runs the main menu scene on two guards: the shared transition's running state and isPause.
 * Opening the exit confirmation raises isPause and its callback lowers it; in between, the start
 * button, the settings button and the back key do nothing. Leaving for the stage selection and the
 * reveal on arrival both go through the one TransitionScript.
 */
#include "flow/main_menu_script.hpp"

#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "flow/popup_game_exit.hpp"
#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void MainMenuScript::onCreate() {
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(nullptr);
  transition.SetEndCallback(nullptr);
  // The callbacks are cleared first, so a reveal started here cannot run one that was left on the
  // shared transition.
  if (transition.getTransitionMode() == 1) transition.startTransition(TransitionKind::Reveal, "");
  Singleton<SoundManager>::Instance(runtime()).playMusic("shopbgm");
}

void MainMenuScript::onUpdate() {
  // openPopupExit tests only isPause, so the back key's transition test has to be made here.
  if (Singleton<TransitionScript>::Instance(runtime()).getTransition()) return;
  if (runtime().input().backWentDown()) openPopupExit();
}

void MainMenuScript::OnStartBtn() {
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  if (isPause || transition.getTransition()) return;
  transition.startTransition(TransitionKind::Fill, "MainMenu2Scene");
}

void MainMenuScript::startPopupSet() {
  if (isPause) return;
  // Resolved before the click, so a missing popup throws without a sound.
  engine::SceneObject& popup = popupSet();
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  popup.setActive(true);
}

void MainMenuScript::cancelPopupSet() {
  engine::SceneObject& popup = popupSet();
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  popup.setActive(false);
}

void MainMenuScript::openPopupExit() {
  if (isPause) return;
  openExitPopup(PopupExit, methodCallback(*this, &MainMenuScript::callbackPopup), "MainMenuScript");
  // Set only after the popup has opened: if opening throws, the menu is not left paused.
  isPause = true;
}

void MainMenuScript::callbackPopup(int reval) {
  (void)reval;
  isPause = false;
}

engine::SceneObject& MainMenuScript::popupSet() const {
  engine::SceneObject* popup = PopupSet.get();
  if (!popup) throw engine::AccessError("MainMenuScript.PopupSet is not set or was destroyed");
  return *popup;
}

void registerMainMenuScript(engine::ComponentRegistry& registry) {
  registry.define<MainMenuScript>("MainMenuScript")
      .field("PopupSet", &MainMenuScript::PopupSet)
      .field("PopupExit", &MainMenuScript::PopupExit)
      .op("OnStartBtn", &MainMenuScript::OnStartBtn)
      .op("startPopupSet", &MainMenuScript::startPopupSet)
      .op("cancelPopupSet", &MainMenuScript::cancelPopupSet)
      .op("openPopupExit", &MainMenuScript::openPopupExit)
      .op("callbackPopup", &MainMenuScript::callbackPopup);
}

}  // namespace nail
