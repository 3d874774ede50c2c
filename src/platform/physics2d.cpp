/*
 * Mirrors enabled colliders into one CollisionWorld per runtime and answers point, ray and overlap
 * queries from it. Enabling a collider checks its shape, creates the PhysicsSystem on first use
 * and gives the collider an id; disabling takes both shape and id away. The world holds its own
 * transforms and shapes, so sync() compares them with the colliders in the Collisions phase and
 * again before each query. The world answers in ids, which collect() turns back into collider
 * pointers.
 */
#include "platform/physics2d.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace engine {

namespace {

CollisionTransform transformOf(const SceneObject& object) {
  // Depth is left out, so an object moved in z alone compares equal in sync() and costs no update.
  const Vec3 scale = object.lossyScale();
  return {object.position().xy(), object.rotation().eulerZ(), {scale.x, scale.y}};
}

std::string where(const Collider2D& collider) {
  return collider.typeName() + " on '" + collider.object().name() + "'";
}

}  // namespace

// The collision world of one runtime and the colliders in it. A service of the runtime, so it lives exactly
// as long as the runtime.
class PhysicsSystem {
 public:
  explicit PhysicsSystem(Runtime& rt) : runtime_(rt) {}

  // The system of `rt`; added to it on first use when `create`, else nullptr until then.
  static std::shared_ptr<PhysicsSystem> of(Runtime& rt, bool create) {
    // Queries and disabling pass false, so they do not start a system in a runtime that has had no
    // enabled collider.
    if (!create) return rt.findService<PhysicsSystem>();
    return rt.service<PhysicsSystem>([&rt] {
      auto system = std::make_shared<PhysicsSystem>(rt);
      // The callback holds a raw pointer: the service must live as long as the phase runs it.
      rt.addSystem(Phase::Collisions, "physics2d", [raw = system.get()] { raw->sync(); });
      return system;
    });
  }

  void join(Collider2D& collider) {
    // Ids only go up and are not reused; 0 is kept for colliders outside the world.
    const std::uint64_t id = nextId_++;
    Entry entry{handleOf(&collider), transformOf(collider.object()), collider.shape()};
    world_.add(id, entry.desc, entry.transform);
    entries_.emplace(id, std::move(entry));
    collider.id_ = id;
  }

  void leave(Collider2D& collider) {
    world_.remove(collider.id_);
    entries_.erase(collider.id_);
    collider.id_ = 0;
  }

  // Brings every shape up to date with its collider: moved, turned or rescaled objects, changed sizes.
  void sync() {
    for (auto it = entries_.begin(); it != entries_.end();) {
      Entry& entry = it->second;
      Collider2D* collider = entry.collider.get();
      // The collider is gone without having left, so its shape is dropped here.
      if (!collider) {
        world_.remove(it->first);
        it = entries_.erase(it);
        continue;
      }
      if (!collider->hasShape(entry.desc)) {
        // Stored even when it turns out broken: the next pass then finds it unchanged and does not
        // report it again.
        entry.desc = collider->shape();
        // A shape broken by code keeps the last good one in the world; reported once per change.
        if (std::string problem = CollisionWorld::checkShape(entry.desc); problem.empty())
          world_.setShape(it->first, entry.desc);
        else
          runtime_.reportError(where(*collider), problem);
      }
      const CollisionTransform transform = transformOf(collider->object());
      if (!(transform == entry.transform)) {
        world_.update(it->first, transform);
        entry.transform = transform;
      }
      ++it;
    }
  }

  void queryPoint(Vec2 p, std::vector<Collider2D*>& out) {
    sync();
    world_.queryPoint(p, ids_);
    collect(out);
  }

  void queryRay(Vec2 origin, Vec2 translation, std::vector<Collider2D*>& out) {
    sync();
    world_.queryRay(origin, translation, ids_);
    collect(out);
  }

  void queryOverlap(const Collider2D& collider, std::vector<Collider2D*>& out) {
    sync();
    if (!collider.id_) {
      out.clear();
      return;
    }
    world_.queryOverlap(collider.id_, ids_);
    collect(out);
  }

 private:
  struct Entry {
    Handle<Collider2D> collider;
    CollisionTransform transform;  // last given to the world
    CollisionShapeDesc desc;       // last taken from the collider
  };

  void collect(std::vector<Collider2D*>& out) const {
    out.clear();
    // Keeps the order the world gave; entries_ has no order of its own.
    for (std::uint64_t id : ids_)
      if (auto it = entries_.find(id); it != entries_.end())
        if (Collider2D* c = it->second.collider.get()) out.push_back(c);
  }

