// Registers every game component type with the engine's component registry.
#include "app/game_registry.hpp"

#include "core/game_manager.hpp"
#include "core/locale_dropdown.hpp"
#include "core/screen_fitting.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "core/turn_phone_hint.hpp"
#include "core/utils_script.hpp"
#include "flow/ani_script.hpp"
#include "flow/image_bg_script.hpp"
#include "flow/main_menu_script.hpp"
#include "flow/main_menu_script2.hpp"
#include "flow/popup_game_exit.hpp"
#include "flow/sound_volume_control.hpp"
#include "flow/splash.hpp"
#include "flow/title_manager_script.hpp"
#include "photo/screen_share.hpp"
#include "platform/engine_types.hpp"
#include "platform/registry.hpp"
#include "salon/base_object_script.hpp"
#include "salon/exit_panel_words.hpp"
#include "salon/guest_satisfaction_script.hpp"
#include "salon/hand_keepsake.hpp"
#include "salon/main_game_script.hpp"
#include "salon/object_shake_script.hpp"
#include "salon/popup_message_script.hpp"
#include "salon/shake_object.hpp"
#include "salon/step_caption.hpp"
#include "salon/touch_effect.hpp"
#include "salon/touch_manicure_script.hpp"

namespace nail {

// Takes the caller's registry and passes that same object to one registration function per call,
// each declared in an app header included above. A new game component type needs both its include
// and its call here; without the call, fullRegistry() would not gain it from this list.
void registerGameTypes(engine::ComponentRegistry& registry) {
  registerGameManager(registry);
  registerSoundManager(registry);
  registerUtilsScript(registry);
  registerScreenFitting(registry);
  registerTurnPhoneHint(registry);
  registerLocaleDropdown(registry);
  registerTransitionScript(registry);
  registerSplash(registry);
  registerTitleManagerScript(registry);
  registerImageBGScript(registry);
  registerPopupGameExit(registry);
  registerMainMenuScript(registry);
  registerMainMenuScript2(registry);
  registerAniScript(registry);
  registerSoundVolumeControl(registry);
  registerMainGameScript(registry);
  registerBaseObjectScript(registry);
  registerPopupMessageScript(registry);
  registerExitPanelWords(registry);
  registerStepCaption(registry);
  registerHandKeepsake(registry);
  registerGuestSatisfactionScript(registry);
  registerObjectShakeScript(registry);
  registerShakeObject(registry);
  registerTouchEffect(registry);
  registerScreenShare(registry);
  registerTouchManicureScript(registry);
}

// Fills a registry the caller owns and may still extend. fullRegistry() goes through here too, so
// both start from the same set of types.
void registerAllTypes(engine::ComponentRegistry& registry) {
  engine::registerEngineTypes(registry);
  registerGameTypes(registry);
}

// The launcher can call this from the content check's worker thread while the main thread builds
// the host. Initialisation of a function's static is thread-safe, so one thread fills the registry
// and the other waits for it.
const engine::ComponentRegistry& fullRegistry() {
  // Binding the static reference to the lambda's result makes registration part of its
  // initialisation, so later calls skip it.
  static const engine::ComponentRegistry& registry = []() -> const engine::ComponentRegistry& {
    // Static because the returned reference outlives the lambda; an ordinary local would leave it
    // dangling.
    static engine::ComponentRegistry types;
    registerAllTypes(types);
    return types;
  }();
  return registry;
}

}  // namespace nail
