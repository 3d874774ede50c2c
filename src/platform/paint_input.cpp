// The painting package's coordinator (brush, shared tool, surfaces) and its pointer relay.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/camera.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace engine {

// The match is exact, case included: "Brush" is refused.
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

// The check comes before either assignment, so a refused value changes nothing. A brush of size
// 0.5 given a minimum of 0.7 grows to 0.7, and lowering the minimum afterwards does not shrink it
// back.
void PaintCoordinator::setMinSize(float minSize) {
  if (!std::isfinite(minSize) || !(minSize > 0))
    throw std::invalid_argument("the minimum brush size must be a positive number, got " +
                                std::to_string(minSize));
  brush_.minSize_ = minSize;
  brush_.size_ = std::max(brush_.size_, minSize);
}

// The tool is remembered even while settings are not shared, and add() hands it to surfaces that
// register once sharing is on. Switching sharing on does not by itself touch the surfaces already
// listed; the next setTool does.
void PaintCoordinator::setTool(PaintTool tool) {
  tool_ = tool;
  if (!settings_.useSharedSettings) return;
  for (const auto& s : surfaces_)
    if (PaintSurface* surface = s.get()) surface->tool = tool;
}

std::size_t PaintCoordinator::surfaceCount() const {
  return surfaces_.size();
}

// The result can be null for an index in range: a handle that reads as none stays listed until the
// next add or remove sweeps it out.
PaintSurface* PaintCoordinator::surface(std::size_t index) const {
  if (index >= surfaces_.size())
    throw AccessError("paint surface index " + std::to_string(index) + " is outside 0 .. " +
                      std::to_string(surfaces_.size()) + " (exclusive)");
  return surfaces_[index].get();
}

void PaintCoordinator::add(PaintSurface& surface) {
  // Dropping an earlier entry of the same surface keeps it listed once; listed twice, it would get
  // each drag twice. A surface that registers again moves to the end.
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
    // Only opens the strokes: the press position is not used, and the first stamp waits for a
    // drag.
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

void PaintInputRelay::setCanvas(Canvas* c) {
  canvas = handleOf(c);
}

Rect PaintInputRelay::canvasRect() const {
  const Screen& screen = runtime().screen();
  const auto screenW = static_cast<float>(screen.width()), screenH = static_cast<float>(screen.height());
  const Canvas* c = canvas.get();
  if (!c) return {0, 0, screenW, screenH};
  if (const UIRect* rect = c->getComponent<UIRect>()) return rect->screenRect();
  // Without a UIRect the object's position is taken as the centre. A 1920 x 1080 canvas at scale
  // 0.5 and position (480, 270) gives w = 960, h = 540 and a corner at (0, 0).
  const Vec2 size = c->size(), scale = c->scale();
  const float w = size.x * scale.x, h = size.y * scale.y;
  const Vec3 at = c->object().position();
  return {at.x - w / 2, at.y - h / 2, w, h};
}

void PaintInputRelay::onCreate() {
  // A frame makes five reports at most, and clear() keeps the capacity, so onUpdate does not
  // allocate for them.
  events_.reserve(8);
}

void PaintInputRelay::onDisable() {
  events_.clear();
  if (!object().inScene()) return;
  // Looked up instead of going through of(), which would make a coordinator just to end a stroke
  // that cannot exist. The release position plays no part in ending strokes, so the last hover
  // serves.
  if (auto coordinator = runtime().findService<PaintCoordinator>())
    coordinator->handle({PaintInputEvent::Kind::Release, coordinator->hoverPosition(), 0});
}

void PaintInputRelay::onUpdate() {
  events_.clear();
  const Input& in = runtime().input();
  const Vec2 p = in.pointerPosition();
  const Rect r = canvasRect();
  // The paint lands up and to the left of the finger, so the finger does not hide it; the press and release
  // offsets come from the canvas's origin, the drag offset from its size.
  const Vec2 originOffset{-60 * r.x / 1920, 55 * r.y / 1080};
  // For a canvas covering a 1920 x 1080 screen the origin offset is (0, 0) and this one (-60, 55):
  // with the pointer at (500, 400) the press is reported there and the drag at (440, 455). A 960 x
  // 540 canvas halves the drag offset to (-30, 27.5).
  const Vec2 sizeOffset{-60 * r.w / 1920, 55 * r.h / 1080};
  events_.push_back({PaintInputEvent::Kind::Update, p, 0});
  events_.push_back({PaintInputEvent::Kind::Hover, p, 0});
  // Press, drag, release must stay in this order: handle() replays the list as it stands, so a
  // drag in the press frame falls inside the new stroke, and one in the release frame still
  // belongs to the old.
  if (in.pointerWentDown()) events_.push_back({PaintInputEvent::Kind::Press, p + originOffset, 1});
  if (in.pointerHeld()) events_.push_back({PaintInputEvent::Kind::Drag, p + sizeOffset, 1});
  if (in.pointerWentUp()) events_.push_back({PaintInputEvent::Kind::Release, p + originOffset, 0});
  PaintCoordinator& coordinator = PaintCoordinator::of(runtime());
  for (const PaintInputEvent& e : events_)
    coordinator.handle(e);
}

// The quoted names are the keys scene files use, so renaming one breaks the scenes that carry it.
// The value of "tool" goes through the FieldCodec above.
void registerPaintTypes(ComponentRegistry& registry) {
  registry.define<PaintSurface>("PaintSurface").field("tool", &PaintSurface::tool);
  registry.define<PaintInputRelay>("PaintInputRelay").field("canvas", &PaintInputRelay::canvas);
}

}  // namespace engine
