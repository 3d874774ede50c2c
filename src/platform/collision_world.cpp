/*
 * Answers point, ray and overlap queries over shapes kept in numbered slots, with Box2D's dynamic
 * tree as the broad phase. A new or reshaped shape goes through buildGeometry, place and syncTree
 * in that order, since each step uses what the one before left in the shape; a plain move can skip
 * the first. A query takes candidates from the tree, tests each one exactly, gathers the hits in
 * scratch vectors and sorts them into the caller's vector. The const queries write to that shared
 * scratch space too, so one query has to end before the next begins.
 */
#include "platform/collision_world.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_map>
#include <variant>

#include "platform/errors.hpp"

namespace engine {

namespace {

constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;
// Below this many world units a side or a point distance means nothing to Box2D: it welds such points, and a
// polygon made of them would be degenerate there.
constexpr float kMinExtent = b2_linearSlop;

bool isFinite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

bool isFinite(const CollisionTransform& t) {
  return isFinite(t.position) && std::isfinite(t.rotation) && isFinite(t.scale);
}

float cross(Vec2 a, Vec2 b) {
  return a.x * b.y - a.y * b.x;
}

float length(Vec2 v) {
  return std::sqrt(v.x * v.x + v.y * v.y);
}

std::string pointName(std::size_t i) {
  return "points[" + std::to_string(i) + "]";
}

// Problems with a polygon outline, or "": 3 to 8 finite points, distinct, turning the same way at every
// corner and going round once.
std::string checkOutline(const std::vector<Vec2>& p) {
  const std::size_t n = p.size();
  if (n < 3 || n > static_cast<std::size_t>(kMaxPolygonPoints))
    return "polygon needs 3 to " + std::to_string(kMaxPolygonPoints) + " points, has " + std::to_string(n);
  for (std::size_t i = 0; i < n; ++i)
    if (!isFinite(p[i])) return "polygon " + pointName(i) + " is not a finite number";
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j)
      if (length(p[j] - p[i]) < kMinExtent)
        return "polygon " + pointName(i) + " and " + pointName(j) + " coincide";

  // The sign of this sum gives the winding: the counter-clockwise unit square sums to 2, so
  // winding is 1. Multiplying by winding below lets one test serve outlines of either direction.
  float twiceArea = 0;
  for (std::size_t i = 0; i < n; ++i)
    twiceArea += cross(p[i], p[(i + 1) % n]);
  const float winding = twiceArea >= 0 ? 1.0f : -1.0f;

  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t prev = (j + n - 1) % n, next = (j + 1) % n;
    // The chord has a length to divide by, because n is at least 3 and the points were found
    // distinct above. For the square (0, 0), (1, 0), (1, 1), (0, 1) at j = 1 the chord is (1, 1),
    // the cross product -1 and the bulge 1 / 1.41 = 0.71.
    const Vec2 chord = p[next] - p[prev];
    // How far the corner sticks out beyond the chord of its neighbours; negative at a dent.
    const float bulge = -winding * cross(chord, p[j] - p[prev]) / length(chord);
    // Tested before the sign, so a corner that is off the line by less than kMinExtent on either
    // side is reported as straight and not as a dent.
    if (std::fabs(bulge) < kMinExtent)
      return "polygon " + pointName(prev) + ", " + pointName(j) + " and " + pointName(next) +
             " lie on one line";
    if (bulge < 0) return "polygon is concave at " + pointName(j);
  }
  // Every corner turns the same way, but a star outline does that too: it must also keep all points on the
  // inner side of every edge.
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 a = p[i], edge = p[(i + 1) % n] - a;
    // The edge's own two ends are left out: they lie on the edge, where the cross product is 0 and
    // would count as outside.
    for (std::size_t k = 0; k < n; ++k)
      if (k != i && k != (i + 1) % n && winding * cross(edge, p[k] - a) <= 0)
        return "polygon outline crosses itself (" + pointName(k) + " lies outside the edge from " +
               pointName(i) + ")";
  }
  return {};
}

}  // namespace

