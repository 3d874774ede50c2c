// The base of the persistent services: one registered instance per type, found or created on demand, kept
// across scene loads; a copy a later scene brings along is destroyed at its creation.
//
// Each runtime has its own instances: two runs side by side never share one.
//
// clang-format off
//   class GameManager : public Singleton<GameManager> { ... };
//   GameManager& gm = Singleton<GameManager>::Instance(runtime());   // never none
// clang-format on
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/errors.hpp"
#include "platform/handle.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "platform/scene.hpp"

namespace nail {

template <class T>
class Singleton : public engine::Component {
 public:
  // The registered instance: looked up among the loaded scenes, or created bare on a new object named after
  // T. The instance belongs to the scene graph; the reference is valid for the current frame.
  static T& Instance(engine::Runtime& rt);

 protected:
  // Creation step: registers this component and keeps its object across loads, or, when another instance is
  // registered and present, destroys this component's whole object. Subclasses that override it call it
  // first.
  void onCreate() override;

  // True when this component is the registered instance (false for a copy being discarded).
  bool isRegisteredInstance() const {
    engine::Runtime* rt = runtimeOrNull();
    return rt && present(*rt) == this;
  }

 private:
  // The registration of one runtime, kept as a runtime service.
  struct Registration {
    engine::Handle<T> instance;
  };
  static engine::Handle<T>& registered(engine::Runtime& rt) {
    return rt.service<Registration>([] { return std::make_shared<Registration>(); })->instance;
  }
  // The registered instance when it is set and its object has not been destroyed.
  static T* present(engine::Runtime& rt);
  // T's registered component type name ("GameManager").
  static std::string typeName(const engine::Runtime& rt);
};

template <class T>
T* Singleton<T>::present(engine::Runtime& rt) {
  // Checked here, not only by the handle: a destroyed object may still be held alive by someone.
  T* t = registered(rt).get();
  return t && !t->isDestroyed() ? t : nullptr;
}

template <class T>
std::string Singleton<T>::typeName(const engine::Runtime& rt) {
  if (const engine::ComponentType* type = rt.registry().find(typeid(T))) return type->name;
  std::string name = engine::readableTypeName(typeid(T));
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

template <class T>
T& Singleton<T>::Instance(engine::Runtime& rt) {
  if (T* t = present(rt)) return *t;
  registered(rt) = engine::handleOf(rt.findFirstComponent<T>());
  if (!present(rt)) {
    engine::SceneObject& holder = rt.createObject(typeName(rt));
    // The creation step runs inside the add, registers the new component and keeps its object.
    T& created = holder.addComponent<T>();
    registered(rt) = engine::handleOf(&created);
  }
  return *present(rt);
}

template <class T>
void Singleton<T>::onCreate() {
  engine::Runtime& rt = runtime();
  T* current = present(rt);
  // A lookup may have registered this very component before its creation step ran: it stays.
  if (current && current != this) {
    rt.destroy(object());
    return;
  }
  registered(rt) = engine::handleOf(static_cast<T*>(this));
  rt.keepAcrossLoads(object());
}

}  // namespace nail
