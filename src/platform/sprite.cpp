/*
 * Works out a sprite's size in the world and ties the renderer's fields to their authored names.
 */
#include "platform/sprite.hpp"

#include <cmath>

#include "platform/registry.hpp"

namespace engine {

Vec2 SpriteRenderer::worldSize() const {
  if (!sprite) return {};
  const Vec3 s = object().lossyScale();
  // A 100 by 50 picture at scale (-2, 0.5) gives 200 by 25; mirroring never makes a size negative.
  return {std::abs(static_cast<float>(sprite->width()) * s.x),
          std::abs(static_cast<float>(sprite->height()) * s.y)};
}

void registerSpriteRenderer(ComponentRegistry& registry) {
  registry.define<SpriteRenderer>("SpriteRenderer")
      .field("sprite", &SpriteRenderer::sprite)
      .field("color", &SpriteRenderer::color)
      .field("sortingOrder", &SpriteRenderer::sortingOrder)
      .field("flipX", &SpriteRenderer::flipX)
      .field("flipY", &SpriteRenderer::flipY);
}

}  // namespace engine
