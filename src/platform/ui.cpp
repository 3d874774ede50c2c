/*
 * Lays out canvases in screen pixels, finds which UI object lies under a point, and turns presses
 * on buttons into calls. A canvas sets its object's scale and position, and the rectangles of the
 * objects below it follow from their transforms. uiObjectAt() searches those rectangles; a button
 * walks up from the object hit to decide whether the press is its own, then runs its bindings and
 * listeners. Bindings are read from scene data and checked against the target's components at
 * load, with the same search order that a click uses later.
 */
#include "platform/ui.hpp"

#include <algorithm>
#include <cmath>

#include "platform/camera.hpp"
#include "platform/json_fields.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"

namespace engine {

namespace {

// The search starts at the parent, so a canvas does not count as being under itself.
bool underCanvas(const SceneObject& o) {
  for (const SceneObject* p = o.parent(); p; p = p->parent())
    if (p->getComponent<Canvas>()) return true;
  return false;
}

// `r` turned with the object's rotation about its position (the pivot) contains `screen`.
bool containsTurned(const SceneObject& o, Rect r, Vec2 screen) {
  // The point is turned back instead of the rectangle being turned. With a quarter turn about
  // (100,100), a point at (100,115) is tested as (115,100) and hits a centred rectangle 40 wide
  // and 10 high.
  const Vec3 pivot = o.position();
  const Vec3 local = o.rotation().inverse().rotate({screen.x - pivot.x, screen.y - pivot.y, 0});
  return r.contains({pivot.x + local.x, pivot.y + local.y});
}

// The rectangle of `size` with `pivot` at `at`; negative sizes (mirrored objects) are turned positive.
Rect pivotedRect(Vec3 at, Vec2 size, Vec2 pivot) {
  // Example: at x 100 with pivot 0.5 and width -40, left is 120 and the other edge 80, so the
  // result starts at 80 and is 40 wide.
  const float left = at.x - pivot.x * size.x, bottom = at.y - pivot.y * size.y;
  return {std::min(left, left + size.x), std::min(bottom, bottom + size.y), std::abs(size.x),
          std::abs(size.y)};
}

// Finds the topmost pointer target: canvases are visited in scene order and their objects in drawing order,
// so a later hit is drawn above an earlier one unless its canvas sorts lower.
struct Raycast {
  Vec2 at;
  SceneObject* best = nullptr;
  int bestOrder = 0;

  void world(SceneObject& o) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    if (const Canvas* canvas = o.getComponent<Canvas>()) {
      // A disabled canvas takes its whole subtree out of the search.
      if (!canvas->enabled()) return;
      const std::optional<Rect> clip = canvas->viewClip();
      // Outside its view a clipped canvas is touched only where it fills the screen (a popup's dimming).
      const bool inClip = !clip || (at.x >= clip->x && at.y >= clip->y && at.x < clip->x + clip->w &&
                                    at.y < clip->y + clip->h);
      inCanvas(o, canvas->sortingOrder, inClip);
      // inCanvas() has already walked the subtree. A canvas nested in it is treated as a plain
      // object, under the outer one's order and clip.
      return;
    }
    for (std::size_t i = 0; i < o.childCount(); ++i)
      world(o.child(i));
  }
  void inCanvas(SceneObject& o, int order, bool inClip) {
    if (!o.activeSelf() || o.isDestroyed()) return;
    // Equal orders let the later object win. With hits in orders 0, 5 and 0 the second one stays.
    // The test for no best yet lets a canvas with a negative order win when nothing else is hit.
    if ((!best || order >= bestOrder) && (inClip || fillsScreen(o)) && hits(o)) {
      best = &o;
      bestOrder = order;
    }
    // Children are tried even when the object itself was missed, since they may lie outside its
    // rectangle, and after it, because they are drawn above it.
    for (std::size_t i = 0; i < o.childCount(); ++i)
      inCanvas(o.child(i), order, inClip);
  }
  static bool fillsScreen(const SceneObject& o) {
    const UIRect* rect = o.getComponent<UIRect>();
    return rect && rect->fillScreen;
  }
  bool hits(const SceneObject& o) const {
    // An image alone decides for its object: when it is disabled or no raycast target, a button
    // beside it does not make the object hit. A button counts by its UIRect only where there is no
    // image.
    if (const UIImage* image = o.getComponent<UIImage>()) {
      if (!image->enabled() || !image->raycastTarget) return false;
      const Rect r = image->screenRect();
      return r.w > 0 && r.h > 0 && containsTurned(o, r, at);
    }
    if (const Button* button = o.getComponent<Button>(); button && button->enabled())
      if (const UIRect* rect = o.getComponent<UIRect>()) return rect->containsScreenPoint(at);
    return false;
  }
};

// The button a press on `hit` reaches: the nearest enabled one on the hit object or its ancestors.
Button* buttonOn(SceneObject* hit) {
  // Only enabled() matters here, not interactable: a button that can't be clicked still takes the
  // press instead of leaving it to one further up.
  for (SceneObject* o = hit; o; o = o->parent())
    if (Button* b = o->getComponent<Button>(); b && b->enabled()) return b;
  return nullptr;
}

// Without a component name, the first component that accepts the operation gets the call. With a
// name, the first component of that type decides, and a second one of the same type is not tried.
void callBinding(const ComponentRegistry& registry, const Button::Binding& b) {
  SceneObject* target = b.target.get();
  if (!target) throw AccessError("the target of '" + b.op + "' is missing or destroyed");
  // By index, holding each component: an operation may add components to its own object.
  const auto& list = target->components();
  if (b.component.empty()) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The copy keeps the component alive during the call, even if the operation removes it or
      // makes the list reallocate.
      std::shared_ptr<Component> c = list[i];
      if (registry.invoke(*c, b.op, b.arg)) return;
    }
    throw AccessError("no component of '" + target->name() + "' has an operation '" + b.op + "'");
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::shared_ptr<Component> c = list[i];
    if (c->typeName() != b.component) continue;
    if (!registry.invoke(*c, b.op, b.arg))
      throw AccessError(b.component + " has no operation '" + b.op + "'");
    return;
  }
  throw AccessError("'" + target->name() + "' has no " + b.component);
}

}  // namespace

