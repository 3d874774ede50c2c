// Bead decoration: adding, picking, dragging and dropping the beads of the open finger.
#include "salon/main_game_script.hpp"

namespace nail {

void MainGameScript::beadsStep() {
  // Filled by the bead work: the selection panels, picking, dragging and the drop test.
  notBuiltYet("beadsStep");
}

void MainGameScript::openBeads(int) {
  // Kept for the bead tray's controls, which are bound to it; opening the tray is onMoveBeads' work.
}

void MainGameScript::closeBeads(int) {
  // Kept for the bead tray's controls, which are bound to it; closing the tray is exePopup's work.
}

}  // namespace nail
