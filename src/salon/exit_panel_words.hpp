// The salon's exit confirmation says what confirming will do: when the result's onward button opened it, the
// panel asks whether to finish and show the guest; when back opened it, whether to leave the salon. It looks
// at the way the controller opened it (popupKind) each time the panel is shown (the controller sets it before
// showing it).
//
//   {"name": "PopupExit", "components": [..., {"type": "ExitPanelWords", "game": "MainGameManager",
//     "title": "exit.title", "question": "exit.question",
//     "leaveTitle": "popup.paused", "leaveQuestion": "popup.leaveSalon",
//     "onwardTitle": "result.title", "onwardQuestion": "popup.showGuest"}]}
#pragma once

#include <string>

#include "platform/handle.hpp"
#include "platform/localized_image.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class MainGameScript;

class ExitPanelWords : public engine::Component {
 public:
  // The salon controller whose popupKind decides the words.
  engine::Handle<MainGameScript> game;
  // The panel's title and question; either may be left out.
  engine::Handle<engine::LocalizedImage> title;
  engine::Handle<engine::LocalizedImage> question;
  // Text ids for leaving the salon (back) and for going on to the guest (the result).
  std::string leaveTitle = "popup.paused";
  std::string leaveQuestion = "popup.leaveSalon";
  std::string onwardTitle = "result.title";
  std::string onwardQuestion = "popup.showGuest";

  // Notes the pictures of all four texts, for its scene's load to decode (the panel waits hidden).
  void notePictures() const;

 protected:
  void onEnable() override;
};

// Registers ExitPanelWords with its authored fields.
void registerExitPanelWords(engine::ComponentRegistry& registry);

}  // namespace nail
