// Colliders in a running scene, headless: queries follow the objects' transforms, see only active objects and
// enabled colliders, in the order they joined; unusable shapes are errors when created.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/log.hpp"
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "support/headless.hpp"

using namespace engine;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Each test writes a small scene as JSON, loads it in a headless engine and checks which colliders
// the point, overlap and ray queries return. start() has to come first, since the other helpers
// use the engine it creates. Tests then change objects through obj() and query again, mostly
// without running a frame in between, so a query has to pick up the change by itself. Results are
// compared as lists of object names, which checks their order as well as their content.
struct PhysicsFixture : ::testing::Test {
  // Declared before the engine so that it is destroyed after it: members go in reverse order, and
  // the engine was given this directory's path.
  TempDir dir;
  std::unique_ptr<Headless> h;

  void start(const std::string& objects) {
    // The text is placed inside the array as it stands, so callers pass one or more objects
    // separated by commas. Calling start() again overwrites the same scene file.
    dir.write("scenes/A.json", "{\"objects\": [" + objects + "]}");
    // Ends the previous engine before the next is built. The assignment alone would construct the
    // new one while the old still existed.
    h.reset();
    h = std::make_unique<Headless>(dir.path().string());
    h->runtime.loadSceneNow("A");
    h->frames(1);
  }
  // Throws on an unknown name, so a misspelt object fails the test with a message instead of
  // dereferencing null.
  SceneObject& obj(const std::string& name) {
    SceneObject* o = h->runtime.find(name);
    if (!o) throw std::runtime_error("no active object '" + name + "'");
    return *o;
  }
  // Names of the objects whose colliders contain `p`, in result order.
  std::vector<std::string> at(Vec2 p) {
    std::vector<Collider2D*> hits;
    Physics2D::overlapPoint(h->runtime, p, hits);
    return names(hits);
  }
  // The named object must have a collider, because the component pointer is dereferenced directly.
  // The collider itself is not among its own results.
  std::vector<std::string> overlapping(const std::string& name) {
    std::vector<Collider2D*> hits;
    Physics2D::overlapCollider(*obj(name).getComponent<Collider2D>(), hits);
    return names(hits);
  }
  // Keeps order and duplicates, so a clone sharing its source's name shows up as a second entry.
  static std::vector<std::string> names(const std::vector<Collider2D*>& hits) {
    std::vector<std::string> out;
    for (Collider2D* c : hits)
      out.push_back(c->object().name());
    return out;
  }
};

using Names = std::vector<std::string>;

}  // namespace

TEST_F(PhysicsFixture, PointHitsFollowMovedTurnedAndScaledObjects) {
  start(R"({"name": "Parent", "position": [0, 100], "children": [
             {"name": "Child", "position": [50, 0], "components": [{"type": "BoxCollider2D", "size": [20, 10]}]}]},
           {"name": "Ring", "position": [-100, 0], "components": [{"type": "CircleCollider2D", "radius": 10,
             "offset": [0, 5]}]},
           {"name": "Tri", "position": [300, 0], "components": [{"type": "PolygonCollider2D",
             "points": [[0, 0], [20, 0], [0, 20]]}]})");
  // Hits lie just inside an edge and misses outside the shape. In the last case the child's centre
  // is 10 + 2 * 50 = 110 and its 20 x 10 box becomes 40 x 20, then stands upright: x 100 to 120, y
  // -20 to 20. So (119, 19) hits and (121, 0) misses.
  struct Case {
    const char* what;
    Vec3 parentPosition;
    float parentScale;
    float childTurn;
    Vec2 hit, miss;
  } cases[] = {
      {"as authored", {0, 100, 0}, 1, 0, {59, 104}, {61, 100}},
      {"parent moved", {0, 200, 0}, 1, 0, {50, 200}, {50, 100}},
      {"child turned", {0, 100, 0}, 1, 90, {50, 109}, {56, 100}},
      {"parent scaled", {0, 100, 0}, 2, 0, {119, 109}, {50, 100}},
      {"all three", {10, 0, 0}, 2, 90, {119, 19}, {121, 0}},
  };
  SceneObject& parent = obj("Parent");
  SceneObject& child = obj("Child");
  for (const Case& c : cases) {
    parent.setLocalPosition(c.parentPosition);
    parent.setLocalScale({c.parentScale, c.parentScale, 1});
    child.setLocalRotation(Quat::fromEulerZ(c.childTurn));
    // Asked before any frame has run since the move, so the query itself must read the new
    // transforms.
    EXPECT_EQ(at(c.hit), Names{"Child"}) << c.what;
    EXPECT_EQ(at(c.miss), Names{}) << c.what;
    h->frames(1);  // the frame's own sync changes nothing
    EXPECT_EQ(at(c.hit), Names{"Child"}) << c.what;
  }
  // With the offset the centre is (-100, 5) and the circle spans y -5 to 15. Without it, 14 would
  // miss and -6 would hit.
  EXPECT_EQ(at({-100, 14}), Names{"Ring"});  // the offset moves the circle up
  EXPECT_EQ(at({-100, -6}), Names{});
  // The long edge is x + y = 20 in the triangle's own coordinates: (5, 5) sums to 10 and is
  // inside, (15, 15) sums to 30 and is outside.
  EXPECT_EQ(at({305, 5}), Names{"Tri"});
  EXPECT_EQ(at({315, 15}), Names{});  // beyond the long edge
}

