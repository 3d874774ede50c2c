/*
 * Each enable picks one of two pairs of text ids by the controller's exit kind and gives it to the
 * title and question, while notePictures names both pairs ahead of that choice.
 */
#include "salon/exit_panel_words.hpp"

#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "salon/main_game_script.hpp"
#include "salon/salon_exit.hpp"

namespace nail {

// The choice is made only here, so a kind that changes while the panel stays enabled leaves the
// words as they were.
void ExitPanelWords::onEnable() {
  MainGameScript* controller = game.get();
  if (!controller)
    throw engine::AccessError("ExitPanelWords on '" + object().name() + "': its game controller is gone");
  // Any kind other than kExitToGuest gets the leaving words.
  const bool onward = controller->exit().popupKind() == kExitToGuest;
  if (engine::LocalizedImage* text = title.get()) text->setText(onward ? onwardTitle : leaveTitle);
  if (engine::LocalizedImage* text = question.get()) text->setText(onward ? onwardQuestion : leaveQuestion);
}

// An id that onEnable can set belongs here too.
void ExitPanelWords::notePictures() const {
  if (const engine::LocalizedImage* text = title.get()) {
    text->notePicture(leaveTitle);
    text->notePicture(onwardTitle);
  }
  if (const engine::LocalizedImage* text = question.get()) {
    text->notePicture(leaveQuestion);
    text->notePicture(onwardQuestion);
  }
}

// These names are the keys used in authored scenes.
void registerExitPanelWords(engine::ComponentRegistry& registry) {
  registry.define<ExitPanelWords>("ExitPanelWords")
      .field("game", &ExitPanelWords::game)
      .field("title", &ExitPanelWords::title)
      .field("question", &ExitPanelWords::question)
      .field("leaveTitle", &ExitPanelWords::leaveTitle)
      .field("leaveQuestion", &ExitPanelWords::leaveQuestion)
      .field("onwardTitle", &ExitPanelWords::onwardTitle)
      .field("onwardQuestion", &ExitPanelWords::onwardQuestion);
}

}  // namespace nail
