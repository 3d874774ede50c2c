#include "core/turn_phone_hint.hpp"

#include "core/screen_fitting.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace nail {

void TurnPhoneHint::onStart() {
  if (isRegisteredInstance()) fit();
}

void TurnPhoneHint::onScreenResized() {
  if (isRegisteredInstance()) fit();
}

void TurnPhoneHint::fit() {
  engine::SceneObject* shown = plaque.get();
  if (!shown) throw engine::AccessError("TurnPhoneHint: the plaque is not set or was destroyed");
  const engine::Canvas* canvas = getComponent<engine::Canvas>();
  if (!canvas) throw engine::AccessError("TurnPhoneHint: its object '" + object().name() + "' has no Canvas");
  const engine::Screen& screen = runtime().screen();
  if (!upright(screen.width(), screen.height())) {
    shown->setActive(false);
    return;
  }
  // Upright, screen fitting keeps a 16:9 view across the whole width, centred; the bar below it runs from the
  // view's bottom edge to the screen's. In canvas units (the canvas is centred on the screen):
  const engine::Vec2 size = canvas->size();
  const float viewHeight = size.x / kAspect16x9;
  const float barTop = -viewHeight / 2, barBottom = -size.y / 2;
  shown->setLocalPosition({0, (barTop + barBottom) / 2, 0});
  shown->setActive(true);
}

void registerTurnPhoneHint(engine::ComponentRegistry& registry) {
  registry.define<TurnPhoneHint>("TurnPhoneHint")
      .field("plaque", &TurnPhoneHint::plaque)
      .op("fit", &TurnPhoneHint::fit);
}

}  // namespace nail