struct CollisionWorld::Impl {
  // One slot's contents. The proxy differs from b2_nullNode while the shape is in the tree. While
  // collapsed is set, geometry, placement and bounds may be left over from an earlier transform
  // and must not be used.
  struct Shape {
    std::uint64_t id = 0;
    std::uint64_t sequence = 0;
    CollisionShapeDesc desc;
    CollisionTransform transform;
    bool enabled = true;
    bool collapsed = false;                                // no usable geometry under the current transform
    std::variant<b2PolygonShape, b2CircleShape> geometry;  // scaled, in the shape's rotated frame
    b2Transform placement;
    b2AABB bounds{};
    std::int32_t proxy = b2_nullNode;

    // The reference points into the slot, so it must not be kept across a change of geometry or a
    // growth of slots.
    const b2Shape& base() const {
      return std::visit([](const auto& g) -> const b2Shape& { return g; }, geometry);
    }
  };

  b2DynamicTree tree;
  std::vector<Shape> slots;
  // Slots of removed shapes, reused by add before slots grows.
  std::vector<std::uint32_t> freeSlots;
  std::unordered_map<std::uint64_t, std::uint32_t> slotOfId;
  // Counts up on each add and is never set back, so a shape put into a reused slot still sorts
  // after the older ones.
  std::uint64_t nextSequence = 0;
  std::uint64_t treeMoves = 0;
  std::size_t inTree = 0;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> hits;  // (sequence, id) of the query in progress
  struct RayHit {
    float fraction;
    std::uint64_t sequence, id;
    bool operator<(const RayHit& o) const {
      return fraction != o.fraction ? fraction < o.fraction : sequence < o.sequence;
    }
  };
  std::vector<RayHit> rayHits;  // of the ray query in progress

  Shape* find(std::uint64_t id) {
    auto it = slotOfId.find(id);
    return it == slotOfId.end() ? nullptr : &slots[it->second];
  }

