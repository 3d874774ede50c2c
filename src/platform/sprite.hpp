// Sprite renderers: a picture drawn in world space, centred on its object, under the main camera.
//
//   auto& sr = obj.addComponent<engine::SpriteRenderer>();
//   sr.sprite = runtime().resources().picture("MainGame/Hand");
//   sr.color = {1, 1, 1, 0.5f};
//   sr.sortingOrder = 10;    // higher draws later (on top); equal orders keep scene order
//
// One world unit is one pixel of the picture at scale 1; a negative world scale mirrors like a flip. Authored
// fields: "sprite" (picture path), "color", "sortingOrder", "flipX", "flipY".
#pragma once

#include "platform/math.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"

namespace engine {

class SpriteRenderer : public Component {
 public:
  // The picture drawn; none draws nothing.
  PictureRef sprite;
  // Multiplies the picture's colour and alpha.
  Color color;
  // Draw order among sprites: higher on top.
  int sortingOrder = 0;
  // Mirror the picture left-right / top-bottom about its centre.
  bool flipX = false;
  bool flipY = false;

  // The drawn size in world units (picture size times the object's world scale, both positive); zero without
  // a picture.
  Vec2 worldSize() const;
};

// Registers "SpriteRenderer" with its authored fields.
void registerSpriteRenderer(ComponentRegistry& registry);

}  // namespace engine
