// The main menu's controller: the menu music, the start button towards the stage selection through the tile
// transition, the settings popup, and the exit confirmation on the back key.
//
//   {"name": "MainMenuManager", "components": [{"type": "MainMenuScript",
//     "PopupSet": "PopupSet", "PopupExit": "PopupExit"}]}
//   button bindings: {"target": "MainMenuManager", "op": "OnStartBtn"}, "startPopupSet", "cancelPopupSet",
//   "openPopupExit"
//
// The settings popup does not pause the menu: while it is shown the start button and the back key still work.
#pragma once

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class MainMenuScript : public engine::Component {
 public:
  // The settings popup; inactive until opened (authored).
  engine::ObjectHandle PopupSet;
  // The exit confirmation, holding a PopupGameExit; inactive until opened (authored).
  engine::ObjectHandle PopupExit;
  // The exit confirmation is open.
  bool isPause = false;

  // The start button: the fill towards "MainMenu2Scene", unless paused or a transition runs. No click.
  void OnStartBtn();
  // The settings button: the click and the settings popup shown, unless paused.
  void startPopupSet();
  // The settings popup's close button: the click and the popup hidden, paused or not.
  void cancelPopupSet();
  // Also the back key: unless paused, opens the exit confirmation with the game clock stopped.
  void openPopupExit();
  // The exit confirmation was cancelled; `reval` is not read.
  void callbackPopup(int reval);

 protected:
  // The transition protocol of a scene's controller, then the menu music.
  void onCreate() override;
  // The back key opens the exit confirmation (nothing while a transition runs).
  void onUpdate() override;

 private:
  engine::SceneObject& popupSet() const;
};

// Registers MainMenuScript with its authored fields and the operations its buttons call.
void registerMainMenuScript(engine::ComponentRegistry& registry);

}  // namespace nail
