// 2D colliders and collision queries.
//
//   engine::BoxCollider2D& box = obj.addComponent<engine::BoxCollider2D>();
//   box.size = {120, 80};
//   std::vector<engine::Collider2D*> hits;
//   engine::Physics2D::overlapPoint(runtime(), {x, y}, hits);    // every enabled collider at a world point
//   for (auto* c : hits) c->object().name();
//
// Each runtime has one collision world. A collider joins it when it becomes enabled on an active object and
// leaves when it is disabled, its object deactivated or destroyed. Colliders follow their object's world
// transform (position, rotation about z, lossy scale): every query first brings moved colliders (and changed
// sizes) up to date, and so does the start of each frame. Queries return colliders in the order they joined
// (re-enabling one puts it last); points on an outline and touching shapes count. Authored fields: box
// "size", "offset"; circle "radius", "offset"; polygon "points" (convex, 3 to 8, in local units), "offset". A
// shape that cannot be used (a concave polygon, a size of 0) is a content error when the collider is created,
// and the collider stays out of the world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/collision_world.hpp"
#include "platform/math.hpp"
#include "platform/scene.hpp"

namespace engine {

class ComponentRegistry;
class PhysicsSystem;
class Runtime;

class Collider2D : public Component {
 public:
  Collider2D() = default;
  // A copy has the shape and no place in the world until it is enabled.
  Collider2D(const Collider2D& other) : Component(other), offset(other.offset) {}

  // Centre of the shape (box, circle) or shift of every point (polygon), in local units.
  Vec2 offset;
  // Identifier in the collision world while it is there (0 when not).
  std::uint64_t collisionId() const { return id_; }

  // The shape in local units.
  virtual CollisionShapeDesc shape() const = 0;

 protected:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  // Whether `desc` is this collider's current shape (the world syncs a changed size without copying).
  virtual bool hasShape(const CollisionShapeDesc& desc) const = 0;
  // Throws ContentError naming the collider when its shape is unusable; a problem already reported once is
  // only remembered (returns false then).
  bool checkUsable();
  std::uint64_t id_ = 0;
  std::string rejected_;  // the last shape problem reported
};

class BoxCollider2D : public Collider2D {
 public:
  // Full width and height, in local units.
  Vec2 size{1, 1};
  CollisionShapeDesc shape() const override;

 private:
  bool hasShape(const CollisionShapeDesc& desc) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  // In local units; under unequal scales the larger factor applies.
  float radius = 0.5f;
  CollisionShapeDesc shape() const override;

 private:
  bool hasShape(const CollisionShapeDesc& desc) const override;
};

class PolygonCollider2D : public Collider2D {
 public:
  // A convex outline of 3 to 8 points in either winding, in local units.
  std::vector<Vec2> points;
  CollisionShapeDesc shape() const override;

 private:
  bool hasShape(const CollisionShapeDesc& desc) const override;
};

class Physics2D {
 public:
  // Every collider of `rt` containing the world point `p`; `out` is cleared first. The
  // pointers are valid for this frame.
  static void overlapPoint(Runtime& rt, Vec2 p, std::vector<Collider2D*>& out);
  // Every collider of `runtime` that a ray from the world point `origin` along `direction` meets within
  // `distance` world units, nearest first, equal distances in the order they joined; colliders holding
  // `origin` come first, at distance 0. A zero direction gives every collider containing `origin`, in the
  // order they joined. `out` is cleared first; the pointers are valid for this frame.
  static void raycast(Runtime& runtime, Vec2 origin, Vec2 direction, std::vector<Collider2D*>& out,
                      float distance = kMaxRayDistance);
  // The longest ray, in world units.
  static constexpr float kMaxRayDistance = 100000;
  // Every other collider overlapping or touching `collider`; `out` is cleared first (empty when `collider` is
  // not in the world).
  static void overlapCollider(const Collider2D& collider, std::vector<Collider2D*>& out);
};

// Registers BoxCollider2D, CircleCollider2D and PolygonCollider2D with their authored fields.
void registerColliders2D(ComponentRegistry& registry);

}  // namespace engine
