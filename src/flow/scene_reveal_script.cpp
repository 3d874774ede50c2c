/*
 * Drops both callbacks of the shared transition before asking for a reveal, and asks only when the
 * screen was left covered, so a scene entered directly shows at once.
 */
#include "flow/scene_reveal_script.hpp"

#include "flow/transition_script.hpp"
#include "platform/registry.hpp"

namespace nail {

void SceneRevealScript::onStart() {
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(nullptr);
  transition.SetEndCallback(nullptr);
  if (transition.getTransitionMode() == 1) transition.startTransition(1, "");
}

void registerSceneRevealScript(engine::ComponentRegistry& registry) {
  registry.define<SceneRevealScript>("SceneRevealScript");
}

}  // namespace nail