  // The tree holds the slot number in place of a pointer to the Shape, which would dangle once
  // slots reallocates.
  static void* userDataOf(std::uint32_t slot) {
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(slot));
  }
  const Shape& shapeOfProxy(std::int32_t proxy) const {
    return slots[static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(tree.GetUserData(proxy)))];
  }

  // Builds the scaled geometry of `s` from its descriptor and scale; marks it collapsed when nothing usable
  // is left.
  static void buildGeometry(Shape& s) {
    const CollisionTransform& t = s.transform;
    // Comes first because a NaN compares false with kMinExtent and would pass the size tests
    // below.
    s.collapsed = !isFinite(t);
    if (s.collapsed) return;
    const Vec2 sc = t.scale;
    const CollisionShapeDesc& d = s.desc;
    // The offset keeps the sign of the scale, while the sizes below use its absolute value: under
    // an x scale of -2 an offset of (10, 0) moves to (-20, 0), on the mirrored side.
    const b2Vec2 center(d.offset.x * sc.x, d.offset.y * sc.y);
    switch (d.kind) {
      case CollisionShapeKind::Box: {
        const float w = d.size.x * std::fabs(sc.x), h = d.size.y * std::fabs(sc.y);
        s.collapsed = w < kMinExtent || h < kMinExtent;
        if (s.collapsed) return;
        b2PolygonShape box;
        // SetAsBox takes half extents: a size of (80, 40) at scale 1 passes 40 and 20.
        box.SetAsBox(w / 2, h / 2, center, 0);
        s.geometry = box;
        return;
      }
      case CollisionShapeKind::Circle: {
        // A radius of 25 under scale (2, -3) becomes 75.
        const float r = d.radius * std::max(std::fabs(sc.x), std::fabs(sc.y));
        s.collapsed = 2 * r < kMinExtent;
        if (s.collapsed) return;
        b2CircleShape circle;
        circle.m_radius = r;
        circle.m_p = center;
        s.geometry = circle;
        return;
      }
      case CollisionShapeKind::Polygon: {
        std::vector<Vec2> scaled;
        scaled.reserve(d.points.size());
        // The offset is added first, so it is scaled along with the points. A negative scale on
        // one axis reverses the winding, which checkOutline accepts.
        for (Vec2 p : d.points)
          scaled.push_back({(p.x + d.offset.x) * sc.x, (p.y + d.offset.y) * sc.y});
        // Scaling keeps an outline convex, but can squeeze it below what Box2D accepts.
        s.collapsed = !checkOutline(scaled).empty();
        if (s.collapsed) return;
        b2Vec2 points[b2_maxPolygonVertices];
        for (std::size_t i = 0; i < scaled.size(); ++i)
          points[i].Set(scaled[i].x, scaled[i].y);
        b2PolygonShape polygon;
        polygon.Set(points, static_cast<std::int32_t>(scaled.size()));
        s.geometry = polygon;
        return;
      }
    }
  }

  static void place(Shape& s) {
    if (s.collapsed) return;
    s.placement.Set(b2Vec2(s.transform.position.x, s.transform.position.y),
                    s.transform.rotation * kDegreesToRadians);
    s.base().ComputeAABB(&s.bounds, s.placement, 0);
  }

  // Puts `s` into the broad phase, moves it there or takes it out, as its state asks.
  void syncTree(std::uint32_t slot, Vec2 displacement) {
    Shape& s = slots[slot];
    // Membership in the tree follows from these two flags alone, so callers change the shape's
    // state first and then call this.
    const bool wanted = s.enabled && !s.collapsed;
    if (wanted && s.proxy == b2_nullNode) {
      s.proxy = tree.CreateProxy(s.bounds, userDataOf(slot));
      ++inTree;
    } else if (!wanted && s.proxy != b2_nullNode) {
      tree.DestroyProxy(s.proxy);
      s.proxy = b2_nullNode;
      --inTree;
    } else if (wanted && tree.MoveProxy(s.proxy, s.bounds, b2Vec2(displacement.x, displacement.y))) {
      // MoveProxy returns true only when it inserted the proxy anew; a move that stays within the
      // proxy's enlarged box is not counted.
      ++treeMoves;
    }
  }

  void finish(std::vector<std::uint64_t>& out) {
    // Sequence numbers are unique, so the id in each pair never decides the order.
    std::sort(hits.begin(), hits.end());
    out.clear();
    for (const auto& hit : hits)
      out.push_back(hit.second);
    hits.clear();
  }
};

CollisionWorld::CollisionWorld() : impl_(std::make_unique<Impl>()) {}
CollisionWorld::~CollisionWorld() = default;

// Judges the shape before any scaling, so one that passes here can still collapse under a small
// scale.
std::string CollisionWorld::checkShape(const CollisionShapeDesc& desc) {
  if (!isFinite(desc.offset)) return "shape offset is not a finite number";
  switch (desc.kind) {
    case CollisionShapeKind::Box:
      if (!isFinite(desc.size) || desc.size.x < kMinExtent || desc.size.y < kMinExtent)
        return "box size must be positive in both directions, got (" + std::to_string(desc.size.x) + ", " +
               std::to_string(desc.size.y) + ")";
      return {};
    case CollisionShapeKind::Circle:
      if (!std::isfinite(desc.radius) || 2 * desc.radius < kMinExtent)
        return "circle radius must be positive, got " + std::to_string(desc.radius);
      return {};
    case CollisionShapeKind::Polygon:
      return checkOutline(desc.points);
  }
  return "unknown shape kind";
}

