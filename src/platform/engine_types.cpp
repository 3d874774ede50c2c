/*
 * Gathers the engine's component registrations in one place: each call hands the same registry to
 * one component family, which defines its own types there, so a new family becomes available
 * through this function once its call is added to the list.
 */
#include "platform/engine_types.hpp"

#include "platform/animator.hpp"
#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/dropdown.hpp"
#include "platform/localized_image.hpp"
#include "platform/paint.hpp"
#include "platform/physics2d.hpp"
#include "platform/registry.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/slider.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

void registerEngineTypes(ComponentRegistry& registry) {
  registerAudioSource(registry);
  registerAnimator(registry);
  registerColliders2D(registry);
  registerSpriteRenderer(registry);
  registerCamera(registry);
  registerUITypes(registry);
  registerLocalizedImage(registry);
  registerSkeletonView(registry);
  registerSliderTypes(registry);
  registerPaintTypes(registry);
  registerDropdown(registry);
}

}  // namespace engine
