// The painting package's coordinator (brush, shared tool, surfaces) and its pointer relay.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/camera.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace engine {

// Turns the primary pointer's events into brush strokes on the registered surfaces. The relay
// translates each pointer event into paint reports, keeps them as the frame's list and passes them
// to the runtime's one coordinator, which fans them out to the surfaces it holds by handle. A
// press must come before its drags and a release after them, since these begin and end the stroke
// on each surface. The shared tool reaches surfaces both when it is set and when they register.
void FieldCodec<PaintTool>::read(const Json& j, PaintTool& out, LoadContext& ctx) {
  if (!j.is_string()) ctx.fail("expected \"brush\" or \"erase\", got " + detail::jsonKind(j));
  const std::string name = j.get<std::string>();
  if (name == "brush")
    out = PaintTool::Brush;
  else if (name == "erase")
    out = PaintTool::Erase;
  else
    ctx.fail("unknown paint tool '" + name + "' (expected \"brush\" or \"erase\")");
}

// --- The coordinator

PaintCoordinator& PaintCoordinator::of(Runtime& runtime) {
  return *runtime.service<PaintCoordinator>(
      [&runtime] { return std::make_shared<PaintCoordinator>(runtime); });
}

void PaintCoordinator::setMinSize(float minSize) {
  if (!std::isfinite(minSize) || !(minSize > 0))
    throw std::invalid_argument("the minimum brush size must be a positive number, got " +
                                std::to_string(minSize));
  // Raising the minimum to 0.3 lifts a brush of 0.1 to 0.3; lowering it later leaves the brush at
  // 0.3.
  brush_.minSize_ = minSize;
  brush_.size_ = std::max(brush_.size_, minSize);
}

void PaintCoordinator::setTool(PaintTool tool) {
  // Stored even while sharing is off, so surfaces that register once sharing is on again take this
  // tool.
  tool_ = tool;
  if (!settings_.useSharedSettings) return;
  for (const auto& s : surfaces_)
    if (PaintSurface* surface = s.get()) surface->tool = tool;
}

std::size_t PaintCoordinator::surfaceCount() const {
  return surfaces_.size();
}

PaintSurface* PaintCoordinator::surface(std::size_t index) const {
  if (index >= surfaces_.size())
    throw AccessError("paint surface index " + std::to_string(index) + " is outside 0 .. " +
                      std::to_string(surfaces_.size()) + " (exclusive)");
  // Null when the surface was destroyed and its handle has not been pruned yet by add or remove,
  // so callers check it.
  return surfaces_[index].get();
}

void PaintCoordinator::add(PaintSurface& surface) {
  // Dropping the surface's own entry first keeps it in the list once, however often it registers;
  // registering again moves it to the end.
  std::erase_if(surfaces_, [&](const Handle<PaintSurface>& h) { return !h || h.get() == &surface; });
  surfaces_.push_back(handleOf(&surface));
  if (settings_.useSharedSettings) surface.tool = tool_;
}

void PaintCoordinator::remove(PaintSurface& surface) {
  std::erase_if(surfaces_, [&](const Handle<PaintSurface>& h) { return !h || h.get() == &surface; });
}

void PaintCoordinator::handle(const PaintInputEvent& event) {
  // By index: a surface's stroke never changes the list, but a handle may read as none after a destroy.
  switch (event.kind) {
    case PaintInputEvent::Kind::Update:
      return;
    case PaintInputEvent::Kind::Hover:
      hover_ = event.position;
      return;
    case PaintInputEvent::Kind::Press:
      for (std::size_t i = 0; i < surfaces_.size(); ++i)
        if (PaintSurface* s = surfaces_[i].get()) s->beginStroke();
      return;
    case PaintInputEvent::Kind::Drag:
      for (std::size_t i = 0; i < surfaces_.size(); ++i)
        if (PaintSurface* s = surfaces_[i].get())
          if (auto point = s->surfacePointAt(event.position)) s->strokeTo(*point, event.pressure);
      return;
    case PaintInputEvent::Kind::Release:
      for (std::size_t i = 0; i < surfaces_.size(); ++i)
        if (PaintSurface* s = surfaces_[i].get()) s->endStroke();
      return;
  }
}

// --- The relay

Vec2 PaintInputRelay::screenOffset() const {
  const Camera* camera = Camera::main(runtime());
  if (!camera) return {};
  const float k = camera->pixelsPerUnit();
  // The offset is given in world axes, so the camera's rotation is undone before scaling. With a
  // camera turned 90 degrees and one pixel per unit, (-60, 55) becomes (55, 60).
  const Vec3 turned = camera->object().rotation().inverse().rotate({strokeOffset.x, strokeOffset.y, 0});
  return {turned.x * k, turned.y * k};
}

void PaintInputRelay::onCreate() {
  // A frame with all four pointer events makes five reports, so the list does not grow during
  // painting.
  events_.reserve(8);
  runtime().pointers().listen(*this, PointerReach::Screen);
}

void PaintInputRelay::onDisable() {
  events_.clear();
  if (!object().inScene()) return;
  if (auto coordinator = runtime().findService<PaintCoordinator>())
    coordinator->handle({PaintInputEvent::Kind::Release, coordinator->hoverPosition(), 0});
}

void PaintInputRelay::report(PaintCoordinator& coordinator, PaintInputEvent event) {
  events_.push_back(event);
  coordinator.handle(event);
}

PointerReply PaintInputRelay::onPointer(const PointerEvent& event) {
  if (!event.primary) return PointerReply::Pass;
  using Kind = PointerEvent::Kind;
  using Report = PaintInputEvent::Kind;
  PaintCoordinator& coordinator = PaintCoordinator::of(runtime());
  const Vec2 p = event.screen;
  switch (event.kind) {
    case Kind::Hover:
      // The frame's first report: the list starts afresh.
      events_.clear();
      report(coordinator, {Report::Update, p, 0});
      report(coordinator, {Report::Hover, p, 0});
      break;
    case Kind::Down:
      report(coordinator, {Report::Press, p, 1});
      break;
    case Kind::Held:
      // Only drags are shifted: a finger at (500, 300) with offset (-60, 55) at one pixel per unit
      // paints at (440, 355).
      report(coordinator, {Report::Drag, p + screenOffset(), 1});
      break;
    case Kind::Up:
      report(coordinator, {Report::Release, p, 0});
      break;
  }
  return PointerReply::Pass;
}

void registerPaintTypes(ComponentRegistry& registry) {
  registry.define<PaintSurface>("PaintSurface").field("tool", &PaintSurface::tool);
  registry.define<PaintInputRelay>("PaintInputRelay").field("strokeOffset", &PaintInputRelay::strokeOffset);
}

}  // namespace engine
