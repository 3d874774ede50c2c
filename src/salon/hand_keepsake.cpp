#include "salon/hand_keepsake.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/game_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/errors.hpp"
#include "platform/image.hpp"
#include "platform/registry.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"

namespace nail {

void HandKeepsake::onEnable() {
  startRoutine("keep", keep());
}

engine::TimedRoutine HandKeepsake::keep() {
  // The result is shown while the tiles still cover the screen, and they go away after that: wait a frame for
  // the reveal to begin, then until it is over; the hand is then in its result pose.
  do {
    co_await engine::NextFrame{};
  } while (Singleton<TransitionScript>::Instance(runtime()).getTransition());
  co_await engine::WaitForEndOfFrame{};
  engine::Renderer* renderer = runtime().renderer();
  if (!renderer) co_return;
  if (engine::SceneObject* panel = cover.get(); panel && panel->activeInHierarchy()) co_return;
  engine::UIRect* area = window.get();
  if (!area) throw engine::AccessError("HandKeepsake on '" + object().name() + "': its window is not set");

  const engine::Image frame = renderer->capture();
  const engine::Rect r = area->screenRect();
  // Screen rectangles count rows from the bottom, images from the top.
  const int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, frame.width());
  const int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.w)), 0, frame.width());
  const int y0 = std::clamp(frame.height() - static_cast<int>(std::lround(r.y + r.h)), 0, frame.height());
  const int y1 = std::clamp(frame.height() - static_cast<int>(std::lround(r.y)), 0, frame.height());
  if (x1 <= x0 || y1 <= y0) co_return;
  engine::Image kept(x1 - x0, y1 - y0);
  for (int y = y0; y < y1; ++y)
    std::memcpy(
        kept.bytes().data() + static_cast<std::size_t>(y - y0) * kept.pitch(),
        frame.bytes().data() + static_cast<std::size_t>(y) * frame.pitch() + static_cast<std::size_t>(x0) * 4,
        kept.pitch());
  Singleton<GameManager>::Instance(runtime()).FinishedHand =
      std::make_shared<const engine::Picture>("", std::move(kept));
}

void registerHandKeepsake(engine::ComponentRegistry& registry) {
  registry.define<HandKeepsake>("HandKeepsake")
      .field("window", &HandKeepsake::window)
      .field("cover", &HandKeepsake::cover);
}

}  // namespace nail
