/*
 * Enabling starts a routine that waits out the display time and then deactivates the object
 * itself, so the message needs no outside call to hide.
 */
#include "salon/popup_message_script.hpp"

#include "platform/registry.hpp"

namespace nail {

void PopupMessageScript::onEnable() {
  startRoutine("hideLater", hideLater());
}

engine::TimedRoutine PopupMessageScript::hideLater() {
  co_await engine::WaitForSeconds{kShownSeconds};
  object().setActive(false);
}

void registerPopupMessageScript(engine::ComponentRegistry& registry) {
  registry.define<PopupMessageScript>("PopupMessageScript");
}

}  // namespace nail
