/*
 * Keeps one slider and one sound volume in step in both directions. onCreate hooks the slider's
 * change and release events, after which a drag runs onValueChanged to write the volume, while
 * onEnable reads the volume back into the slider. Both directions end in show, which redraws the
 * fill and the icon.
 */
#include "flow/sound_volume_control.hpp"

#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/audio.hpp"
#include "platform/audio_source.hpp"
#include "platform/errors.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "platform/slider.hpp"

namespace nail {

void SoundVolumeControl::onCreate() {
  // music() is false for anything but "music", so without this check a misspelt kind such as
  // "Music" would silently drive the effects volume.
  if (kind != "effect" && kind != "music")
    throw engine::ContentError("SoundVolumeControl on '" + object().name() + "': kind '" + kind +
                               "' is neither \"effect\" nor \"music\"");
  auto& slider = object().requireComponent<engine::Slider>();
  // Hooked here and not in onEnable, which runs at every showing and would add the listeners
  // again.
  slider.addListener(methodCallback(*this, &SoundVolumeControl::onValueChanged));
  slider.addReleaseListener(methodCallback(*this, &SoundVolumeControl::onReleased));
}

void SoundVolumeControl::onEnable() {
  SoundManager& sound = Singleton<SoundManager>::Instance(runtime());
  engine::AudioSource* source = (music() ? sound.bgmSource : sound.effectSource).get();
  // A bare service has no sources: the slider keeps what it shows.
  if (!source) return;
  const float volume = source->channel().volume();
  object().requireComponent<engine::Slider>().setValueWithoutNotify(volume);
  // The slider's own value is passed on, not the volume read above, so the icon agrees with what
  // the slider holds.
  show(object().requireComponent<engine::Slider>().value());
}

void SoundVolumeControl::onValueChanged(float value) {
  SoundManager& sound = Singleton<SoundManager>::Instance(runtime());
  if (music())
    sound.SetBGMVolume(value);
  else
    sound.SetEffectVolume(value);
  show(value);
}

void SoundVolumeControl::onReleased(float) {
  // The music itself is heard while the music slider moves.
  if (music()) return;
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
}

void SoundVolumeControl::show(float value) {
  const auto& slider = object().requireComponent<engine::Slider>();
  if (engine::SceneObject* bar = fill.get()) {
    const engine::Vec3 s = bar->localScale();
    // The bar follows the position within the slider's range, the icon the raw value: at 1 on a
    // range of 0 to 2, the bar's x scale is 0.5 and the icon stays hidden.
    bar->setLocalScale({slider.normalizedValue(), s.y, s.z});
  }
  if (engine::SceneObject* icon = mutedIcon.get()) {
    if (icon->activeSelf() != (value <= 0)) icon->setActive(value <= 0);
  }
}

void registerSoundVolumeControl(engine::ComponentRegistry& registry) {
  registry.define<SoundVolumeControl>("SoundVolumeControl")
      .field("kind", &SoundVolumeControl::kind)
      .field("fill", &SoundVolumeControl::fill)
      .field("mutedIcon", &SoundVolumeControl::mutedIcon);
}

}  // namespace nail
