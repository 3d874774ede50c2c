// Cameras and the screen: orthographic world cameras and screen/world conversion.
//
//   engine::Camera* cam = engine::Camera::main(runtime());
//   engine::Vec3 world = cam->screenToWorldPoint({px, py, 0});   // screen pixels, origin bottom-left, y up
//
// The screen is the runtime's (screen.hpp): 1920 x 1080 unless the window or a resolution request says
// otherwise. A camera shows the
// world rectangle of half-height `orthographicSize` around its object's position, in its viewport (fractions
// of the screen), turned with its object's rotation about z. Authored fields: "orthographicSize",
// "backgroundColor", "viewport" ([x, y, w, h] fractions), "depth" (lower draws first).
#pragma once

#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/scene.hpp"
#include "platform/screen.hpp"

namespace engine {

class Camera : public Component {
 public:
  // Half the visible world height, in world units.
  float orthographicSize = 540;
  // Clears the camera's viewport before it draws; a colour with alpha 0 clears nothing (an overlay camera).
  Color backgroundColor{0, 0, 0, 1};
  // The part of the screen it draws to, as fractions (x, y from the bottom-left).
  Rect viewport{0, 0, 1, 1};
  // Cameras draw in ascending depth; equal depths draw in scene order.
  int depth = 0;

  // The camera drawing first among those whose object is tagged "MainCamera", else the first active camera in
  // scene order of `rt`; nullptr when none.
  static Camera* main(Runtime& rt);

  // Screen pixels (x, y, bottom-left origin; z ignored) to a world point at z 0, and back (z 0). A camera
  // that shows nothing (no viewport height or a size of 0 or less) maps every screen point to its own
  // position.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The viewport in screen pixels.
  Rect pixelRect() const;
  // Screen pixels per world unit; 0 when the camera shows nothing.
  float pixelsPerUnit() const;
};

// Rectangles are written [x, y, w, h].
template <>
struct FieldCodec<Rect> {
  static void read(const Json& j, Rect& out, LoadContext& ctx);
  static void remap(Rect&, const CloneMap&) {}
};

// Registers "Camera" with its authored fields.
void registerCamera(ComponentRegistry& registry);

}  // namespace engine