void CollisionWorld::add(std::uint64_t id, const CollisionShapeDesc& desc,
                         const CollisionTransform& transform) {
  // Both checks come before a slot is taken, so a rejected shape leaves the world as it was.
  if (std::string problem = checkShape(desc); !problem.empty()) throw ContentError(problem);
  if (impl_->slotOfId.count(id))
    throw std::invalid_argument("collision shape id " + std::to_string(id) + " is already present");
  std::uint32_t slot;
  if (!impl_->freeSlots.empty()) {
    slot = impl_->freeSlots.back();
    impl_->freeSlots.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(impl_->slots.size());
    impl_->slots.emplace_back();
  }
  // Taken only after emplace_back, which may move the shapes to new memory.
  Impl::Shape& s = impl_->slots[slot];
  // A reused slot still holds the state of its last shape, such as enabled being false, and this
  // resets it.
  s = Impl::Shape{};
  s.id = id;
  s.sequence = impl_->nextSequence++;
  s.desc = desc;
  s.transform = transform;
  impl_->slotOfId.emplace(id, slot);
  Impl::buildGeometry(s);
  Impl::place(s);
  impl_->syncTree(slot, {});
}

bool CollisionWorld::setShape(std::uint64_t id, const CollisionShapeDesc& desc) {
  if (std::string problem = checkShape(desc); !problem.empty()) throw ContentError(problem);
  auto it = impl_->slotOfId.find(id);
  if (it == impl_->slotOfId.end()) return false;
  Impl::Shape& s = impl_->slots[it->second];
  s.desc = desc;
  // Works out collapsed afresh under the current transform, so a new outline can take the shape
  // out of the tree or bring it back. A disabled shape stays out either way.
  Impl::buildGeometry(s);
  Impl::place(s);
  impl_->syncTree(it->second, {});
  return true;
}

bool CollisionWorld::update(std::uint64_t id, const CollisionTransform& transform) {
  auto it = impl_->slotOfId.find(id);
  if (it == impl_->slotOfId.end()) return false;
  Impl::Shape& s = impl_->slots[it->second];
  if (s.transform == transform) return true;
  // Has to be read before the old transform is overwritten.
  const Vec2 displacement = transform.position - s.transform.position;
  // The scale alone does not decide the rebuild below. A NaN position collapses a shape whose
  // scale stays the same; when a finite position follows, rescaled is false, yet buildGeometry
  // must run to clear collapsed.
  const bool rescaled = !(transform.scale == s.transform.scale);
  s.transform = transform;
  // The scaled geometry depends only on the scale; a pure move or turn just places it anew.
  if (rescaled || s.collapsed || !isFinite(transform)) Impl::buildGeometry(s);
  Impl::place(s);
  // The displacement from or to a non-finite position is not finite either, so the tree is given
  // zero instead.
  impl_->syncTree(it->second, isFinite(displacement) ? displacement : Vec2{});
  return true;
}

bool CollisionWorld::remove(std::uint64_t id) {
  auto it = impl_->slotOfId.find(id);
  if (it == impl_->slotOfId.end()) return false;
  // Copied because erasing the map entry below invalidates the iterator.
  const std::uint32_t slot = it->second;
  Impl::Shape& s = impl_->slots[slot];
  // Makes syncTree destroy the proxy. This must come before the slot is handed to freeSlots, or
  // the tree would keep an entry for a slot that add may fill with another shape.
  s.enabled = false;
  impl_->syncTree(slot, {});
  s.desc.points.clear();
  impl_->slotOfId.erase(it);
  impl_->freeSlots.push_back(slot);
  return true;
}

bool CollisionWorld::setEnabled(std::uint64_t id, bool enabled) {
  auto it = impl_->slotOfId.find(id);
  if (it == impl_->slotOfId.end()) return false;
  impl_->slots[it->second].enabled = enabled;
  impl_->syncTree(it->second, {});
  return true;
}

bool CollisionWorld::contains(std::uint64_t id) const {
  return impl_->slotOfId.count(id) != 0;
}

bool CollisionWorld::isEnabled(std::uint64_t id) const {
  const Impl::Shape* s = impl_->find(id);
  return s && s->enabled;
}

CollisionWorldStats CollisionWorld::stats() const {
  return {impl_->slotOfId.size(), impl_->inTree, impl_->treeMoves};
}

