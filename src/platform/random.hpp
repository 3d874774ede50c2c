// The run's random source: one seedable generator per runtime, so a seeded headless run repeats exactly.
//
// clang-format off
//   int d = runtime().random().range(5, 30);           // 5..29
//   float f = runtime().random().range(0.01f, 0.05f);  // 0.01..0.05 inclusive
// clang-format on
#pragma once

#include <cstdint>
#include <random>

#include "platform/math.hpp"

namespace engine {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) : engine_(seed) {}
  void seed(std::uint64_t seed) {
    engine_.seed(seed);
    draws_ = 0;
  }

  // A whole number in [min, max); min when max <= min.
  int range(int min, int max);
  // A real number in [min, max], both ends included.
  float range(float min, float max);
  // A point inside the unit sphere (by rejection).
  Vec3 insideUnitSphere();
  // Numbers drawn since the last seed (tests count draws).
  std::uint64_t draws() const { return draws_; }

 private:
  std::uint32_t next();
  // Fully specified generator: the same seed gives the same numbers on every standard library.
  std::mt19937 engine_;
  std::uint64_t draws_ = 0;
};

}  // namespace engine
