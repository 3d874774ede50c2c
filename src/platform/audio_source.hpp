// Audio sources as components: an AudioChannel owned by a scene object.
//
// clang-format off
//   auto* src = obj.getComponent<engine::AudioSource>();
//   src->channel().setPitch(3);
//   src->channel().playOneShot(runtime().audio().loadClip(path));
// clang-format on
//
// The channel is created on the audio system of the object's runtime when the component is created (silent
// when the run has no audio system or no device). Authored fields: "volume", "pitch", "loop" (the channel's
// settings at creation), "voices" (how many of its sounds may overlap) and "clip" (what play() plays, as a
// path under the content folder). After creation the channel holds the settings in force.
#pragma once

#include <memory>
#include <string>

#include "platform/audio.hpp"
#include "platform/scene.hpp"

namespace engine {

class ComponentRegistry;

class AudioSource : public Component {
 public:
  AudioSource() = default;
  // A copy gets a channel of its own when created, with the same authored settings.
  AudioSource(const AudioSource& other);

  // Linear volume at creation (0..1; not clamped).
  float volume = 1;
  // Playback speed factor at creation (1 normal).
  float pitch = 1;
  // Whether play() loops the set clip.
  bool loop = false;
  // Voices the channel asks for, 1 to 64; the system's voicesPerChannel is what a channel gets.
  int voices = 16;
  // The clip play() plays: a sound file under the content folder ("sounds/splash.ogg"); "" for none.
  std::string clip;

  // Plays `clip` from its start on the channel (looping when `loop` is set), traced as a "sound" of kind
  // "source". Throws AccessError when there is no clip or no such sound file.
  void play();
  // Stops what the channel plays (traced as "sound-stop" of kind "source").
  void stop();

  // The channel; created on first use if the component has not been created yet. Owned by the component.
  AudioChannel& channel();

 protected:
  void onCreate() override;
  void onDestroy() override;

 private:
  void makeChannel();
  std::unique_ptr<AudioChannel> channel_;
};

// Registers AudioSource with its authored fields.
void registerAudioSource(ComponentRegistry& registry);

}  // namespace engine
