// The base of the persistent services: one registered instance per type, found or created on demand, kept
// across scene loads; a copy a later scene brings along is destroyed at its creation.
//
//   class GameManager : public Singleton<GameManager> { ... };
//   GameManager& gm = Singleton<GameManager>::Instance();   // never none
#pragma once

#include <string>
#include <typeinfo>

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
  static T& Instance();

 protected:
  // Creation step: registers this component and keeps its object across loads, or, when another instance is
  // registered and present, destroys this component's whole object. Subclasses that override it call it
  // first.
  void onCreate() override;

  // True when this component is the registered instance (false for a copy being discarded).
  bool isRegisteredInstance() const { return present() == this; }

 private:
  // The registered instance when it is set and its object has not been destroyed.
  static T* present();
  // T's registered component type name ("GameManager").
  static std::string typeName();

  static inline engine::Handle<T> instance;
};

template <class T>
T* Singleton<T>::present() {
  // Checked here, not only by the handle: a destroyed object may still be held alive by someone.
  T* t = instance.get();
  return t && !t->isDestroyed() ? t : nullptr;
}

template <class T>
std::string Singleton<T>::typeName() {
  if (const engine::ComponentType* type = engine::runtime().registry().find(typeid(T))) return type->name;
  std::string name = engine::readableTypeName(typeid(T));
  if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
  return name;
}

template <class T>
T& Singleton<T>::Instance() {
  if (T* t = present()) return *t;
  instance = engine::handleOf(engine::runtime().findFirstComponent<T>());
  if (!present()) {
    engine::SceneObject& holder = engine::runtime().createObject(typeName());
    // The creation step runs inside the add, registers the new component and keeps its object.
    T& created = holder.addComponent<T>();
    instance = engine::handleOf(&created);
  }
  return *present();
}

template <class T>
void Singleton<T>::onCreate() {
  T* registered = present();
  // A lookup may have registered this very component before its creation step ran: it stays.
  if (registered && registered != this) {
    engine::runtime().destroy(object());
    return;
  }
  instance = engine::handleOf(static_cast<T*>(this));
  engine::runtime().keepAcrossLoads(object());
}

}  // namespace nail
