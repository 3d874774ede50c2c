/*
 * Pins down how a collision world answers point and overlap queries, by adding shapes under
 * numeric ids and comparing whole id lists. A description passes a validity check, then a
 * transform places the shape, and queries read the placed shapes that are enabled and have size.
 * The expected lists are in insertion order, so the order of the add calls matters as much as the
 * geometry. Later tests change the same world step by step, and each check there depends on the
 * calls before it. The counters in stats() show what the query results cannot, such as whether an
 * update touched the tree.
 */
#include "platform/collision_world.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <stdexcept>

#include "platform/errors.hpp"

namespace engine {
namespace {

using Ids = std::vector<std::uint64_t>;

// The right angle sits on the shape's own origin and the long side is the line x + y = 30. Because
// the origin is a corner and not the centre, a half turn or a mirroring moves the triangle into
// another quadrant, which the point cases rely on.
CollisionShapeDesc triangle() {
  return CollisionShapeDesc::polygon({{0, 0}, {30, 0}, {0, 30}});
}

// One shape, one placement and one probe. The transform reads as position, rotation in degrees,
// then scale; an empty {} leaves the shape where its description puts it.
struct PointCase {
  const char* name;
  CollisionShapeDesc desc;
  CollisionTransform transform;
  Vec2 point;
  bool hit;
};

TEST(CollisionWorldPoint, HitsFollowRotationScaleAndOffset) {
  // Most cases come in pairs, a hit and a near miss, so that a test against bounds or in the wrong
  // order of steps fails one of the two. For the 20 x 20 box at 45 degrees the corner is 14.1 from
  // the centre along x, so 14 hits, while (9, 9) from the centre has |x| + |y| = 18, beyond 14.1,
  // though it lies inside the bounds.
  const PointCase cases[] = {
      // A 100 x 20 box turned upright.
      {"box turned 90", CollisionShapeDesc::box({100, 20}), {{0, 0}, 90, {1, 1}}, {0, 45}, true},
      {"box turned 90, old long side",
       CollisionShapeDesc::box({100, 20}),
       {{0, 0}, 90, {1, 1}},
       {45, 0},
       false},
      // Scale acts in the shape's own frame, before the turn: 20 x 10, then upright.
      {"scaled then turned, long", CollisionShapeDesc::box({10, 10}), {{0, 0}, 90, {2, 1}}, {0, 9}, true},
      {"scaled then turned, short", CollisionShapeDesc::box({10, 10}), {{0, 0}, 90, {2, 1}}, {9, 0}, false},
      {"box corner at 45", CollisionShapeDesc::box({20, 20}), {{50, 50}, 45, {1, 1}}, {50 + 14, 50}, true},
      {"box AABB corner at 45",
       CollisionShapeDesc::box({20, 20}),
       {{50, 50}, 45, {1, 1}},
       {50 + 9, 50 + 9},
       false},
      {"box outline counts", CollisionShapeDesc::box({10, 10}), {}, {5, 0}, true},
      {"box offset", CollisionShapeDesc::box({10, 10}, {100, 0}), {}, {100, 0}, true},
      {"box offset leaves origin", CollisionShapeDesc::box({10, 10}, {100, 0}), {}, {0, 0}, false},
      // Circle radius 10 under scale (1, 3): radius 30 around the scaled offset (10, 0).
      {"circle larger factor",
       CollisionShapeDesc::circle(10, {10, 0}),
       {{100, 100}, 0, {1, 3}},
       {110, 128},
       true},
      {"circle beyond", CollisionShapeDesc::circle(10, {10, 0}), {{100, 100}, 0, {1, 3}}, {110, 132}, false},
      {"circle offset turns",
       CollisionShapeDesc::circle(10, {10, 0}),
       {{100, 100}, 90, {1, 1}},
       {100, 118},
       true},
      {"circle offset turned away",
       CollisionShapeDesc::circle(10, {10, 0}),
       {{100, 100}, 90, {1, 1}},
       {118, 100},
       false},
      {"circle negative scale",
       CollisionShapeDesc::circle(10, {10, 0}),
       {{0, 0}, 0, {-1, 1}},
       {-10, 0},
       true},
      {"triangle inside", triangle(), {}, {5, 5}, true},
      {"triangle past hypotenuse", triangle(), {}, {16, 16}, false},
      {"triangle turned 180", triangle(), {{0, 0}, 180, {1, 1}}, {-5, -5}, true},
      {"triangle turned 180, old place", triangle(), {{0, 0}, 180, {1, 1}}, {5, 5}, false},
      // (0,0) (60,0) (0,15): at x = 40 the hypotenuse is at y = 5.
      {"triangle scaled", triangle(), {{0, 0}, 0, {2, 0.5f}}, {40, 4}, true},
      {"triangle scaled, above", triangle(), {{0, 0}, 0, {2, 0.5f}}, {40, 6}, false},
      {"triangle mirrored", triangle(), {{0, 0}, 0, {-1, 1}}, {-5, 5}, true},
      {"triangle clockwise", CollisionShapeDesc::polygon({{0, 0}, {0, 30}, {30, 0}}), {}, {5, 5}, true},
      {"scale 0 collapses", CollisionShapeDesc::box({10, 10}), {{0, 0}, 0, {0, 1}}, {0, 0}, false},
      {"NaN position matches nothing",
       CollisionShapeDesc::box({10, 10}),
       {{std::numeric_limits<float>::quiet_NaN(), 0}, 0, {1, 1}},
       {0, 0},
       false},
  };
  for (const PointCase& c : cases) {
    // A new world for each case lets id 1 be used again; adding an id that is still present
    // throws.
    CollisionWorld world;
    world.add(1, c.desc, c.transform);
    EXPECT_EQ(world.queryPoint(c.point), c.hit ? Ids{1} : Ids{}) << c.name;
  }
}

// The pairs are placed so that bounds alone would give a wrong answer for shapes 1 and 2. A shape
// is not listed in its own result.
TEST(CollisionWorldOverlap, PairsUseTheShapesNotTheirBounds) {
  CollisionWorld world;
  world.add(1, CollisionShapeDesc::box({20, 20}), {{0, 0}, 45, {1, 1}});  // a diamond, corners at 14.1
  // The diamond's edge is the line x + y = 14.1. The centre's sum is 24, which puts it about 7
  // from that edge, more than the radius of 3, although the circle's bounds start at 9 and the
  // diamond's reach 14.1.
  world.add(2, CollisionShapeDesc::circle(3), {{12, 12}, 0, {1, 1}});     // inside the diamond's bounds only
  // The circle's left end is at x = 13, just short of the corner at 14.1, so the two share a small
  // area.
  world.add(3, CollisionShapeDesc::circle(5), {{18, 0}, 0, {1, 1}});      // across the right corner
  world.add(4, triangle(), {{-40, -40}, 0, {1, 1}});                      // reaches (-10, -40) and (-40, -10)
  // The long side of 4 is the line x + y = -50. This box's lower left corner is (-27, -27) with
  // the sum -54, so it lies inside the triangle.
  world.add(5, CollisionShapeDesc::box({10, 10}), {{-22, -22}, 0, {1, 1}});  // a corner across 4's long side
  // Spans x 5 to 15 and y -10 to 0. Its corner (5, 0) is inside the diamond, and (15, 0) is 3 from
  // the centre of circle 3, whose radius is 5.
  world.add(6, CollisionShapeDesc::box({10, 10}), {{10, -5}, 0, {1, 1}});    // into the diamond and circle 3

  EXPECT_EQ(world.queryOverlap(1), (Ids{3, 6}));
  EXPECT_EQ(world.queryOverlap(2), Ids{});
  EXPECT_EQ(world.queryOverlap(3), (Ids{1, 6}));
  EXPECT_EQ(world.queryOverlap(4), (Ids{5}));
  EXPECT_EQ(world.queryOverlap(5), (Ids{4}));
  // An id that was never added gives an empty list and no exception.
  EXPECT_EQ(world.queryOverlap(99), Ids{});

  // Edges that meet exactly count as overlapping.
  CollisionWorld touching;
  touching.add(1, CollisionShapeDesc::box({10, 10}), {{0, 0}, 0, {1, 1}});
  touching.add(2, CollisionShapeDesc::box({10, 10}), {{10, 0}, 0, {1, 1}});
  // Box 1 ends at x = 5. Box 2 starts at exactly 5 and counts, while this one starts at 5.5 and
  // does not.
  touching.add(3, CollisionShapeDesc::box({10, 10}), {{10.5f, 0}, 0, {1, 1}});
  EXPECT_EQ(touching.queryOverlap(1), Ids{2});
}

// Runs one world through its changes in sequence, so a step moved or removed alters what the later
// checks should see.
TEST(CollisionWorldLifecycle, MovedRemovedAndDisabledShapes) {
  CollisionWorld world;
  world.add(1, CollisionShapeDesc::box({10, 10}), {});
  world.add(2, CollisionShapeDesc::circle(5), {{4, 0}, 0, {1, 1}});
  ASSERT_EQ(world.queryPoint({0, 0}), (Ids{1, 2}));

  EXPECT_TRUE(world.update(2, {{500, 500}, 0, {1, 1}}));
  EXPECT_EQ(world.queryPoint({0, 0}), Ids{1});
  EXPECT_EQ(world.queryPoint({502, 500}), Ids{2});
  // The overlap query has to see the move as well as the point query; before it, the circle's
  // centre was inside the box.
  EXPECT_EQ(world.queryOverlap(1), Ids{});
  EXPECT_TRUE(world.update(2, {{0, 0}, 0, {0.1f, 0.1f}}));  // shrunk to radius 0.5 at the origin
  EXPECT_EQ(world.queryPoint({0.4f, 0}), (Ids{1, 2}));
  EXPECT_EQ(world.queryPoint({0.6f, 0}), Ids{1});

  world.setEnabled(1, false);
  EXPECT_FALSE(world.isEnabled(1));
  EXPECT_EQ(world.queryPoint({0, 0}), Ids{2});
  EXPECT_EQ(world.queryOverlap(2), Ids{});
  // Disabling works both ways: the shape is missing from the results of others, and a query made
  // for it finds nothing.
  EXPECT_EQ(world.queryOverlap(1), Ids{});
  world.update(1, {{3, 3}, 0, {1, 1}});  // moves while disabled, found there once enabled
  world.setEnabled(1, true);
  // The box now spans -2 to 8 on both axes, so (7, 7) is inside only if the update made while it
  // was disabled was kept. It also still covers the small circle at the origin.
  EXPECT_EQ(world.queryPoint({7, 7}), Ids{1});
  EXPECT_EQ(world.queryOverlap(2), Ids{1});

  EXPECT_TRUE(world.remove(1));
  EXPECT_FALSE(world.contains(1));
  EXPECT_EQ(world.queryPoint({7, 7}), Ids{});
  EXPECT_EQ(world.queryOverlap(2), Ids{});
  // Calls on an id that is gone report false and do not throw, and none of them brings the shape
  // back: the count below is still one.
  EXPECT_FALSE(world.remove(1));
  EXPECT_FALSE(world.update(1, {}));
  EXPECT_FALSE(world.setEnabled(1, true));
  EXPECT_EQ(world.stats().shapes, 1u);

  // A shape collapsed by its scale comes back with size.
  world.update(2, {{0, 0}, 0, {0, 0}});
  EXPECT_EQ(world.queryPoint({0, 0}), Ids{});
  // With no area the shape leaves the tree but stays in the world under its id, which is why the
  // next update can bring it back at its full radius of 5.
  EXPECT_EQ(world.stats().inTree, 0u);
  world.update(2, {{0, 0}, 0, {1, 1}});
  EXPECT_EQ(world.queryPoint({0, 0}), Ids{2});

  // The box itself is valid, so the id already in use is the only reason to throw.
  EXPECT_THROW(world.add(2, CollisionShapeDesc::box({1, 1}), {}), std::invalid_argument);
}

TEST(CollisionWorldOrder, ResultsFollowInsertionSequence) {
  CollisionWorld world;
  // Ids added out of numeric order, all over the origin, with the shapes spread so the tree is not a list.
  std::vector<std::uint64_t> ids(200);
  std::iota(ids.begin(), ids.end(), 1000);
  // The fixed seed repeats the same order from run to run, so a failure can be reproduced.
  std::shuffle(ids.begin(), ids.end(), std::mt19937(7));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A circle's centre lies at the distance reach from the origin and its radius is reach + 1, so
    // the origin is inside by 1 whatever the angle. With i = 16, reach is 21 and the radius 22.
    const float angle = static_cast<float>(i) * 0.7f, reach = 5.0f + static_cast<float>(i % 17);
    world.add(ids[i], CollisionShapeDesc::circle(reach + 1),
              {{reach * std::cos(angle), reach * std::sin(angle)}, 0, {1, 1}});
  }
  EXPECT_EQ(world.queryPoint({0, 0}), ids);

