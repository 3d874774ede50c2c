/*
 * Runs a dropdown whose open list is a set of row objects, made as children on opening and
 * destroyed on closing. Pointer events drive it: a press and release on the control opens the
 * list, and the next release closes it, choosing the row under it if there is one. Choosing goes
 * through setValue, which tells the listeners only when the value changes. The row handles are
 * kept in option order, so a row's position in that list is its option index.
 */
#include "platform/dropdown.hpp"

#include "platform/runtime.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {

// Whether `hit` is `target` or lies under it.
bool within(const SceneObject* hit, const SceneObject& target) {
  for (; hit; hit = hit->parent())
    if (hit == &target) return true;
  return false;
}

}  // namespace

void Dropdown::checkIndex(int index) const {
  if (index < 0 || index >= static_cast<int>(options.size()))
    throw AccessError("dropdown '" + object().name() + "' has no option " + std::to_string(index) +
                      " (it has " + std::to_string(options.size()) + ")");
}

void Dropdown::setOptions(std::vector<std::string> texts) {
  options = std::move(texts);
  // An index the new list does not have falls back to the first option, without telling the
  // listeners.
  if (value < 0 || value >= static_cast<int>(options.size())) value = 0;
  // The rows are built from the options at opening time, so an open list is rebuilt. With no
  // options left, show() returns early and the list stays closed.
  if (isOpen()) {
    hide();
    show();
  }
}

void Dropdown::setValueWithoutNotify(int index) {
  checkIndex(index);
  value = index;
}

void Dropdown::setValue(int index) {
  checkIndex(index);
  if (index == value) return;
  value = index;
  Runtime& rt = runtime();
  const std::string handler = "Dropdown.onValueChanged on '" + object().name() + "'";
  const auto calls = listeners;  // a listener may change the list
  // Each listener runs in a guard of its own, under a name that includes this object. It is passed
  // `index`, so it gets this call's choice even if an earlier listener set another value.
  for (const auto& call : calls)
    if (call) rt.guard(handler, [&] { call(index); });
}

void Dropdown::show() {
  if (isOpen() || options.empty()) return;
  Runtime& rt = runtime();
  const UIRect* box = getComponent<UIRect>();
  // The distance from the box's pivot down to its bottom edge, where the first row starts. With a
  // box 40 high, pivot.y 0.5 and rows 30 high, row 2 sits at -20 - 60 = -80.
  const float boxBelow = box ? box->size.y * box->pivot.y : 0;
  for (std::size_t i = 0; i < options.size(); ++i) {
    SceneObject& row = rt.createObject("Item " + std::to_string(i), &object());
    row.setLocalPosition({0, -boxBelow - itemSize.y * static_cast<float>(i), 0});
    auto& rect = row.addComponent<UIRect>();
    rect.size = itemSize;
    rect.pivot = {0.5f, 1};
    auto& image = row.addComponent<UIImage>();
    image.color = static_cast<int>(i) == value ? selectedColor : itemColor;
    rows_.push_back(row.handle());
  }
}

void Dropdown::hide() {
  // Rows are held by handle because one may already be gone; get() then gives null and it is
  // passed over.
  for (const ObjectHandle& row : rows_)
    if (SceneObject* o = row.get()) runtime().destroy(*o);
  rows_.clear();
}

int Dropdown::rowAt(Vec2 screen) const {
  return rowOf(uiObjectAt(runtime(), screen));
}

// The hit may be an object nested inside a row, so ancestors count. Returns -1 when the hit is
// null or outside the rows.
int Dropdown::rowOf(const SceneObject* hit) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (const SceneObject* row = rows_[i].get(); row && within(hit, *row)) return static_cast<int>(i);
  return -1;
}

void Dropdown::onCreate() {
  // Screen reach, not the Control default of Canvas, because a release away from the list must
  // close it too.
  listenToPointer(PointerReach::Screen);
}

void Dropdown::onDisable() {
  pressed_ = false;
  hide();
}

PointerReply Dropdown::onPointer(const PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  if (!event.primary || !interactable || (event.kind != Kind::Down && event.kind != Kind::Up))
    return PointerReply::Pass;
  if (isOpen()) {
    if (event.kind != Kind::Up) return PointerReply::Pass;
    // The row is looked up before hide(), which empties the handles. The list is closed before
    // setValue, so listeners run with the rows already dropped.
    const int chosen = rowOf(event.canvasHit);
    hide();
    if (chosen >= 0) setValue(chosen);
    return PointerReply::Pass;
  }
  const bool over = within(event.canvasHit, object());
  if (event.kind == Kind::Down) {
    pressed_ = over;
  } else {
    // Both ends of the click must be on the control: a press elsewhere that is dragged here and
    // released does not open it.
    const bool clicked = pressed_ && over;
    pressed_ = false;
    if (clicked) show();
  }
  return PointerReply::Pass;
}

void registerDropdown(ComponentRegistry& registry) {
  registry.define<Dropdown>("Dropdown")
      .field("options", &Dropdown::options)
      .field("value", &Dropdown::value)
      .field("itemSize", &Dropdown::itemSize, fieldcheck::extent)
      .field("itemColor", &Dropdown::itemColor)
      .field("selectedColor", &Dropdown::selectedColor)
      .field<bool>("interactable", &Dropdown::interactable)
      .op("setValue", &Dropdown::setValue);
}

}  // namespace engine
