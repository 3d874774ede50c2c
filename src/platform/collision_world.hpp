// 2D collision queries: which shapes lie under a point, which shapes overlap a given one.
//
//   engine::CollisionWorld world;
//   world.add(7, engine::CollisionShapeDesc::box({80, 40}), {.position = {100, 50}, .rotation = 30});
//   world.add(9, engine::CollisionShapeDesc::circle(25, {0, 10}), {.position = {120, 60}});
//   std::vector<std::uint64_t> hits;
//   world.queryPoint({100, 50}, hits);     // {7}: ids ascending by insertion sequence
//   world.queryOverlap(7, hits);           // {9}: never the queried shape itself
//   world.update(9, {.position = {900, 60}});
//   world.setEnabled(7, false);            // kept, but found by no query until enabled again
//   world.remove(9);
//
// Each shape carries a caller id (a collider's own key) and a world transform: the shape's geometry is scaled
// first, then rotated, then moved. A circle under unequal x and y scale keeps its shape and uses the larger
// factor. A shape whose scaled geometry collapses (a scale of 0, or too small to keep its outline) stays in
// the world but matches nothing until a later transform gives it size again; so does a transform that is not
// finite.
//
// Results come in ascending insertion sequence: the order in which the ids were added. Enabling, disabling,
// moving and reshaping keep a shape's place; removing and adding it again puts it last. Touching counts as
// overlapping (Box2D keeps a skin of 0.01 units round polygons, so gaps below 0.02 do too), and points on an
// outline count as inside.
//
// The out-parameter queries reuse the caller's vector and the world's own scratch space, so a steady query
// loop allocates nothing. Not thread-safe; everything runs on the main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.hpp"

namespace engine {

// The largest number of points a polygon shape may have.
inline constexpr int kMaxPolygonPoints = 8;

enum class CollisionShapeKind { Box, Circle, Polygon };

// A shape in its own (unscaled) frame, in world units.
struct CollisionShapeDesc {
  CollisionShapeKind kind = CollisionShapeKind::Box;
  Vec2 size{1, 1};           // box: full width and height, both > 0
  float radius = 0.5f;       // circle: > 0
  std::vector<Vec2> points;  // polygon: 3 to kMaxPolygonPoints points of a convex outline, either winding
  Vec2 offset{0, 0};         // centre of box and circle; added to every polygon point

  static CollisionShapeDesc box(Vec2 size, Vec2 offset = {}) {
    return {CollisionShapeKind::Box, size, 0.5f, {}, offset};
  }
  static CollisionShapeDesc circle(float radius, Vec2 offset = {}) {
    return {CollisionShapeKind::Circle, {1, 1}, radius, {}, offset};
  }
  static CollisionShapeDesc polygon(std::vector<Vec2> points, Vec2 offset = {}) {
    return {CollisionShapeKind::Polygon, {1, 1}, 0.5f, std::move(points), offset};
  }
};

// Where a shape is in the world: position in world units, rotation in degrees counter-clockwise, scale
// factors.
struct CollisionTransform {
  Vec2 position{0, 0};
  float rotation = 0;
  Vec2 scale{1, 1};
  friend bool operator==(const CollisionTransform&, const CollisionTransform&) = default;
};

// Counters for tests and profiling.
struct CollisionWorldStats {
  std::size_t shapes = 0;       // shapes held, disabled and collapsed ones included
  std::size_t inTree = 0;       // shapes currently in the broad phase (enabled and with size)
  std::uint64_t reinserts = 0;  // broad-phase re-insertions of moved shapes since construction
};

class CollisionWorld {
 public:
  CollisionWorld();
  ~CollisionWorld();
  CollisionWorld(const CollisionWorld&) = delete;
  CollisionWorld& operator=(const CollisionWorld&) = delete;

  // What is wrong with `desc` (for example "polygon is concave at points[2]"), or "" when it is usable.
  static std::string checkShape(const CollisionShapeDesc& desc);

  // Adds an enabled shape under `id`. Throws ContentError when checkShape() rejects `desc`, and
  // std::invalid_argument when `id` is already present.
  void add(std::uint64_t id, const CollisionShapeDesc& desc, const CollisionTransform& transform);
  // Replaces the geometry of shape `id`, keeping its place in the result order. Throws ContentError when
  // checkShape() rejects `desc`; returns false when `id` is not present.
  bool setShape(std::uint64_t id, const CollisionShapeDesc& desc);
  // Moves shape `id`; an unchanged transform does nothing, and the broad phase re-inserts it only when it
  // leaves its margin there. Returns false when `id` is not present.
  bool update(std::uint64_t id, const CollisionTransform& transform);
  // Removes shape `id`; returns false when it was not present.
  bool remove(std::uint64_t id);
  // A disabled shape is kept with its transform but found by no query, and its own overlap query is empty.
  // Returns false when `id` is not present.
  bool setEnabled(std::uint64_t id, bool enabled);

  bool contains(std::uint64_t id) const;
  bool isEnabled(std::uint64_t id) const;
  CollisionWorldStats stats() const;

  // Ids of the enabled shapes containing `point` (outline included), in insertion sequence. `out` is
  // replaced.
  void queryPoint(Vec2 point, std::vector<std::uint64_t>& out) const;
  std::vector<std::uint64_t> queryPoint(Vec2 point) const;
  // Ids of the enabled shapes the segment from `origin` to `origin + translation` meets, nearest first (by
  // the distance from `origin` to where the segment enters; shapes holding `origin` at 0), equal distances in
  // insertion sequence. A zero translation gives the shapes containing `origin`, as queryPoint does. `out` is
  // replaced.
  void queryRay(Vec2 origin, Vec2 translation, std::vector<std::uint64_t>& out) const;
  // Ids of the enabled shapes overlapping or touching shape `id`, without `id` itself, in insertion sequence.
  // Empty when `id` is unknown, disabled or collapsed. `out` is replaced.
  void queryOverlap(std::uint64_t id, std::vector<std::uint64_t>& out) const;
  std::vector<std::uint64_t> queryOverlap(std::uint64_t id) const;

 private:
  struct Impl;  // the broad-phase tree and the shapes, kept out of this header
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
