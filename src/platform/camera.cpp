/*
 * Chooses the camera that counts as main and converts points between screen pixels and the world.
 * Both conversions start from the viewport's pixel rectangle, whose centre shows the camera
 * object's position, and share one scale from pixelsPerUnit, so they undo each other in x and y
 * while that scale is above 0.
 */
#include "platform/camera.hpp"

#include "platform/runtime.hpp"

namespace engine {

namespace {

template <class F>
void forEachActiveCamera(SceneObject& o, F& visit) {
  // An inactive or destroyed object hides its whole subtree, so cameras on its children are
  // skipped too.
  if (!o.activeSelf() || o.isDestroyed()) return;
  for (const auto& c : o.components())
    if (auto* cam = dynamic_cast<Camera*>(c.get()); cam && cam->enabled()) visit(*cam);
  for (std::size_t i = 0; i < o.childCount(); ++i)
    forEachActiveCamera(o.child(i), visit);
}

}  // namespace

Camera* Camera::main(Runtime& rt) {
  Camera* first = nullptr;
  Camera* tagged = nullptr;
  auto visit = [&](Camera& cam) {
    // The fallback is the first camera met in scene order, whatever its depth or tag.
    if (!first) first = &cam;
    // Strictly lower depth: among equals the first in scene order draws first.
    if (cam.object().tag() == "MainCamera" && (!tagged || cam.depth < tagged->depth)) tagged = &cam;
  };
  for (const auto& root : rt.roots())
    forEachActiveCamera(*root, visit);
  return tagged ? tagged : first;
}

Rect Camera::pixelRect() const {
  const Screen& screen = runtime().screen();
  const auto w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  return {viewport.x * w, viewport.y * h, viewport.w * w, viewport.h * h};
}

float Camera::pixelsPerUnit() const {
  const float h = pixelRect().h;
  // The negated tests also catch NaN. With a full viewport 1080 pixels high and a size of 540, the
  // result is 1080 / (2 * 540) = 1.
  if (!(orthographicSize > 0) || !(h > 0)) return 0;
  return h / (2 * orthographicSize);
}

Vec3 Camera::worldToScreenPoint(Vec3 world) const {
  const Rect r = pixelRect();
  const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  const float k = pixelsPerUnit();
  const SceneObject& o = object();
  // Undoing the camera's rotation gives the offset along the screen's axes.
  const Vec3 local = o.rotation().inverse().rotate(world - o.position());
  return {centre.x + local.x * k, centre.y + local.y * k, 0};
}

Vec3 Camera::screenToWorldPoint(Vec3 screen) const {
  const Rect r = pixelRect();
  const Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  const float k = pixelsPerUnit();
  const SceneObject& o = object();
  Vec3 at = o.position();
  if (k > 0) at = at + o.rotation().rotate({(screen.x - centre.x) / k, (screen.y - centre.y) / k, 0});
  // Set last, since the camera's own z would otherwise remain in the result.
  at.z = 0;
  return at;
}

void FieldCodec<Rect>::read(const Json& j, Rect& out, LoadContext& ctx) {
  const auto v = detail::readFloats(j, ctx, 4, 4);
  out = {v[0], v[1], v[2], v[3]};
}

void registerCamera(ComponentRegistry& registry) {
  registry.define<Camera>("Camera")
      .field("orthographicSize", &Camera::orthographicSize, fieldcheck::length)
      .field("backgroundColor", &Camera::backgroundColor)
      .field("viewport", &Camera::viewport)
      .field("depth", &Camera::depth);
}

}  // namespace engine
