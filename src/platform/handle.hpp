// Handles: references to scene objects and components that read as none once their target is destroyed.
//
//   engine::Handle<Image> image = engine::handleOf(obj.getComponent<Image>());
//   if (Image* img = image.get()) img->setColor(...);   // none after the object was destroyed
//   image->setColor(...);                               // throws AccessError when none
//
// Handles never keep their target alive; the scene graph owns every object and component.
#pragma once

#include <memory>
#include <string>
#include <typeinfo>

#include "platform/errors.hpp"

namespace engine {

// A live target counts as present unless it says it was destroyed (scene objects and components do).
template <class T>
bool isPresent(const T& target) {
  if constexpr (requires { target.isDestroyed(); })
    return !target.isDestroyed();
  else
    return true;
}

template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  explicit Handle(const std::shared_ptr<T>& target) : target_(target) {}

  // The target, or nullptr when it was never set or has been destroyed.
  T* get() const {
    T* p = target_.lock().get();
    return p && isPresent(*p) ? p : nullptr;
  }
  explicit operator bool() const { return get() != nullptr; }
  // Checked access: throws AccessError naming the target's type when none.
  T& operator*() const { return checked(); }
  T* operator->() const { return &checked(); }
  void reset() { target_.reset(); }

  // Two handles are equal when they name the same live target (or are both none).
  friend bool operator==(const Handle& a, const Handle& b) { return a.get() == b.get(); }
  friend bool operator==(const Handle& a, std::nullptr_t) { return a.get() == nullptr; }

  std::shared_ptr<T> lock() const { return get() ? target_.lock() : nullptr; }

 private:
  T& checked() const {
    T* p = get();
    if (!p) throw AccessError("reference to a missing or destroyed " + readableTypeName(typeid(T)));
    return *p;
  }
  std::weak_ptr<T> target_;
};

}  // namespace engine
