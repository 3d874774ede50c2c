#include "flow/popup_game_exit.hpp"

#include <string>

#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/app.hpp"
#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void PopupGameExit::SetCallback(Callback cal) {
  callback = std::move(cal);
}

void PopupGameExit::onUpdate() {
  engine::Input& input = runtime().input();
  if (!input.backWentDown()) return;
  input.consumeBack();
  onCancel();
}

void PopupGameExit::onDestroy() {
  // Shown when its scene goes (a scene load the covered screen had already asked for): the clock it stopped
  // must not stay stopped in the next scene, which has no popup to cancel.
  if (object().activeSelf() && !runtime().quitRequested() && runtime().clock().timeScale() == 0)
    runtime().clock().setTimeScale(1);
}

void PopupGameExit::onConfirm() {
  runtime().app().quit();
}

void PopupGameExit::onCancel() {
  runtime().clock().setTimeScale(1);
  object().setActive(false);
  // A copy: the owner may register another callback from inside this one.
  if (Callback fired = callback) fired(0);
}

void openExitPopup(const engine::ObjectHandle& popupExit, PopupGameExit::Callback onCancelled,
                   std::string_view owner) {
  engine::SceneObject* popup = popupExit.get();
  if (!popup) throw engine::AccessError(std::string(owner) + ".PopupExit is not set or was destroyed");
  auto* exit = popup->getComponent<PopupGameExit>();
  if (!exit)
    throw engine::AccessError(std::string(owner) + ".PopupExit '" + popup->name() + "' has no PopupGameExit");
  Singleton<SoundManager>::Instance(popup->runtime()).playEffect("button");
  popup->runtime().clock().setTimeScale(0);
  exit->SetCallback(std::move(onCancelled));
  popup->setActive(true);
}

void registerPopupGameExit(engine::ComponentRegistry& registry) {
  registry.define<PopupGameExit>("PopupGameExit")
      .op("onConfirm", &PopupGameExit::onConfirm)
      .op("onCancel", &PopupGameExit::onCancel);
}

}  // namespace nail
