// The scene graph: named objects with a transform, ordered children and components.
//
// clang-format off
//   SceneObject& obj = runtime().createObject("Lamp");       // top level, active (runtime(): a component's)
//   auto& sprite = obj.addComponent<SpriteRenderer>();       // onCreate runs inside the add
//   obj.setLocalPosition({100, 50, 0});
//   engine::ObjectHandle h = obj.handle();                   // reads as none once destroyed
//   runtime().destroy(obj);                                  // carried out at the end of the frame
// clang-format on
//
// Objects and components belong to the scene graph. Code keeps Handles (or TemplateRefs for templates), never
// raw pointers across frames; a raw pointer or reference obtained in a handler is valid until the end of that
// frame, because destruction is deferred to the end of the frame.
//
// Lifecycle of a component, as the engine calls it:
//   onCreate   once, when its object is first active in the scene (inside addComponent, or when a scene or
//              clone is built, or on the first activation of an inactive object)
//   onEnable   each time it becomes enabled while its object is active in the scene (right after onCreate)
//   onStart    once, before its first onUpdate
//   onUpdate   every frame; onFixedUpdate every physics step; onAfterRender after the cameras have drawn
//   onDisable  each time it stops being enabled and active; onDestroy once, when it is destroyed
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/routine.hpp"

namespace engine {

class Component;
class Runtime;
struct ComponentType;
class SceneObject;

using ObjectHandle = Handle<SceneObject>;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
 public:
  explicit SceneObject(std::string name) : name_(std::move(name)) {}
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  // The object's own active flag.
  bool activeSelf() const { return activeSelf_; }
  // Active itself, every ancestor active, and part of the running scene (templates never are).
  bool activeInHierarchy() const;
  // Shows or hides the object; components get onEnable/onDisable as their active state changes.
  // Game code's changes are written to the effect trace.
  void setActive(bool active);
  // The same without the trace entry, for the engine's own changes (animation tracks).
  void setActiveUntraced(bool active);

  // Transform: local values are relative to the parent, world values to the scene. Units: world units,
  // degrees.
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p) { localPosition_ = p; }
  Quat localRotation() const { return localRotation_; }
  void setLocalRotation(Quat r) { localRotation_ = r; }
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s) { localScale_ = s; }
  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  // The product of the scales up the hierarchy (exact without rotated non-uniform scales).
  Vec3 lossyScale() const;
  // Converts a point from this object's local space to world space, and back.
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  // Hierarchy.
  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  // The child at `index`; throws AccessError when out of range.
  SceneObject& child(std::size_t index) const;
  // Moves this object under `parent` (nullptr: the top level), last among its children. Keeps the world
  // position and rotation when `keepWorld`.
  void setParent(SceneObject* parent, bool keepWorld = true);
  // Depth-first walk of this object and its descendants in child order, inactive ones included.
  // `visit` must not change the hierarchy.
  void walk(const std::function<void(SceneObject&)>& visit);
  // The first descendant (or this object) whose name is `name`, depth-first, inactive included; nullptr if
  // none.
  SceneObject* findInSubtree(std::string_view name);
  // The descendant named by a "/"-separated path of child names; "" is this object; nullptr if none.
  SceneObject* findPath(std::string_view path);

  // Components.
  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // Checked form: throws AccessError naming the object and type when there is none.
  template <class T>
  T& requireComponent() const {
    if (T* t = getComponent<T>()) return *t;
    throwMissingComponent(typeid(T));
  }
  template <class T>
  void getComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  // Adds a new T (default-constructed); its onCreate/onEnable run inside the add when the object is active.
  template <class T>
  T& addComponent() {
    auto c = std::make_shared<T>();
    T& ref = *c;
    attachComponent(std::move(c));
    return ref;
  }
  const std::vector<std::shared_ptr<Component>>& components() const { return components_; }

  ObjectHandle handle() { return ObjectHandle(shared_from_this()); }
  // True once the object has been destroyed (handles read none from then on).
  bool isDestroyed() const { return destroyed_; }
  // True between destroy() and the end of the frame.
  bool isDestroyPending() const { return destroyPending_; }
  // Part of the running scene (false for templates and for objects not yet attached).
  bool inScene() const { return runtime_ != nullptr; }
  // The runtime running this object; throws AccessError for a template or a detached object.
  Runtime& runtime() const;

  // Adds an already-constructed component (used by the scene loader and cloning).
  void attachComponent(std::shared_ptr<Component> component);

 private:
  friend class Runtime;
  friend class SceneBuilder;
  friend class Component;
  [[noreturn]] void throwMissingComponent(const std::type_info& type) const;
  void changeActive(bool active, bool traced);

  std::string name_;
  std::string tag_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool destroyed_ = false;
  bool destroyPending_ = false;
  bool survivesLoads_ = false;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  SceneObject* parent_ = nullptr;
  // The object's slot in the runtime's root list while it is a top-level object of the scene.
  std::size_t rootSlot_ = 0;
  std::vector<std::shared_ptr<SceneObject>> children_;
  std::vector<std::shared_ptr<Component>> components_;
  Runtime* runtime_ = nullptr;
};

