// 2D colliders and collision queries.
//
//   engine::BoxCollider2D& box = obj.addComponent<engine::BoxCollider2D>();
//   box.size = {120, 80};
//   std::vector<engine::Collider2D*> hits;
//   engine::Physics2D::overlapPoint({x, y}, hits);    // every enabled collider at a world point
//   for (auto* c : hits) c->object().name();
//
// Colliders follow their object's world transform (position, rotation about z, scale). Queries see colliders of
// active objects only and return them in the order they were added to the scene. Authored fields: box "size",
// "offset"; circle "radius", "offset"; polygon "points" (convex, up to 8, in local units).
#pragma once

#include <vector>

#include "platform/math.hpp"
#include "platform/scene.hpp"

namespace engine {

class Collider2D : public Component {
 public:
  Vec2 offset;
  // Identifier in the collision world while registered (0 when not).
  std::uint64_t collisionId() const { return id_; }

 protected:
  void onEnable() override;
  void onDisable() override;
  friend class Physics2D;
  std::uint64_t id_ = 0;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
};

class PolygonCollider2D : public Collider2D {
 public:
  std::vector<Vec2> points;
};

class Physics2D {
 public:
  // Every collider containing the world point `p` (a ray of zero length); `out` is cleared first.
  static void overlapPoint(Vec2 p, std::vector<Collider2D*>& out);
  // Every other collider overlapping `collider`; `out` is cleared first.
  static void overlapCollider(const Collider2D& collider, std::vector<Collider2D*>& out);
};

}  // namespace engine
