/*
 * Turns a horizontal pointer position into a number in a range and tells bindings and listeners
 * when that number changes. A press starts a drag, the screen point becomes a value by way of the
 * track's rectangle, and the result goes through apply, which clamps, stores, moves the handle and
 * then notifies. SliderClicker keeps no drag of its own: it drives the drag state of the slider it
 * points to. Bindings are checked while loading, but their component and operation are looked up
 * afresh at each call.
 */
#include "platform/slider.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/runtime.hpp"

namespace engine {

namespace {

// Stops at the first component that has the operation, so a second one with the same operation is
// not called. Components whose type is not registered are passed over.
void callWithValue(const ComponentRegistry& registry, const Button::Binding& b, float value) {
  SceneObject* target = b.target.get();
  if (!target) throw AccessError("the target of '" + b.op + "' is missing or destroyed");
  const auto& list = target->components();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The copied pointer keeps the component alive through the call, even if the operation removes
    // it from its object.
    std::shared_ptr<Component> c = list[i];
    if (!b.component.empty() && c->typeName() != b.component) continue;
    const ComponentType* type = registry.find(typeid(*c));
    const OpInfo* op = type ? type->findOp(b.op) : nullptr;
    if (!op) continue;
    // An operation taking a float hears the new value; any other gets the binding's own argument.
    registry.invoke(*c, b.op, op->arg == OpInfo::Arg::Float ? OpArg{value} : b.arg);
    return;
  }
  throw AccessError("no component of '" + target->name() + "' has an operation '" + b.op + "'");
}

}  // namespace

void FieldCodec<SliderBinding>::read(const Json& j, SliderBinding& out, LoadContext& ctx) {
  if (!j.is_object() || j.contains("arg") || !j.contains("target") || !j["target"].is_string()) {
    FieldCodec<Button::Binding>::read(j, out, ctx);
    return;
  }
  // A stand-in number lets a float operation through the button's load check (it hears the value instead);
  // once the target is known the stand-in goes, and an int operation without its "arg" is an error.
  Json withArg = j;
  withArg["arg"] = 0;
  FieldCodec<Button::Binding>::read(withArg, out, ctx);
  PlaceGuard place(ctx, "target");
  // Runs with references to the binding and the context, so both must still be in place when the
  // target resolves. It settles on the first matching component, the same choice callWithValue
  // makes.
  ctx.resolveObject(j["target"].get<std::string>(), [&out, &ctx](SceneObject& o) {
    out.arg = std::monostate{};
    for (const auto& c : o.components()) {
      const ComponentType* type = ctx.registry().find(typeid(*c));
      if (!type || (!out.component.empty() && type->name != out.component)) continue;
      if (const OpInfo* op = type->findOp(out.op)) {
        if (op->arg == OpInfo::Arg::Int)
          ctx.fail(type->name + "." + out.op + " takes an int: give the binding an \"arg\"");
        return;
      }
    }
  });
}

// std::clamp lets NaN through because its comparisons are all false, so NaN has to be stopped
// here, before any member is written.
float Slider::checked(float v, const char* what) {
  if (std::isnan(v))
    throw std::invalid_argument(std::string("slider ") + what + " must be a number, got NaN");
  return v;
}

void Slider::setValue(float v) {
  apply(checked(v, "value"), true);
}

void Slider::setValueWithoutNotify(float v) {
  apply(checked(v, "value"), false);
}

void Slider::setMinValue(float v) {
  minValue_ = checked(v, "minimum");
  apply(value_, true);
}

void Slider::setMaxValue(float v) {
  maxValue_ = checked(v, "maximum");
  apply(value_, true);
}

// Measured from the smaller bound, so swapped bounds do not reverse the slider: 15 gives 0.5 for
// 10..20 and for 20..10 alike.
float Slider::normalizedValue() const {
  const float range = hi() - lo();
  return range > 0 ? (value_ - lo()) / range : 0.0f;
}

std::size_t Slider::addListener(std::function<void(float)> listener) {
  listeners_.push_back(std::move(listener));
  return listeners_.size() - 1;
}

void Slider::addReleaseListener(std::function<void(float)> listener) {
  releaseListeners_.push_back(std::move(listener));
}

void Slider::apply(float v, bool notify) {
  const float clamped = std::clamp(v, lo(), hi());
  const bool changed = clamped != value_;
  value_ = clamped;
  // Done even when the value stayed the same, since a new bound changes the fraction it stands
  // for.
  if (hasObject() && object().inScene()) placeHandle();
  // Outside a scene the new value is kept but not announced, then or later.
  if (!changed || !notify || !hasObject() || !object().inScene()) return;
  Runtime& rt = runtime();
  const std::string handler = "Slider.onValueChanged on '" + object().name() + "'";
  // Copies: a listener may change this slider's bindings or listeners.
  const std::vector<SliderBinding> bindings = onValueChanged;
  const std::vector<std::function<void(float)>> calls = listeners_;
  // All calls of one pass hear this same number, even if an earlier one sets the slider again. The
  // loops below use only locals, not the slider's members.
  const float now = value_;
  for (const Button::Binding& b : bindings)
    rt.guard(handler, [&] { callWithValue(rt.registry(), b, now); });
  for (const auto& call : calls)
    if (call) rt.guard(handler, [&] { call(now); });
}