// --- Canvas

Vec2 Canvas::scale() const {
  const Screen& screen = runtime().screen();
  const auto sw = static_cast<float>(screen.width()), sh = static_cast<float>(screen.height());
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes; the
  // canvas then uses plain pixels.
  if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0)) return {1, 1};
  // Blends the two ratios. With a reference of 800x600 on a 1600x600 screen, 0 gives scale 2, 1
  // gives 1, and 0.5 gives about 1.41.
  const float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // pow keeps the pure cases exact: m = 0 is exactly the width ratio, m = 1 the height ratio.
  const float s = std::pow(sw / referenceResolution.x, 1 - m) * std::pow(sh / referenceResolution.y, m);
  return {s, s};
}

// The screen measured in canvas units: 1600x600 pixels at scale 2 are 800x300 units.
Vec2 Canvas::size() const {
  const Vec2 s = scale();
  const Screen& screen = runtime().screen();
  return {static_cast<float>(screen.width()) / s.x, static_cast<float>(screen.height()) / s.y};
}

void Canvas::place() {
  SceneObject& o = object();
  // A nested canvas keeps its own transform; the outermost one has already applied the screen
  // scale, which would otherwise count twice.
  if (underCanvas(o)) return;
  const Vec2 s = scale();
  Vec3 local{s.x, s.y, 1};
  if (const SceneObject* parent = o.parent()) {
    const Vec3 ps = parent->lossyScale();
    // Divides out the parent's scale so that the total comes to s: a wanted 3 under a parent
    // scaled by 2 needs a local 1.5. A parent scale of 0 gives 0 instead of a division by zero.
    local = {ps.x == 0 ? 0 : s.x / ps.x, ps.y == 0 ? 0 : s.y / ps.y, ps.z == 0 ? 0 : 1 / ps.z};
  }
  o.setRotation(Quat{});
  o.setLocalScale(local);
  const Screen& screen = runtime().screen();
  o.setPosition({static_cast<float>(screen.width()) / 2, static_cast<float>(screen.height()) / 2, 0});
}

std::optional<Rect> Canvas::viewClip() const {
  if (!clipToView) return std::nullopt;
  const Camera* camera = Camera::main(runtime());
  // No value means no clipping, so without a main camera the canvas can be touched everywhere.
  if (!camera) return std::nullopt;
  return camera->pixelRect();
}

void Canvas::onCreate() {
  // The placement holds for the screen size and field values of this moment; after a change to
  // them place() has to run again.
  place();
}

// --- UIRect