  Runtime& runtime_;
  CollisionWorld world_;
  std::unordered_map<std::uint64_t, Entry> entries_;
  // Result buffer shared by the queries, so each one overwrites the last one's ids.
  std::vector<std::uint64_t> ids_;
  std::uint64_t nextId_ = 1;
};

bool Collider2D::checkUsable() {
  std::string problem = CollisionWorld::checkShape(shape());
  if (problem.empty()) {
    rejected_.clear();
    return true;
  }
  if (problem == rejected_) return false;
  // Remembered before the throw; otherwise onEnable() would throw again for what onCreate() has
  // already reported. A usable shape clears it, so the same problem can be reported anew later.
  rejected_ = problem;
  throw ContentError(where(*this) + ": " + problem);
}

void Collider2D::onCreate() {
  checkUsable();
}

void Collider2D::onEnable() {
  if (id_ || !checkUsable()) return;
  PhysicsSystem::of(runtime(), true)->join(*this);
}

void Collider2D::onDisable() {
  if (!id_) return;
  if (Runtime* rt = runtimeOrNull())
    if (auto system = PhysicsSystem::of(*rt, false)) {
      system->leave(*this);
      return;
    }
  // With the runtime or its system gone there is no world to leave, so just the id is dropped.
  id_ = 0;
}

CollisionShapeDesc BoxCollider2D::shape() const {
  return CollisionShapeDesc::box(size, offset);
}
// Must compare each field that shape() passes on: a change missed here would not reach the world.
bool BoxCollider2D::hasShape(const CollisionShapeDesc& d) const {
  return d.kind == CollisionShapeKind::Box && d.size == size && d.offset == offset;
}

CollisionShapeDesc CircleCollider2D::shape() const {
  return CollisionShapeDesc::circle(radius, offset);
}
bool CircleCollider2D::hasShape(const CollisionShapeDesc& d) const {
  return d.kind == CollisionShapeKind::Circle && d.radius == radius && d.offset == offset;
}

CollisionShapeDesc PolygonCollider2D::shape() const {
  return CollisionShapeDesc::polygon(points, offset);
}
bool PolygonCollider2D::hasShape(const CollisionShapeDesc& d) const {
  return d.kind == CollisionShapeKind::Polygon && d.points == points && d.offset == offset;
}

void Physics2D::overlapPoint(Runtime& rt, Vec2 p, std::vector<Collider2D*>& out) {
  // Cleared here too, since without a system no query runs to do it.
  out.clear();
  if (auto system = PhysicsSystem::of(rt, false)) system->queryPoint(p, out);
}

void Physics2D::raycast(Runtime& rt, Vec2 origin, Vec2 direction, std::vector<Collider2D*>& out,
                        float distance) {
  out.clear();
  const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
  Vec2 translation{};
  // Scales the direction to the ray's length, at most kMaxRayDistance: (3, 4) with distance 10 is
  // multiplied by 10 / 5 and gives (6, 8). A direction whose length is 0 or not finite, or a
  // distance not above 0, leaves a zero translation, which tests the origin alone.
  if (length > 0 && std::isfinite(length) && distance > 0)
    translation = direction * (std::min(distance, kMaxRayDistance) / length);
  if (auto system = PhysicsSystem::of(rt, false)) system->queryRay(origin, translation, out);
}

void Physics2D::overlapCollider(const Collider2D& collider, std::vector<Collider2D*>& out) {
  out.clear();
  Runtime* rt = collider.runtimeOrNull();
  if (!rt) return;
  if (auto system = PhysicsSystem::of(*rt, false)) system->queryOverlap(collider, out);
}

void registerColliders2D(ComponentRegistry& registry) {
  // Authored content refers to these type and field strings, so renaming one breaks it.
  registry.define<BoxCollider2D>("BoxCollider2D")
      .field("size", &BoxCollider2D::size, fieldcheck::lengthSize)
      .field<Vec2>("offset", &BoxCollider2D::offset, fieldcheck::point);
  registry.define<CircleCollider2D>("CircleCollider2D")
      .field("radius", &CircleCollider2D::radius, fieldcheck::length)
      .field<Vec2>("offset", &CircleCollider2D::offset, fieldcheck::point);
  registry.define<PolygonCollider2D>("PolygonCollider2D")
      .field("points", &PolygonCollider2D::points, fieldcheck::points)
      .field<Vec2>("offset", &PolygonCollider2D::offset, fieldcheck::point);
}

}  // namespace engine
