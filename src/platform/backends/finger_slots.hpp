// Fingers as pointer ids: a finger going down takes the lowest id no held finger has (the first one 0, as
// the mouse), and keeps it until it lifts; the engine's input decides which pointer is the primary one.
//
//   int id = fingers.down(touch.identifier);                // PointerDown with pointer = id
//   if (auto id = fingers.find(touch.identifier)) ...       // PointerMove
//   if (auto id = fingers.up(touch.identifier)) ...         // PointerUp
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class FingerSlots {
 public:
  int down(std::int64_t finger) {
    if (std::optional<int> held = find(finger)) return *held;
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) {
        slots_[i] = finger;
        return static_cast<int>(i);
      }
    slots_.emplace_back(finger);
    return static_cast<int>(slots_.size() - 1);
  }
  std::optional<int> find(std::int64_t finger) const {
    for (std::size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i] == finger) return static_cast<int>(i);
    return std::nullopt;
  }
  std::optional<int> up(std::int64_t finger) {
    std::optional<int> id = find(finger);
    if (id) slots_[static_cast<std::size_t>(*id)].reset();
    return id;
  }

 private:
  std::vector<std::optional<std::int64_t>> slots_;
};

}  // namespace engine