  // Disabling, moving and reshaping keep a shape's place; removing and adding again puts it last.
  const std::uint64_t second = ids[1], third = ids[2];
  world.setEnabled(second, false);
  world.setEnabled(second, true);
  world.update(second, {{0.5f, 0}, 0, {1, 1}});
  // The 4 x 4 box around (0.5, 0) spans x -1.5 to 2.5, so it still covers the origin and only its
  // place in the list is in question.
  world.setShape(second, CollisionShapeDesc::box({4, 4}));
  world.remove(third);
  world.add(third, CollisionShapeDesc::box({4, 4}), {});
  Ids expected = ids;
  // Index 2 is the third id, which moves to the end. The second id stays at index 1 in spite of
  // its four changes.
  expected.erase(expected.begin() + 2);
  expected.push_back(third);
  EXPECT_EQ(world.queryPoint({0, 0}), expected);

  // The circles reach at most 21 + 22 = 43 from the origin and this box contains the origin, so it
  // overlaps every other shape. It was added last, yet its id is the smallest, so sorting by id
  // would show.
  world.add(1, CollisionShapeDesc::box({100, 100}), {});
  Ids overlaps;
  world.queryOverlap(1, overlaps);
  EXPECT_EQ(overlaps, expected);
}

TEST(CollisionWorldQueries, ReuseBuffersAndReinsertOnlyWhenMoved) {
  CollisionWorld world;
  world.add(1, CollisionShapeDesc::box({10, 10}), {});
  world.add(2, CollisionShapeDesc::box({10, 10}), {{5, 0}, 0, {1, 1}});
  Ids out;
  // The point lies in both boxes, so this first query makes room for two ids, the largest result
  // the loop needs.
  world.queryPoint({2, 0}, out);
  const std::uint64_t* buffer = out.data();
  for (int i = 0; i < 100; ++i) {
    world.queryPoint({2, 0}, out);
    world.queryOverlap(1, out);
  }
  EXPECT_EQ(out, Ids{2});
  // An unchanged address shows that the repeated queries refilled the vector in place. The list
  // above holds one id and not hundreds, so a query replaces the old contents and does not append.
  EXPECT_EQ(out.data(), buffer);

  const std::uint64_t before = world.stats().reinserts;
  world.update(2, {{5, 0}, 0, {1, 1}});
  // Setting the transform the shape already has must leave the tree alone; only the move to x =
  // 300 is counted.
  EXPECT_EQ(world.stats().reinserts, before);
  world.update(2, {{300, 0}, 0, {1, 1}});
  EXPECT_EQ(world.stats().reinserts, before + 1);
  // Reinserting replaces the old entry, so two shapes still make two entries.
  EXPECT_EQ(world.stats().inTree, 2u);
}

TEST(CollisionWorldShapes, RejectsBadDescriptors) {
  struct BadCase {
    CollisionShapeDesc desc;
    const char* message;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // The messages are fragments to look for, not the full text. Point indices in them start at 0,
  // so "concave at points[2]" means the corner (5, 2) that dents the outline.
  const BadCase cases[] = {
      {CollisionShapeDesc::polygon({{0, 0}, {10, 0}}), "needs 3 to 8 points, has 2"},
      {CollisionShapeDesc::polygon(
           {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}, {-.5f, .2f}}),
       "needs 3 to 8 points, has 9"},
      {CollisionShapeDesc::polygon({{0, 0}, {10, 0}, {5, 2}, {10, 10}, {0, 10}}), "concave at points[2]"},
      {CollisionShapeDesc::polygon({{0, 0}, {5, 0}, {10, 0}, {10, 10}}),
       "points[0], points[1] and points[2] lie on one line"},
      {CollisionShapeDesc::polygon({{0, 0}, {10, 0}, {20, 0}}), "lie on one line"},
      {CollisionShapeDesc::polygon({{0, 0}, {10, 0}, {10, 0}, {0, 10}}), "points[1] and points[2] coincide"},
      // A five-pointed star drawn in one stroke turns the same way at every corner.
      {CollisionShapeDesc::polygon({{0, 10}, {6, -8}, {-9.5f, 3}, {9.5f, 3}, {-6, -8}}), "crosses itself"},
      {CollisionShapeDesc::polygon({{0, 0}, {inf, 0}, {0, 10}}), "points[1] is not a finite number"},
      {CollisionShapeDesc::box({0, 10}), "box size must be positive"},
      {CollisionShapeDesc::box({10, -1}), "box size must be positive"},
      {CollisionShapeDesc::circle(-2), "circle radius must be positive"},
      {CollisionShapeDesc::box({1, 1}, {inf, 0}), "offset is not a finite number"},
  };
  for (const BadCase& c : cases) {
    EXPECT_NE(CollisionWorld::checkShape(c.desc).find(c.message), std::string::npos)
        << "expected '" << c.message << "', got '" << CollisionWorld::checkShape(c.desc) << "'";
    CollisionWorld world;
    EXPECT_THROW(world.add(1, c.desc, {}), ContentError) << c.message;
    // A refused add leaves nothing behind under the id.
    EXPECT_FALSE(world.contains(1));
  }
  CollisionWorld world;
  world.add(1, triangle(), {});
  EXPECT_THROW(world.setShape(1, CollisionShapeDesc::circle(0)), ContentError);
  EXPECT_EQ(world.queryPoint({5, 5}), Ids{1});  // the old shape stays
  // The nine-point outline from the table without its last point. Eight is the largest number
  // accepted, and an empty string means the shape is valid.
  EXPECT_EQ(CollisionWorld::checkShape(CollisionShapeDesc::polygon(
                {{0, 0}, {1, 0}, {2, 1}, {2, 2}, {1, 3}, {0, 3}, {-1, 2}, {-1, 1}})),
            "");
}

}  // namespace
}  // namespace engine