Rect UIRect::screenRect() const {
  // Size, pivot, scale and position play no part in a rectangle that fills the screen.
  if (fillScreen) {
    const Screen& screen = runtime().screen();
    return {0, 0, static_cast<float>(screen.width()), static_cast<float>(screen.height())};
  }
  const SceneObject& o = object();
  const Vec3 s = o.lossyScale();
  // Example: a size of 100x50 at scale 2 with a centred pivot at (400,300) covers 200x100 pixels
  // from (300,250).
  return pivotedRect(o.position(), {size.x * s.x, size.y * s.y}, pivot);
}

bool UIRect::containsScreenPoint(Vec2 screen) const {
  return containsTurned(object(), screenRect(), screen);
}

// --- UIImage

void UIImage::setNativeSize() {
  if (!sprite) return;
  UIRect* rect = getComponent<UIRect>();
  // The size lives in the UIRect, so an image that had none gets one, and screenRect() uses it
  // from then on.
  if (!rect) rect = &object().addComponent<UIRect>();
  rect->size = {static_cast<float>(sprite->width()), static_cast<float>(sprite->height())};
}

void UIImage::setPicture(const std::string& path) {
  Runtime& rt = runtime();
  // Null when there is no such picture, which also removes the earlier one. The rectangle's size
  // is left alone; setNativeSize() adapts it.
  sprite = rt.resources().picture(path);
  rt.trace().picture(object().name(), path, sprite != nullptr);
}

Rect UIImage::screenRect() const {
  if (const UIRect* rect = getComponent<UIRect>()) return rect->screenRect();
  // An empty rectangle, which the pointer search counts as no hit.
  if (!sprite) return {};
  const SceneObject& o = object();
  const Vec3 s = o.lossyScale();
  return pivotedRect(o.position(),
                     {static_cast<float>(sprite->width()) * s.x, static_cast<float>(sprite->height()) * s.y},
                     {0.5f, 0.5f});
}

// --- Button

void Button::click() {
  // Bindings run first, then listeners, each under a guard of its own. interactable is not looked
  // at here, so a direct call runs them even on a button that ignores the pointer.
  Runtime& rt = runtime();
  const std::string handler = "Button.onClick on '" + object().name() + "'";
  // Copies: a call may change this button's bindings or listeners.
  const std::vector<Binding> bindings = onClick;
  const std::vector<std::function<void()>> calls = listeners;
  for (const Binding& b : bindings)
    rt.guard(handler, [&] { callBinding(rt.registry(), b); });
  for (const auto& call : calls)
    if (call) rt.guard(handler, call);
}

void Button::onCreate() {
  listenToPointer();
}

void Button::onEnable() {
  // A press begun before the button was switched off or on must not end as a click afterwards.
  pressed_ = false;
}

void Button::onDisable() {
  pressed_ = false;
}

PointerReply Button::onPointer(const PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  if (!event.primary || (event.kind != Kind::Down && event.kind != Kind::Up)) return PointerReply::Pass;
  // A disabled button lets the press through to an enabled one above it.
  if (event.target && buttonOn(event.target) != this) return PointerReply::Pass;
  // The event is consumed so that it does not pass on to whatever lies behind, and a press begun
  // while the button was still interactable is forgotten.
  if (!interactable) {
    pressed_ = false;
    return PointerReply::Consume;
  }
  const bool over = buttonOn(event.canvasHit) == this;
  // A click needs both halves on the button: Down over it captures the pointer, and Up over it
  // clicks. Up elsewhere only clears the press.
  if (event.kind == Kind::Down) {
    pressed_ = over;
    return over ? PointerReply::Capture : PointerReply::Pass;
  }
  const bool clicked = pressed_ && over;
  // Cleared before click(), whose calls may change this button; afterwards only the local `over`
  // is read.
  pressed_ = false;
  if (clicked) click();
  return over ? PointerReply::Consume : PointerReply::Pass;
}

SceneObject* uiObjectAt(Runtime& rt, Vec2 screen) {
  Raycast cast{screen};
  for (std::size_t i = 0; i < rt.roots().size(); ++i)
    cast.world(*rt.roots()[i]);
  // Null when no UI object is under the point.
  return cast.best;
}

namespace {

// A binding's argument as its scene wrote it, for messages.
std::string describeArg(const OpArg& arg) {
  if (const int* i = std::get_if<int>(&arg)) return "the number " + std::to_string(*i);
  if (const float* f = std::get_if<float>(&arg)) return "the number " + Json(*f).dump();
  if (const std::string* s = std::get_if<std::string>(&arg)) return "the string '" + *s + "'";
  return "nothing";
}

}  // namespace

