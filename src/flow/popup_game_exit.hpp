// The exit confirmation shared by the title screen, the main menu and the stage selection. Its owner opens it
// (stopping the game clock and registering a callback); confirming quits the application, cancelling (the
// cancel button or the back key) restarts the clock, hides the popup and tells the owner with 0.
//
//   if (isPause) return;
//   openExitPopup(PopupExit, methodCallback(*this, &MainMenuScript::callbackPopup), "MainMenuScript");
//   isPause = true;
//
// The back-key press that cancels the popup is consumed, so an owner whose frame step runs after the popup's
// in the same frame does not act on it as well (it would reopen the popup or leave the scene).
#pragma once

#include <functional>
#include <string_view>

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class PopupGameExit : public engine::Component {
 public:
  // The popup's own delegate: the owner's method called with 0 when the popup is cancelled.
  using Callback = std::function<void(int)>;

  // The owner's callback; none when empty.
  Callback callback;

  // Stores `cal` (or none) as the callback.
  void SetCallback(Callback cal);
  // The confirm button: the application ends after this frame. No callback, the clock stays stopped.
  void onConfirm();
  // The cancel button and the back key: game clock speed 1, the popup hidden, then the callback with 0.
  void onCancel();

 protected:
  // While the popup is shown: the back key cancels it.
  void onUpdate() override;
  // Destroyed while shown (its scene was unloaded) and not quitting: the game clock runs again.
  void onDestroy() override;
};

// The opening protocol every owner runs after its own isPause guard: the click, the game clock stopped,
// `onCancelled` registered on the popup, the popup shown. Throws AccessError naming `owner`'s PopupExit field
// (before any of that happens) when it is empty, destroyed or holds no PopupGameExit.
void openExitPopup(const engine::ObjectHandle& popupExit, PopupGameExit::Callback onCancelled,
                   std::string_view owner);

// Registers PopupGameExit with the operations its buttons call.
void registerPopupGameExit(engine::ComponentRegistry& registry);

}  // namespace nail