class Component : public std::enable_shared_from_this<Component> {
 public:
  Component() = default;
  // Copies the enabled flag only; a copy belongs to no object until attached (cloning uses this).
  Component(const Component& other) : std::enable_shared_from_this<Component>(), enabled_(other.enabled_) {}
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  // The owning object; valid while the component is alive.
  SceneObject& object() const;
  bool hasObject() const { return owner_ != nullptr; }
  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  // Enabled, and its object active in the running scene.
  bool isActiveAndEnabled() const;
  // onStart has run (it runs before the component's first frame step).
  bool started() const { return started_; }
  // The registered type name ("MainGameScript"), or the C++ name for unregistered types.
  std::string typeName() const;
  bool isDestroyed() const { return !owner_ || owner_->isDestroyed(); }
  // The runtime running the owning object: the way a component reaches the clock, input, trace and services.
  Runtime& runtime() const { return object().runtime(); }
  // The same, or nullptr when the component is on no object or its object is not in a running scene.
  Runtime* runtimeOrNull() const { return owner_ ? owner_->runtime_ : nullptr; }

  template <class T>
  T* getComponent() const {
    return object().getComponent<T>();
  }

  // Starts a routine on this component; its first step runs before this returns. `name` labels its errors.
  RoutineHandle startRoutine(std::string_view name, TimedRoutine routine);
  // Stops a routine of this component (nothing if it has ended); clears the handle.
  void stopRoutine(RoutineHandle& routine);
  void stopAllRoutines();

 protected:
  virtual void onCreate() {}
  virtual void onEnable() {}
  virtual void onDisable() {}
  virtual void onStart() {}
  virtual void onUpdate() {}
  virtual void onFixedUpdate() {}
  virtual void onAfterRender() {}
  // The platform changed the screen's size (a phone turned, a window resized) since the last frame; runs at
  // the start of the frame, on started components, before anything of the frame reads the screen.
  virtual void onScreenResized() {}
  virtual void onDestroy() {}

 private:
  friend class SceneObject;
  friend class Runtime;
  friend class SceneBuilder;
  SceneObject* owner_ = nullptr;
  const ComponentType* type_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not
  bool started_ = false;
};

// A handle for a component found in this frame.
template <class T>
Handle<T> handleOf(T* component) {
  if (!component) return {};
  return Handle<T>(std::static_pointer_cast<T>(component->shared_from_this()));
}

// A template: a detached object tree that is cloned, never run. Shared ownership keeps it alive as long as
// something refers to it (a service that outlives its scene keeps its templates).
class TemplateRef {
 public:
  TemplateRef() = default;
  explicit TemplateRef(std::shared_ptr<SceneObject> root) : root_(std::move(root)) {}
  explicit operator bool() const { return root_ != nullptr; }
  // Checked access: throws AccessError when unset.
  SceneObject& operator*() const;
  SceneObject* operator->() const { return &**this; }
  SceneObject* get() const { return root_.get(); }

 private:
  std::shared_ptr<SceneObject> root_;
};

}  // namespace engine
