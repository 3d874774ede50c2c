// The work trays, the result and the exit confirmation.
#include "salon/main_game_script.hpp"

namespace nail {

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

}  // namespace nail
