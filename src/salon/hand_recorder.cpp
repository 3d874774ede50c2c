/*
 * Records paint and beads on the nails as they change, then turns a finished photo into the
 * material of a time-lapse. Stamps arrive through the paint coordinator's listener slot and go to
 * history_ under the nail whose surface they hit; beads are instead compared with their last
 * recorded state by noteBeads. takeScene brings the beads up to date, crops the photo, draws once
 * without nails and beads for the background and adds a snapshot of history_. ImageNails must be
 * filled before construction, because the surfaces and bare pictures are taken there once.
 */
#include "salon/hand_recorder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/action_message.hpp"
#include "platform/camera.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"
#include "salon/hand_keepsake.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// The object carrying nail `nail`'s picture and paint: ImageNails names the beads' parent, which is that
// object or a child of it.
engine::SceneObject* nailObject(MainGameScript& salon, int nail) {
  // A negative index becomes a huge unsigned value in the cast, so this one test refuses both ends
  // of the range.
  if (static_cast<std::size_t>(nail) >= salon.ImageNails.size()) return nullptr;
  engine::SceneObject* object = salon.ImageNails[static_cast<std::size_t>(nail)].get();
  if (object && !object->getComponent<engine::PaintSurface>()) object = object->parent();
  return object && object->getComponent<engine::PaintSurface>() ? object : nullptr;
}

engine::PaintSurface* surfaceOf(MainGameScript& salon, int nail) {
  engine::SceneObject* object = nailObject(salon, nail);
  return object ? object->getComponent<engine::PaintSurface>() : nullptr;
}

engine::SpriteRenderer* spriteOf(const engine::ObjectHandle& handle) {
  engine::SceneObject* object = handle.get();
  return object ? object->getComponent<engine::SpriteRenderer>() : nullptr;
}

// The pixels of `area` of `frame`.
engine::Image crop(const engine::Image& frame, const engine::PixelRect& area) {
  // The area must lie inside the frame, since the rows are copied unchecked; takeScene clamps it
  // first. Pixels are four bytes, the last of them alpha.
  engine::Image out(area.w, area.h);
  for (int y = 0; y < area.h; ++y)
    std::memcpy(out.bytes().data() + static_cast<std::size_t>(y) * out.pitch(),
                frame.bytes().data() + static_cast<std::size_t>(area.y + y) * frame.pitch() +
                    static_cast<std::size_t>(area.x) * 4,
                out.pitch());
  // The frame's colours, opaque, as the photo keeps them.
  for (std::size_t i = 3; i < out.bytes().size(); i += 4)
    out.bytes()[i] = 255;
  return out;
}

}  // namespace

// Each pointer shares ownership of the surface's bare picture while pointing at the image inside
// it, so the image lives as long as the history holds it. A nail without a surface or bare picture
// leaves its entry null.
std::array<std::shared_ptr<const engine::Image>, kHistoryNails> HandRecorder::bareNails(
    MainGameScript& salon) {
  std::array<std::shared_ptr<const engine::Image>, kHistoryNails> nails;
  for (int i = 0; i < kHistoryNails; ++i)
    if (engine::PaintSurface* surface = surfaceOf(salon, i); surface && surface->bare())
      nails[static_cast<std::size_t>(i)] =
          std::shared_ptr<const engine::Image>(surface->bare(), &surface->bare()->image());
  return nails;
}

HandRecorder::HandRecorder(MainGameScript& salon)
    : salon_(salon), paint_(engine::PaintCoordinator::of(salon.runtime())), history_(bareNails(salon)) {
  for (int i = 0; i < kHistoryNails; ++i)
    surfaces_[static_cast<std::size_t>(i)] = engine::handleOf(surfaceOf(salon, i));
  // Listening starts last, when surfaces_ is filled and onStamp can match a stamp to its nail.
  paint_.setStampListener(this);
}

HandRecorder::~HandRecorder() {
  // Another recorder may have taken the slot since, for instance one built before this one is
  // destroyed; its registration must stay.
  if (paint_.stampListener() == this) paint_.setStampListener(nullptr);
}

void HandRecorder::onStamp(const engine::PaintSurface& surface, engine::Vec2 point, float pressure,
                           const engine::PaintBrush& brush, engine::PaintTool tool) {
  for (int i = 0; i < kHistoryNails; ++i) {
    // A handle that yields null matches nothing, and a stamp on a surface that is not one of the
    // nails is dropped after the loop.
    if (surfaces_[static_cast<std::size_t>(i)].get() != &surface) continue;
    history_.stamp(i, point, pressure,
                   {.colour = brush.color(),
                    .size = brush.size(),
                    .erase = tool == engine::PaintTool::Erase,
                    .tip = history_.tipIndex(brush.tip())});
    return;
  }
}

