// Shared wait objects for routines, so that a routine waiting for the same time over and over creates
// nothing.
//
// clang-format off
//   co_await WaitAPI::WaitForSeconds(runtime(), 0.05f);   // one cached object per distinct duration and run
//   co_await WaitAPI::WaitForEndOfFrame;
// clang-format on
//
// The cache belongs to the runtime (a runtime service): a new run starts with none, and runs side by side
// share nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <unordered_map>

#include "platform/routine.hpp"
#include "platform/runtime.hpp"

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

  // The cached wait of `rt` for exactly `seconds` of game time, created on first request; lives as long as
  // the runtime.
  static const engine::WaitForSeconds& WaitForSeconds(engine::Runtime& rt, float seconds);
  // Number of distinct durations `rt` has cached so far.
  static std::size_t CachedCount(engine::Runtime& rt);

 private:
  // Entries are never removed; references to them stay valid as the map grows.
  struct Cache {
    std::unordered_map<float, engine::WaitForSeconds, FloatComparer, FloatComparer> _timeInterval;
  };
  static Cache& cacheOf(engine::Runtime& rt);
};

}  // namespace nail
