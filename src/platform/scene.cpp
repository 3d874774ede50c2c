/*
 * Carries the object tree's behaviour: active state, transforms, re-parenting, lookups and
 * attached components. World-space values are not stored but worked out through parent_ on each
 * call, so moving a parent moves its whole subtree with no update pass. Changes to active flags,
 * parents and components are written to the object first and then reported to the Runtime, if
 * runtime_ is set; a template tree takes such edits without any report. Misuse such as a bad child
 * index or a parent cycle throws AccessError before anything is changed.
 */
#include "platform/scene.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace engine {

Runtime& SceneObject::runtime() const {
  if (!runtime_) throw AccessError("object '" + name_ + "' is not in a running scene");
  return *runtime_;
}

bool SceneObject::activeInHierarchy() const {
  if (!runtime_ || destroyed_) return false;
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::setActive(bool active) {
  changeActive(active, true);
}
void SceneObject::setActiveUntraced(bool active) {
  changeActive(active, false);
}

// Compares the state of the whole parent chain before and after, so the runtime hears only of a
// real change. Switching on a child whose parent is off flips the flag, and traces it if asked,
// but sends no notification.
void SceneObject::changeActive(bool active, bool traced) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  activeSelf_ = active;
  if (runtime_ && traced) runtime_->trace().active(name_, active);
  if (runtime_ && was != activeInHierarchy()) runtime_->objectActiveChanged(*this);
}

Vec3 SceneObject::transformPoint(Vec3 local) const {
  Vec3 p = localPosition_ + localRotation_.rotate(local.scaled(localScale_));
  return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint in reverse: ancestors first, then offset, rotation and scale. Without
// rotation, for a parent at x = 10 and this object at local x = 2 with scale 2, world 16 becomes
// 6, then 4, then 2.
Vec3 SceneObject::inverseTransformPoint(Vec3 world) const {
  Vec3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vec3 r = localRotation_.inverse().rotate(p - localPosition_);
  // An axis scaled to 0 cannot be inverted, so its coordinate comes back as 0 rather than infinity
  // or NaN.
  auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
  return {safeDiv(r.x, localScale_.x), safeDiv(r.y, localScale_.y), safeDiv(r.z, localScale_.z)};
}

Vec3 SceneObject::position() const {
  return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void SceneObject::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
}

Quat SceneObject::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void SceneObject::setRotation(Quat world) {
  // Solves parent * local = world for local, which is why the inverse stands on the left.
  localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
}

Vec3 SceneObject::lossyScale() const {
  return parent_ ? parent_->lossyScale().scaled(localScale_) : localScale_;
}

SceneObject& SceneObject::child(std::size_t index) const {
  if (index >= children_.size())
    throw AccessError("child index " + std::to_string(index) + " out of range for '" + name_ + "' (" +
                      std::to_string(children_.size()) + " children)");
  return *children_[index];
}

void SceneObject::setParent(SceneObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // The climb starts at the new parent itself, so making an object its own parent is refused too.
  for (SceneObject* p = parent; p; p = p->parent_)
    if (p == this) throw AccessError("cannot move '" + name_ + "' under its own descendant");
  if (parent && parent->runtime_ != runtime_)
    throw AccessError("cannot move '" + name_ + "' between the scene and a template");
  // The world pose and active state have to be read while the old parent is still linked;
  // afterwards they would describe the new place.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  bool was = activeInHierarchy();
  // Top-level objects are listed by the runtime, so without one both the old and the new parent
  // must exist. The runtime_ calls below rely on this check.
  if (!runtime_ && !(parent_ && parent))
    throw AccessError("cannot move template object '" + name_ + "' out of its tree");
  // The old parent's list may hold the last owning reference; this one keeps the object alive
  // until it is listed again.
  std::shared_ptr<SceneObject> self = shared_from_this();
  if (parent_)
    std::erase(parent_->children_, self);
  else
    runtime_->removeRoot(*this);
  parent_ = parent;
  if (parent)
    parent->children_.push_back(self);
  else
    runtime_->addRoot(self);
  if (keepWorld) {
    setPosition(worldPos);
    setRotation(worldRot);
  }
  if (runtime_ && was != activeInHierarchy()) runtime_->objectActiveChanged(*this);
}

void SceneObject::walk(const std::function<void(SceneObject&)>& visit) {
  visit(*this);
  for (std::size_t i = 0; i < children_.size(); ++i)
    children_[i]->walk(visit);
}

SceneObject* SceneObject::findInSubtree(std::string_view name) {
  if (name_ == name) return this;
  for (const auto& c : children_)
    if (SceneObject* found = c->findInSubtree(name)) return found;
  return nullptr;
}

// Takes the first child that matches each part and never backs up: with two children named "A",
// only the first is searched for "A/B". A trailing slash adds nothing, so "A/" finds "A".
SceneObject* SceneObject::findPath(std::string_view path) {
  SceneObject* at = this;
  while (!path.empty()) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    SceneObject* next = nullptr;
    for (const auto& c : at->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return at;
}

void SceneObject::throwMissingComponent(const std::type_info& type) const {
  throw AccessError("object '" + name_ + "' has no " + readableTypeName(type));
}

void SceneObject::attachComponent(std::shared_ptr<Component> component) {
  if (!component) throw AccessError("attaching no component to '" + name_ + "'");
  if (component->owner_) throw AccessError("component already belongs to an object");
  component->owner_ = this;
  // A type set beforehand is kept. Without a runtime there is no registry to ask, so the type
  // stays null and typeName() falls back to the C++ name.
  if (!component->type_) {
    if (runtime_) component->type_ = runtime_->registry().find(typeid(*component));
  }
  components_.push_back(component);
  // Reported last, once the owner, type and list entry are all in place.
  if (runtime_) runtime_->componentAttached(*component);
}

SceneObject& Component::object() const {
  if (!owner_) throw AccessError("component belongs to no object");
  return *owner_;
}

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (owner_ && owner_->runtime_) owner_->runtime_->componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && owner_ && owner_->activeInHierarchy();
}

std::string Component::typeName() const {
  if (type_) return type_->name;
  return readableTypeName(typeid(*this));
}

RoutineHandle Component::startRoutine(std::string_view name, TimedRoutine routine) {
  return runtime().startRoutine(*this, name, std::move(routine));
}

void Component::stopRoutine(RoutineHandle& routine) {
  if (Runtime* rt = runtimeOrNull()) rt->stopRoutine(routine);
  routine = {};
}

void Component::stopAllRoutines() {
  if (Runtime* rt = runtimeOrNull()) rt->stopRoutinesOf(*this);
}

SceneObject& TemplateRef::operator*() const {
  if (!root_) throw AccessError("template reference is not set");
  return *root_;
}

}  // namespace engine