void HandRecorder::noteBeads() {
  for (int n = 0; n < kHistoryNails; ++n) {
    const engine::PaintSurface* surface = surfaces_[static_cast<std::size_t>(n)].get();
    if (!surface) continue;
    const engine::SceneObject& nail = surface->object();
    const engine::Vec3 nailScale = nail.lossyScale();
    const float nailDegrees = nail.rotation().eulerZ();
    // Nails count from 0 here but fingers from 1, so nail 0 has the beads of finger 1.
    const std::vector<Bead>& beads = salon_.beads().finger(n + 1);
    int count = 0;
    for (const Bead& bead : beads) {
      if (count >= kHistoryBeads) break;
      engine::SceneObject* node = bead.node.get();
      const engine::SpriteRenderer* look = node ? node->getComponent<engine::SpriteRenderer>() : nullptr;
      // A skipped bead does not advance count, so recorded indices stay without gaps and still
      // follow the stacking order.
      if (!look) continue;
      // The bead as it lies on the nail's picture, whatever objects stand between them.
      const engine::Vec3 at = nail.inverseTransformPoint(node->position());
      const engine::Vec3 scale = node->lossyScale();
      // Angle and scale are relative to the nail: a bead at 100 degrees on a nail at 10 is kept as
      // 90, and a scale of 0.5 on a nail of scale 2 as 0.25. A nail scale of 0 gives 0 instead of
      // a division by zero.
      const BeadState state{.x = at.x,
                            .y = at.y,
                            .degrees = node->rotation().eulerZ() - nailDegrees,
                            .scaleX = nailScale.x != 0 ? scale.x / nailScale.x : 0,
                            .scaleY = nailScale.y != 0 ? scale.y / nailScale.y : 0,
                            .colour = look->color,
                            .shape = history_.shapeIndex(look->sprite)};
      // The count is tested first, so recordedBead is asked only for entries that exist.
      if (count >= history_.recordedBeadCount(n) || !(history_.recordedBead(n, count) == state))
        history_.bead(n, count, state);
      ++count;
    }
    // Removal shows up here: if the middle one of three beads goes, the loop rewrites index 1 with
    // the former third bead, and the count is then noted as 2.
    if (count != history_.recordedBeadCount(n)) history_.beadCount(n, count);
  }
}

std::optional<TimelapseScene> HandRecorder::takeScene(engine::Renderer& renderer,
                                                      const engine::Image& frame) {
  engine::Camera* camera = engine::Camera::main(salon_.runtime());
  engine::SceneObject* panel = salon_.getObject(kCanvasIndex, "PopupResult");
  HandKeepsake* keepsake = panel ? panel->getComponent<HandKeepsake>() : nullptr;
  engine::UIRect* window = keepsake ? keepsake->window.get() : nullptr;
  if (!camera || !window || frame.empty()) return std::nullopt;
  // Catches bead changes made since the last frame step, so the snapshot below agrees with the
  // photo.
  noteBeads();

  // The hand's area in the frame's pixels (screen rectangles count rows from the bottom).
  const engine::Screen& screen = salon_.runtime().screen();
  // The photo may differ in size from the screen: a frame 1080 wide on a screen 540 wide gives a
  // factor of 2.
  const float kx = static_cast<float>(frame.width()) / static_cast<float>(screen.width());
  const float ky = static_cast<float>(frame.height()) / static_cast<float>(screen.height());
  const engine::Rect r = window->screenRect();
  const int x0 = std::clamp(static_cast<int>(std::lround(r.x * kx)), 0, frame.width());
  const int x1 = std::clamp(static_cast<int>(std::lround((r.x + r.w) * kx)), x0, frame.width());
  // With a screen 1000 high, a frame 2000 high and a window at y 100 of height 300, the top row is
  // (1000 - 400) * 2 = 1200 and the bottom edge (1000 - 100) * 2 = 1800.
  const int y0 =
      std::clamp(static_cast<int>(std::lround((static_cast<float>(screen.height()) - (r.y + r.h)) * ky)), 0,
                 frame.height());
  const int y1 = std::clamp(static_cast<int>(std::lround((static_cast<float>(screen.height()) - r.y) * ky)),
                            y0, frame.height());
  if (x1 - x0 < 2 || y1 - y0 < 2) return std::nullopt;
  const engine::PixelRect area{x0, y0, x1 - x0, y1 - y0};

  TimelapseScene scene;
  scene.finished = crop(frame, area);
  // The nails and their beads out of the picture for one drawing, then back, and the frame drawn again as
  // it was, so what the player sees is the photo's frame.
  // Their alphas come back however the drawing ends.
  struct Hidden {
    std::array<engine::SpriteRenderer*, kHistoryNails*(kHistoryBeads + 1)> sprites{};
    std::array<float, kHistoryNails*(kHistoryBeads + 1)> alphas{};
    std::size_t count = 0;
    void hide(engine::SpriteRenderer* sprite) {
      // Once the arrays are full, further sprites are left visible rather than written past the
      // end.
      if (!sprite || count == sprites.size()) return;
      sprites[count] = sprite;
      alphas[count++] = sprite->color.a;
      sprite->color.a = 0;
    }
    void restore() {
      // Going backwards matters if a sprite was hidden twice: its second saved alpha is 0, and the
      // first, true one is written last. Count ends at 0, so the destructor's call after an
      // explicit restore does nothing.
      for (; count > 0; --count)
        sprites[count - 1]->color.a = alphas[count - 1];
    }
    ~Hidden() { restore(); }
  } hidden;
  for (int n = 0; n < kHistoryNails; ++n) {
    engine::SceneObject* object = nailObject(salon_, n);
    engine::SpriteRenderer* nail = object ? object->getComponent<engine::SpriteRenderer>() : nullptr;
    if (nail) {
      // The quad and tint must be read before hide below sets the nail's alpha to 0.
      engine::QuadDraw quad = renderer.spriteQuad(*camera, *nail);
      // From frame pixels to pixels of the cropped area: a centre at x 500 with x0 at 200 becomes
      // 300.
      quad.centre = {quad.centre.x - static_cast<float>(x0), quad.centre.y - static_cast<float>(y0)};
      quad.tint = nail->color;
      scene.nails[static_cast<std::size_t>(n)].quad =
          nail->object().activeInHierarchy() ? quad : engine::QuadDraw{};
    }
    hidden.hide(nail);
    for (const Bead& bead : salon_.beads().finger(n + 1))
      hidden.hide(spriteOf(bead.node));
  }
  renderer.draw();
  const engine::Image bare = renderer.capture();
  // Must come before the second draw, or that frame would lack the nails too.
  hidden.restore();
  renderer.draw();
  scene.background = crop(bare, area);
  scene.history = history_.snapshot();
  return scene;
}

}  // namespace nail
