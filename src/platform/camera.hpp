// Cameras and the screen: orthographic world cameras and screen/world conversion.
//
//   engine::Camera* cam = engine::Camera::main();
//   engine::Vec3 world = cam->screenToWorldPoint({px, py, 0});   // screen pixels, origin bottom-left, y up
//
// The screen is the 1920 x 1080 logical frame (letterboxed into a window of another size). A camera shows the
// world rectangle of half-height `orthographicSize` around its object's position, in its viewport (fractions of
// the screen). Authored fields: "orthographicSize", "backgroundColor", "viewport" ([x, y, w, h] fractions),
// "depth" (lower draws first).
#pragma once

#include "platform/math.hpp"
#include "platform/scene.hpp"

namespace engine {

// The logical screen, in pixels.
struct Screen {
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;
  static int width() { return kWidth; }
  static int height() { return kHeight; }
};

class Camera : public Component {
 public:
  // Half the visible world height, in world units.
  float orthographicSize = 540;
  // Clears the camera's viewport before it draws.
  Color backgroundColor{0, 0, 0, 1};
  // The part of the screen it draws to, as fractions (x, y from the bottom-left).
  Rect viewport{0, 0, 1, 1};
  // Cameras draw in ascending depth.
  int depth = 0;

  // The camera drawing first among those whose object is tagged "MainCamera", else the first active camera in
  // scene order; nullptr when none.
  static Camera* main();

  // Screen pixels (x, y, bottom-left origin; z ignored) to a world point at z 0, and back.
  Vec3 screenToWorldPoint(Vec3 screen) const;
  Vec3 worldToScreenPoint(Vec3 world) const;
  // The viewport in screen pixels.
  Rect pixelRect() const;
};

}  // namespace engine
