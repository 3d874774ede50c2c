// Polish painting: the tray's brush, colours and sizes and the brush cursor.
#include "salon/main_game_script.hpp"

namespace nail {

void MainGameScript::paintingSetUp() {
  // Filled by the painting work: brush tip, first polish colour, brush tool, painting input and slider
  // listeners.
  notBuiltYet("paintingSetUp");
}

void MainGameScript::paintingStep() {
  // Filled by the painting work: size panel visibility and the brush cursor following the pointer.
  notBuiltYet("paintingStep");
}

}  // namespace nail
