// Binds a method of a scene component as a callback that holds the component by handle, so a callback that
// outlives its component fails with an AccessError (logged by the engine) instead of reaching freed memory.
//
//   transition.SetCallback(methodCallback(*this, &MainGameScript::TransitionFillCallback));
#pragma once

#include <functional>

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace nail {

template <class C, class... Args>
std::function<void(Args...)> methodCallback(C& target, void (C::*method)(Args...)) {
  engine::Handle<C> handle = engine::handleOf(&target);
  return [handle, method](Args... args) { ((*handle).*method)(args...); };
}

}  // namespace nail
