// Registers every game component type with the engine's component registry.
#include "app/game_registry.hpp"

#include "core/game_manager.hpp"
#include "core/sound_manager.hpp"
#include "core/utils_script.hpp"
#include "flow/transition_script.hpp"
#include "platform/engine_types.hpp"
#include "platform/registry.hpp"
#include "salon/base_object_script.hpp"
#include "salon/draw_script.hpp"
#include "salon/guide_finger_script.hpp"
#include "salon/main_game_script.hpp"
#include "salon/touch_manicure_script.hpp"

namespace nail {

void registerGameTypes(engine::ComponentRegistry& registry) {
  registerGameManager(registry);
  registerSoundManager(registry);
  registerUtilsScript(registry);
  registerTransitionScript(registry);
  registerMainGameScript(registry);
  registerBaseObjectScript(registry);
  registerGuideFingerScript(registry);
  registerTouchManicureScript(registry);
  registerDrawScript(registry);
}

void registerAllTypes(engine::ComponentRegistry& registry) {
  engine::registerEngineTypes(registry);
  registerGameTypes(registry);
}

const engine::ComponentRegistry& fullRegistry() {
  static const engine::ComponentRegistry& registry = []() -> const engine::ComponentRegistry& {
    static engine::ComponentRegistry types;
    registerAllTypes(types);
    return types;
  }();
  return registry;
}

}  // namespace nail
