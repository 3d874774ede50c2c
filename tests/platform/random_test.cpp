// The seeded random source: repeatable sequences, float ranges with both ends included, points in the unit
// sphere.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "platform/random.hpp"

using engine::Random;
using engine::Vec3;

TEST(RandomSource, TheSameSeedRepeatsTheSameNumbers) {
  Random a(7), b(7);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(a.range(0.0f, 1.0f), b.range(0.0f, 1.0f));
    EXPECT_EQ(a.insideUnitSphere(), b.insideUnitSphere());
  }
  // Reseeding starts over.
  a.seed(7);
  Random c(7);
  EXPECT_EQ(a.range(-5.0f, 5.0f), c.range(-5.0f, 5.0f));
}

TEST(RandomSource, AFloatRangeSpansFromMinToMaxInclusive) {
  // The generator's first number of seed 1, spread over [0.01, 0.05] with 2^32 - 1 as the top: the top raw
  // number gives the maximum itself.
  std::mt19937 reference(1);
  const double first = static_cast<double>(reference()) / 4294967295.0;
  Random r(1);
  EXPECT_EQ(r.range(0.01f, 0.05f), static_cast<float>(0.01f + (static_cast<double>(0.05f) - 0.01f) * first));
  EXPECT_EQ(r.range(2.5f, 2.5f), 2.5f);
  for (int i = 0; i < 10000; ++i) {
    const float f = r.range(-1.0f, 1.0f);
    ASSERT_TRUE(f >= -1.0f && f <= 1.0f) << f;
  }
}

TEST(RandomSource, PointsInsideTheUnitSphereFillIt) {
  Random r(3);
  std::array<int, 8> octants{};
  for (int i = 0; i < 4000; ++i) {
    const Vec3 p = r.insideUnitSphere();
    ASSERT_LE(p.x * p.x + p.y * p.y + p.z * p.z, 1.0f);
    ++octants[(p.x < 0 ? 1 : 0) + (p.y < 0 ? 2 : 0) + (p.z < 0 ? 4 : 0)];
  }
  for (int count : octants)
    EXPECT_NE(count, 0);
  // Rejection draws three numbers a try.
  EXPECT_EQ(r.draws() % 3, 0u);
}