void CollisionWorld::queryPoint(Vec2 point, std::vector<std::uint64_t>& out) const {
  struct Visitor {
    Impl& impl;
    b2Vec2 p;
    bool QueryCallback(std::int32_t proxy) {
      const Impl::Shape& s = impl.shapeOfProxy(proxy);
      // The tree compares enlarged upright boxes, so a candidate may still miss the point;
      // TestPoint decides on the real geometry.
      if (s.base().TestPoint(s.placement, p)) impl.hits.emplace_back(s.sequence, s.id);
      return true;
    }
  };
  impl_->hits.clear();
  if (isFinite(point)) {
    Visitor visitor{*impl_, b2Vec2(point.x, point.y)};
    b2AABB box;
    box.lowerBound = box.upperBound = visitor.p;
    impl_->tree.Query(&visitor, box);
  }
  impl_->finish(out);
}

void CollisionWorld::queryRay(Vec2 origin, Vec2 translation, std::vector<std::uint64_t>& out) const {
  // A segment without length gives the tree's ray cast no direction. A non-finite translation
  // takes the same way and is answered for the origin alone.
  if (!isFinite(translation) || (translation.x == 0 && translation.y == 0)) {
    queryPoint(origin, out);
    return;
  }
  struct Visitor {
    Impl& impl;
    b2RayCastInput input;
    float RayCastCallback(const b2RayCastInput& in, std::int32_t proxy) {
      const Impl::Shape& s = impl.shapeOfProxy(proxy);
      // Box2D's shape ray casts miss a shape the ray starts in; that one is hit at distance 0.
      if (s.base().TestPoint(s.placement, input.p1)) {
        impl.rayHits.push_back({0, s.sequence, s.id});
      } else {
        b2RayCastOutput output{};
        // The fraction is the part of the translation covered before the shape is entered: from
        // (0, 0) along (200, 0), a box whose near side is at x = 60 gives 0.3.
        if (s.base().RayCast(&output, input, s.placement, 0))
          impl.rayHits.push_back({output.fraction, s.sequence, s.id});
      }
      return in.maxFraction;  // keep going: every shape on the segment counts
    }
  };
  impl_->rayHits.clear();
  out.clear();
  if (!isFinite(origin)) return;
  Visitor visitor{*impl_, {}};
  visitor.input.p1.Set(origin.x, origin.y);
  visitor.input.p2.Set(origin.x + translation.x, origin.y + translation.y);
  visitor.input.maxFraction = 1;
  impl_->tree.RayCast(&visitor, visitor.input);
  // The tree reports shapes in its own order, so distance and then insertion order are set here.
  std::sort(impl_->rayHits.begin(), impl_->rayHits.end());
  for (const auto& hit : impl_->rayHits)
    out.push_back(hit.id);
  impl_->rayHits.clear();
}

std::vector<std::uint64_t> CollisionWorld::queryPoint(Vec2 point) const {
  std::vector<std::uint64_t> out;
  queryPoint(point, out);
  return out;
}

void CollisionWorld::queryOverlap(std::uint64_t id, std::vector<std::uint64_t>& out) const {
  struct Visitor {
    Impl& impl;
    const Impl::Shape& self;
    bool QueryCallback(std::int32_t proxy) {
      if (proxy == self.proxy) return true;
      const Impl::Shape& other = impl.shapeOfProxy(proxy);
      // Crossing bounds are only a hint, as a turned shape leaves the corners of its bounds empty;
      // this tests the shapes themselves.
      if (b2TestOverlap(&self.base(), 0, &other.base(), 0, self.placement, other.placement))
        impl.hits.emplace_back(other.sequence, other.id);
      return true;
    }
  };
  impl_->hits.clear();
  const Impl::Shape* self = impl_->find(id);
  // A disabled or collapsed shape has no proxy, so its bounds are read only while they are up to
  // date. In the other cases finish leaves the caller's vector empty.
  if (self && self->proxy != b2_nullNode) {
    Visitor visitor{*impl_, *self};
    impl_->tree.Query(&visitor, self->bounds);
  }
  impl_->finish(out);
}

std::vector<std::uint64_t> CollisionWorld::queryOverlap(std::uint64_t id) const {
  std::vector<std::uint64_t> out;
  queryOverlap(id, out);
  return out;
}

}  // namespace engine
