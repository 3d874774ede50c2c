// A slider that sets one of the sound service's volumes, the effects' or the music's, for the settings popup.
//
//   {"name": "EffectSlider", "components": [
//     {"type": "UIRect", "size": [460, 44]}, {"type": "Image", "sprite": "Menu/SliderTrack"},
//     {"type": "Slider", "minValue": 0, "maxValue": 1, "value": 1, "handleRect": "effect.handle"},
//     {"type": "SoundVolumeControl", "kind": "effect", "fill": "effect.fill", "mutedIcon": "effect.muted"}]}
//
// Each change of the slider goes to the service registered at that moment (the one that survives scene loads,
// not the copy a scene brings along, which a plain binding would name); each time the control is shown the
// slider takes the volume the service's source has. Letting go of the effects slider plays the click at the
// new level, so the player hears what was chosen. An optional fill object is stretched along the track to
// the value (its UIRect pivot on its left edge), and an optional muted icon shows while the volume is 0.
#pragma once

#include <string>

#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class SoundVolumeControl : public engine::Component {
 public:
  // "effect" (SetEffectVolume) or "music" (SetBGMVolume) (authored).
  std::string kind = "effect";
  // Stretched horizontally to the slider's value, 0..1 of its width (authored; optional).
  engine::ObjectHandle fill;
  // Shown while the volume is 0 or less (authored; optional).
  engine::ObjectHandle mutedIcon;

  // The slider's listener: the volume to the service, then the fill and the muted icon.
  void onValueChanged(float value);
  // The slider was let go: the effects' control plays the click at the level chosen.
  void onReleased(float value);

 protected:
  // Checks `kind` and the slider beside it, and listens to the slider.
  void onCreate() override;
  // The slider, the fill and the icon show the service's current volume.
  void onEnable() override;

 private:
  bool music() const { return kind == "music"; }
  void show(float value);
};

// Registers SoundVolumeControl with its authored fields.
void registerSoundVolumeControl(engine::ComponentRegistry& registry);

}  // namespace nail
