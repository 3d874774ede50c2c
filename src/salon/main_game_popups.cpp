// The work trays, the result and the exit confirmation.
#include "platform/errors.hpp"
#include "salon/action_message.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// The result panel's photo and menu buttons and the effect, shown or hidden together.
void setResultButtons(MainGameScript& mg, bool visible) {
  if (engine::SceneObject* popup = mg.getObject(kCanvasIndex, "PopupResult")) {
    for (const char* name : {"ButtonCamera", "ButtonMenu"})
      if (engine::SceneObject* button = mg.findChildObject(popup, name)) button->setActive(visible);
  }
  engine::SceneObject* effect = mg.EffectObject.get();
  if (!effect) throw engine::AccessError("MainGameScript.EffectObject is empty or destroyed");
  effect->setActive(visible);
}

}  // namespace

void MainGameScript::showPopup(bool) {
  // Filled by the tray work: shows or hides "PopupManicure" or "PopupBeads" by curWork.
  notBuiltYet("showPopup");
}

void MainGameScript::exePopup(const std::string&) {
  // Filled by the tray work: plays the state on the tray of curWork and enters PAINTING or BEADSING on
  // "open".
  notBuiltYet("exePopup");
}

void MainGameScript::backButton() {
  // Filled by the exit work: closes the open tray or opens the exit confirmation by gameState.
  notBuiltYet("backButton");
}

void MainGameScript::TransitionFillCallback() {
  // Filled by the result work: hides the salon objects, shows the result layout, then reveals.
  notBuiltYet("TransitionFillCallback");
}

void MainGameScript::hideResult() {
  setResultButtons(*this, false);
}

void MainGameScript::showResult() {
  setResultButtons(*this, true);
}

}  // namespace nail
