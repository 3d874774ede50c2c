/*
 * Relays an animation event's message to the stage selection's controller, looked up once at
 * creation and kept as a handle.
 */
#include "flow/ani_script.hpp"

#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void AniScript::onCreate() {
  engine::SceneObject* manager = runtime().find(kStageSelectManager);
  mg = engine::handleOf(manager ? manager->getComponent<MainMenuScript2>() : nullptr);
}

void AniScript::setAniEnd(const std::string& msg) {
  // Resolved on each event, so a controller destroyed since creation is skipped.
  if (MainMenuScript2* controller = mg.get()) controller->setAniAction(msg);
}

void registerAniScript(engine::ComponentRegistry& registry) {
  registry.define<AniScript>("AniScript").op("setAniEnd", &AniScript::setAniEnd);
}

}  // namespace nail