TEST_F(PhysicsFixture, OnlyActiveEnabledCollidersAnswerInTheOrderTheyJoined) {
  start(R"({"name": "A", "components": [{"type": "CircleCollider2D", "radius": 10}]},
           {"name": "Holder", "children": [
             {"name": "B", "components": [{"type": "BoxCollider2D", "size": [10, 10]}]}]},
           {"name": "C", "components": [{"type": "CircleCollider2D", "radius": 5}]})");
  EXPECT_EQ(at({0, 0}), (Names{"A", "B", "C"}));

  // The reference is kept so the object can be switched back on without a lookup by name while it
  // is inactive.
  SceneObject& holder = obj("Holder");
  holder.setActive(false);  // an inactive parent hides the child's collider
  EXPECT_EQ(at({0, 0}), (Names{"A", "C"}));
  holder.setActive(true);
  EXPECT_EQ(at({0, 0}), (Names{"A", "C", "B"}));  // back, and last

  Collider2D* a = obj("A").getComponent<Collider2D>();
  a->setEnabled(false);
  EXPECT_EQ(at({0, 0}), (Names{"C", "B"}));
  // An id of 0 means the collider is not in the collision world.
  EXPECT_EQ(a->collisionId(), 0u);
  a->setEnabled(true);
  EXPECT_EQ(at({0, 0}), (Names{"C", "B", "A"}));

  // A clone joins with a place of its own; a destroyed object answers until the end of the frame.
  SceneObject& clone = h->runtime.instantiate(obj("C"), {0, 0, 0});
  EXPECT_NE(clone.getComponent<Collider2D>()->collisionId(),
            obj("C").getComponent<Collider2D>()->collisionId());
  EXPECT_EQ(at({0, 0}), (Names{"C", "B", "A", "C"}));
  // The lookup yields the original, not its clone: after the frame the first C is gone from the
  // results and the last remains.
  h->runtime.destroy(obj("C"));
  EXPECT_EQ(at({0, 0}).size(), 4u);
  h->frames(1);
  EXPECT_EQ(at({0, 0}), (Names{"B", "A", "C"}));
}