void FieldCodec<Button::Binding>::read(const Json& j, Button::Binding& out, LoadContext& ctx) {
  static constexpr std::string_view kFields[] = {"target", "component", "op", "arg"};
  if (std::string problem = json_fields::objectProblem(j, "a binding", kFields); !problem.empty())
    ctx.fail(problem);
  // A const lookup of a key that is not there is undefined in the JSON library, so presence is
  // checked before every j[...].
  if (!j.contains("target")) ctx.fail(json_fields::missing("target"));
  if (j["target"].is_null()) ctx.fail("'target' is null");
  if (!j.contains("op")) ctx.fail(json_fields::missing("op"));
  std::string target;
  {
    // The guard's scope ends with the block, so a message names the field being read and not the
    // previous one.
    PlaceGuard place(ctx, "target");
    FieldCodec<std::string>::read(j["target"], target, ctx);
  }
  {
    PlaceGuard place(ctx, "op");
    FieldCodec<std::string>::read(j["op"], out.op, ctx);
    if (out.op.empty()) ctx.fail("empty operation name");
  }
  // Reset because `out` may hold earlier values; an empty component stands for any component with
  // the operation.
  out.component.clear();
  if (j.contains("component")) {
    PlaceGuard place(ctx, "component");
    FieldCodec<std::string>::read(j["component"], out.component, ctx);
  }
  out.arg = std::monostate{};
  if (j.contains("arg")) {
    PlaceGuard place(ctx, "arg");
    const Json& a = j["arg"];
    // Asked first because is_number() is true for integers as well: 3 is stored as an int, 3.0 as
    // a float.
    if (a.is_number_integer()) {
      out.arg = detail::readNumber<int>(a, ctx);
    } else if (a.is_number()) {
      out.arg = a.get<float>();
    } else if (a.is_string()) {
      out.arg = a.get<std::string>();
    } else if (!a.is_null()) {
      ctx.fail("expected an int, a number, a string or null, got " + detail::jsonKind(a));
    }
  }
  // Checked once the target exists: a binding nothing can answer is an authoring mistake, better found at
  // load than at the first click.
  PlaceGuard place(ctx, "target");
  // The callback keeps references to `out` and ctx, so both must stay at their address until it
  // has run; the target's name is copied because it is a local.
  ctx.resolveObject(target, [&out, &ctx, target](SceneObject& o) {
    out.target = o.handle();
    for (const auto& c : o.components()) {
      const ComponentType* type = ctx.registry().find(typeid(*c));
      if (!type || (!out.component.empty() && type->name != out.component)) continue;
      const OpInfo* op = type->findOp(out.op);
      if (!op) continue;
      // A missing argument gets its own message, which tells the scene's author what to add.
      const bool needsNumber = op->arg == OpInfo::Arg::Int || op->arg == OpInfo::Arg::Float;
      if (needsNumber && std::holds_alternative<std::monostate>(out.arg))
        ctx.fail(type->name + "." + out.op + " takes a number: give the binding an \"arg\"");
      if (const std::string wanted = opArgumentProblem(*op, out.arg); !wanted.empty())
        ctx.fail(type->name + "." + out.op + " takes " + wanted + ", got " + describeArg(out.arg));
      // The first component with the operation settles the check: an argument it refuses fails the
      // load, even if a later component would take it.
      return;
    }
    ctx.fail("object '" + target + "' has no " + (out.component.empty() ? "component" : out.component) +
             " with an operation '" + out.op + "'");
  });
}

void registerUITypes(ComponentRegistry& registry) {
  registry.define<Canvas>("Canvas")
      .field("referenceResolution", &Canvas::referenceResolution, fieldcheck::lengthSize)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, fieldcheck::unit)
      .field("sortingOrder", &Canvas::sortingOrder)
      .field("clipToView", &Canvas::clipToView);
  registry.define<UIRect>("UIRect")
      .field("size", &UIRect::size, fieldcheck::extent)
      .field("pivot", &UIRect::pivot)
      .field("fillScreen", &UIRect::fillScreen);
  // Registered as "Image", so scene data uses that name and not the C++ one.
  registry.define<UIImage>("Image")
      .field("sprite", &UIImage::sprite)
      .field("color", &UIImage::color)
      .field("raycastTarget", &UIImage::raycastTarget);
  registry.define<Button>("Button")
      .field<bool>("interactable", &Button::interactable)
      .field("onClick", &Button::onClick);
}

}  // namespace engine