// A track from x 100, 200 wide, with range 0..10 turns x 150 into 0.25 and so 2.5. Points past the
// ends give the bounds; without a track the current value comes back, so a drag changes nothing.
float Slider::valueAtScreen(Vec2 screen) const {
  const UIRect* track = getComponent<UIRect>();
  if (!track) return value_;
  const Rect r = track->screenRect();
  const float t = r.w > 0 ? std::clamp((screen.x - r.x) / r.w, 0.0f, 1.0f) : 0.0f;
  return lo() + t * (hi() - lo());
}

// The inverse of valueAtScreen: 2.5 on that track puts the handle at x 150. Only x is written, so
// the handle keeps its authored height.
void Slider::placeHandle() {
  SceneObject* handle = handleRect.get();
  const UIRect* track = getComponent<UIRect>();
  if (!handle || !track) return;
  const Rect r = track->screenRect();
  Vec3 at = handle->position();
  at.x = r.x + normalizedValue() * r.w;
  handle->setPosition(at);
}

void Slider::beginDrag(Vec2 screen) {
  // Set before the value, so listeners called by this first jump already see dragging() as true.
  dragging_ = true;
  dragFrame_ = hasObject() && object().inScene() ? runtime().frame() : -1;
  setValue(valueAtScreen(screen));
}

void Slider::dragTo(Vec2 screen) {
  if (dragging_) setValue(valueAtScreen(screen));
}

void Slider::endDrag() {
  if (!dragging_) return;
  // Cleared before the listeners run, so they see the drag as over and a repeated endDrag does
  // nothing.
  dragging_ = false;
  if (!hasObject() || !object().inScene()) return;
  const std::string handler = "Slider.onRelease on '" + object().name() + "'";
  // Copies: a listener may change this slider's listeners.
  const std::vector<std::function<void(float)>> calls = releaseListeners_;
  const float now = value_;
  for (const auto& call : calls)
    if (call) runtime().guard(handler, [&] { call(now); });
}

// Writes the value without apply, so an authored 5 in 0..1 becomes 1 without a notification. NaN
// becomes the lower bound.
void Slider::onCreate() {
  // Authored values arrive in any order: the value is brought into the range once they are all read.
  value_ = std::clamp(std::isnan(value_) ? lo() : value_, lo(), hi());
  placeHandle();
  listenToPointer();
}

void Slider::onDisable() {
  // Later Held and Up events then find no drag and have no effect until a new press.
  dragging_ = false;
}

void Slider::onUpdate() {
  // The track may move or resize without a change of value, so the handle is placed again each
  // frame.
  placeHandle();
}

PointerReply Slider::onPointer(const PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  if (!event.primary) return PointerReply::Pass;
  switch (event.kind) {
    case Kind::Down:
      // Only the press looks at interactable; a drag already running goes on if the flag is
      // cleared.
      if (!interactable || !event.target) return PointerReply::Pass;
      beginDrag(event.screen);
      return PointerReply::Capture;
    case Kind::Held:
      // Skips a Held in the frame of the press. Otherwise a listener that snapped 0.43 to 0.5 on
      // the press would be overruled at once.
      if (dragFrame_ != runtime().frame()) dragTo(event.screen);
      return PointerReply::Pass;
    case Kind::Up:
      if (!event.target) endDrag();  // the capture's release, wherever it is
      return PointerReply::Pass;
    case Kind::Hover:
      return PointerReply::Pass;
  }
  return PointerReply::Pass;
}

void SliderClicker::onCreate() {
  listenToPointer();
}

PointerReply SliderClicker::onPointer(const PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  if (!event.primary) return PointerReply::Pass;
  engine::Slider* slider = Slider.get();
  switch (event.kind) {
    case Kind::Down:
      if (!interactable || !event.target) return PointerReply::Pass;
      // Only a press needs the slider. If it disappears during a drag, the later Held and Up
      // events are ignored instead of throwing.
      if (!slider) throw AccessError("SliderClicker on '" + object().name() + "' has no slider");
      slider->beginDrag(event.screen);
      return PointerReply::Capture;
    case Kind::Held:
      if (slider && slider->dragFrame_ != runtime().frame()) slider->dragTo(event.screen);
      return PointerReply::Pass;
    case Kind::Up:
      if (slider && !event.target) slider->endDrag();
      return PointerReply::Pass;
    case Kind::Hover:
      return PointerReply::Pass;
  }
  return PointerReply::Pass;
}

void registerSliderTypes(ComponentRegistry& registry) {
  // The value and its bounds are bound straight to the members, so loading them neither clamps nor
  // notifies; onCreate does the clamping.
  registry.define<Slider>("Slider")
      .field("value", &Slider::value_)
      .field("minValue", &Slider::minValue_)
      .field("maxValue", &Slider::maxValue_)
      .field<bool>("interactable", &Slider::interactable)
      .field("handleRect", &Slider::handleRect)
      .field("onValueChanged", &Slider::onValueChanged)
      .op("setValue", &Slider::setValue);
  registry.define<SliderClicker>("SliderClicker")
      .field("Slider", &SliderClicker::Slider)
      .field<bool>("interactable", &SliderClicker::interactable);
}

}  // namespace engine
