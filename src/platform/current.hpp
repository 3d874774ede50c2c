// "The current X" of a facility: the most recently made instance that is still alive.
//
//   class Resources {
//     ...
//     CurrentRegistration<Resources> current_{*this};   // last member: registers once the rest is built
//   };
//   Resources* store = CurrentRegistration<Resources>::get();
//
// Instances may go in any order: one that goes away leaves the list, so the current one never dangles.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/errors.hpp"

namespace engine {

template <class T>
class CurrentRegistration {
 public:
  explicit CurrentRegistration(T& self) : self_(&self) { live().push_back(self_); }
  ~CurrentRegistration() { std::erase(live(), self_); }
  CurrentRegistration(const CurrentRegistration&) = delete;
  CurrentRegistration& operator=(const CurrentRegistration&) = delete;

  // The newest live instance, or nullptr.
  static T* get() { return live().empty() ? nullptr : live().back(); }
  // The newest live instance; throws AccessError("no " + `what`) when there is none.
  static T& require(const char* what) {
    if (T* current = get()) return *current;
    throw AccessError(std::string("no ") + what);
  }

 private:
  // Every live instance, oldest first.
  static std::vector<T*>& live() {
    static std::vector<T*> instances;
    return instances;
  }
  T* self_;
};

}  // namespace engine