TEST_F(PhysicsFixture, OverlapFindsTheOthersAndFollowsMovesAndSizes) {
  start(R"({"name": "Box", "position": [100, 0], "components": [{"type": "BoxCollider2D", "size": [20, 10]}]},
           {"name": "Ball", "position": [115, 0], "components": [{"type": "CircleCollider2D", "radius": 6}]},
           {"name": "Wedge", "position": [95, -20], "components": [{"type": "PolygonCollider2D",
             "points": [[0, 0], [10, 0], [0, 16]]}]},
           {"name": "Far", "position": [900, 0], "components": [{"type": "BoxCollider2D"}]})");
  // Both overlaps are one unit deep. The box spans x 90 to 110 and y -5 to 5, the ball starts at x
  // 109, and the wedge's tip reaches (95, -4).
  EXPECT_EQ(overlapping("Box"), (Names{"Ball", "Wedge"}));
  EXPECT_EQ(overlapping("Ball"), Names{"Box"});
  EXPECT_EQ(overlapping("Far"), Names{});

  // The ball now starts at x 124, clear of the box's edge at 110. Widening the box to 60 moves
  // that edge to 130 and they meet again.
  obj("Ball").setLocalPosition({130, 0, 0});
  EXPECT_EQ(overlapping("Box"), Names{"Wedge"});
  obj("Box").getComponent<BoxCollider2D>()->size = {60, 10};  // a size changed in code is taken up too
  EXPECT_EQ(overlapping("Box"), (Names{"Ball", "Wedge"}));

  obj("Wedge").getComponent<Collider2D>()->setEnabled(false);
  // A disabled collider finds nothing when it asks, and is not found by others either.
  EXPECT_EQ(overlapping("Wedge"), Names{});
  EXPECT_EQ(overlapping("Box"), Names{"Ball"});
}

TEST_F(PhysicsFixture, UnusableShapesAreErrorsWhenCreated) {
  struct Case {
    const char* component;
    const char* expected;
  } cases[] = {
      {R"("type": "PolygonCollider2D", "points": [[0, 0], [10, 0], [2, 2], [0, 10]])",
       "PolygonCollider2D on 'Bad': polygon is concave at points[2]"},
      {R"("type": "PolygonCollider2D", "points": [[0, 0], [10, 0]])",
       "PolygonCollider2D on 'Bad': polygon needs 3 to 8 points, has 2"},
      // Box and circle sizes are refused when the scene loads (content_refusal_test).
  };
  for (const Case& c : cases) {
    start(std::string(R"({"name": "Bad", "components": [{)") + c.component + "}]}");
    EXPECT_EQ(Log::instance().count(LogLevel::Error, "PolygonCollider2D.onCreate on 'Bad'", c.expected), 1)
        << c.component;

    // The total is also 1 in the second case, so errors from the previous start() must no longer
    // be counted.
    EXPECT_EQ(Log::instance().count(LogLevel::Error), 1) << c.component;  // not again when enabled
    EXPECT_EQ(obj("Bad").getComponent<Collider2D>()->collisionId(), 0u);
    EXPECT_EQ(at({1, 1}), Names{});
  }
}

TEST_F(PhysicsFixture, ARayWithoutDirectionReturnsEveryColliderUnderThePointInJoinOrder) {
  start(R"({"name": "Big", "components": [{"type": "BoxCollider2D", "size": [200, 200]}]},
           {"name": "Bead", "position": [10, 0], "components": [{"type": "CircleCollider2D", "radius": 30}]},
           {"name": "Far", "position": [500, 0], "components": [{"type": "BoxCollider2D", "size": [20, 20]}]},
           {"name": "Top", "position": [0, 5], "components": [{"type": "BoxCollider2D", "size": [40, 40]}]})");
  std::vector<Collider2D*> hits;
  // A zero direction makes the ray a point query, so results come in join order rather than by
  // distance.
  Physics2D::raycast(h->runtime, {5, 5}, {0, 0}, hits);
  EXPECT_EQ(names(hits), (Names{"Big", "Bead", "Top"}));
  // The same order every time, and after a collider rejoins it comes last.
  Physics2D::raycast(h->runtime, {5, 5}, {0, 0}, hits);
  // The vector still held three hits from the call before, so raycast replaces its contents
  // instead of appending.
  EXPECT_EQ(names(hits), (Names{"Big", "Bead", "Top"}));
  obj("Big").getComponent<Collider2D>()->setEnabled(false);
  obj("Big").getComponent<Collider2D>()->setEnabled(true);
  Physics2D::raycast(h->runtime, {5, 5}, {0, 0}, hits);
  EXPECT_EQ(names(hits), (Names{"Bead", "Top", "Big"}));
  Physics2D::raycast(h->runtime, {300, 300}, {0, 0}, hits);
  EXPECT_TRUE(hits.empty());
}

