// Shared wait objects for routines, so that a routine waiting for the same time over and over creates
// nothing.
//
//   co_await WaitAPI::WaitForSeconds(0.05f);     // one cached object per distinct duration
//   co_await WaitAPI::WaitForEndOfFrame;
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "platform/routine.hpp"

namespace nail {

class WaitAPI {
 public:
  // Key comparer of the cache: keys are equal only when exactly equal; the hash is the float's standard hash.
  struct FloatComparer {
    bool operator()(float a, float b) const { return a == b; }
    std::size_t operator()(float key) const { return std::hash<float>{}(key); }
  };

  // Waits until the end of the current frame; shared by every routine.
  static inline const engine::WaitForEndOfFrame WaitForEndOfFrame{};
  // Waits for the next physics step; shared by every routine.
  static inline const engine::WaitForFixedUpdate WaitForFixedUpdate{};

  // The cached wait for exactly `seconds` of game time, created on first request; lives until the end of the
  // run.
  static const engine::WaitForSeconds& WaitForSeconds(float seconds);
  // Number of distinct durations cached so far.
  static std::size_t CachedCount() { return _timeInterval.size(); }

 private:
  // Entries are never removed; references to them stay valid as the map grows.
  static inline std::unordered_map<float, engine::WaitForSeconds, FloatComparer, FloatComparer> _timeInterval;
};

}  // namespace nail
