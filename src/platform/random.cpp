/*
 * Turns raw 32-bit generator output into ints, floats and points, with each draw going through
 * next() so that draws_ counts rejected values too.
 */
#include "platform/random.hpp"

namespace engine {

std::uint32_t Random::next() {
  ++draws_;
  return static_cast<std::uint32_t>(engine_());
}

int Random::range(int min, int max) {
  if (max <= min) {
    next();
    return min;
  }
  // Rejection keeps the distribution uniform; the standard distributions differ between libraries.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
  // The largest multiple of span within 2^32: span 10 gives 4294967290, so the six values from
  // there up are redrawn and each remainder stays equally likely.
  std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t v;
  do {
    v = next();
  } while (v >= limit);
  return static_cast<int>(min + static_cast<std::int64_t>(v % span));
}

float Random::range(float min, float max) {
  double unit = static_cast<double>(next()) / 4294967295.0;
  return static_cast<float>(min + (static_cast<double>(max) - min) * unit);
}

Vec3 Random::insideUnitSphere() {
  for (;;) {
    Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
    if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
  }
}

}  // namespace engine