TEST_F(PhysicsFixture, ARayWithADirectionReturnsWhatItMeetsNearestFirst) {
  start(R"({"name": "Far", "position": [500, 0], "components": [{"type": "BoxCollider2D", "size": [20, 20]}]},
           {"name": "Near", "position": [200, 0], "components": [{"type": "CircleCollider2D", "radius": 10}]},
           {"name": "Start", "components": [{"type": "BoxCollider2D", "size": [40, 40]}]},
           {"name": "Aside", "position": [300, 100], "components": [{"type": "BoxCollider2D", "size": [20, 20]}]})");
  std::vector<Collider2D*> hits;
  Physics2D::raycast(h->runtime, {0, 0}, {1, 0}, hits);
  // Far joined first but comes last, as its near edge is at x 490 against 190 for Near. Start
  // contains the origin and still counts. Aside spans y 90 to 110, off the ray.
  EXPECT_EQ(names(hits), (Names{"Start", "Near", "Far"}));
  // The limit is in world units whatever the direction's length. If (2, 0) stretched it to 600,
  // Far at 490 would be hit.
  Physics2D::raycast(h->runtime, {0, 0}, {2, 0}, hits, 300);
  EXPECT_EQ(names(hits), (Names{"Start", "Near"}));
  Physics2D::raycast(h->runtime, {0, 0}, {-1, 0}, hits);
  EXPECT_EQ(names(hits), (Names{"Start"}));
}

TEST_F(PhysicsFixture, ACloneUnderAParentLandsAtTheWorldPositionWithItsOwnName) {
  start(
      R"({"name": "Nail", "position": [100, 50], "scale": 2, "components": [{"type": "BoxCollider2D", "size": [50, 50]}]},
           {"name": "Bead", "position": [7, 7], "rotation": 30, "tag": "Beads",
            "components": [{"type": "SpriteRenderer"}, {"type": "CircleCollider2D", "radius": 5}]})");
  SceneObject& nail = obj("Nail");
  SceneObject& clone = h->runtime.instantiate(obj("Bead"), {110, 40, -0.1f}, &nail);
  EXPECT_EQ(clone.parent(), &nail);
  EXPECT_EQ(clone.position(), (Vec3{110, 40, -0.1f}));
  // The parent is at (100, 50) with scale 2, so the local x is (110 - 100) / 2 = 5 and the local y
  // is (40 - 50) / 2 = -5.
  EXPECT_EQ(clone.localPosition(), (Vec3{5, -5, -0.1f}));  // a single scale number leaves z alone
  // The source's 30 degree turn is not carried over, while its tag is.
  EXPECT_EQ(clone.rotation(), Quat{});
  EXPECT_EQ(clone.tag(), "Beads");
  clone.setName("ImgBeads6");
  auto& sprite = clone.requireComponent<SpriteRenderer>();
  sprite.color = {0.5f, 0.25f, 1, 1};
  sprite.sortingOrder = 6;
  EXPECT_EQ(obj("ImgBeads6").requireComponent<SpriteRenderer>().sortingOrder, 6);
  // The source keeps the default colour, so the clone has a sprite component of its own.
  EXPECT_EQ(obj("Bead").requireComponent<SpriteRenderer>().color, Color{});
  // The clone's collider is in the world at its place, over the nail's.
  EXPECT_EQ(at({110, 40}), (Names{"Nail", "ImgBeads6"}));
  std::vector<Collider2D*> hits;
  Physics2D::overlapCollider(clone.requireComponent<CircleCollider2D>(), hits);
  // The source bead at (7, 7) is far from the clone, and the clone does not report itself.
  EXPECT_EQ(names(hits), (Names{"Nail"}));
}
