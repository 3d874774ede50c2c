// Audio sources as components: an AudioChannel owned by a scene object.
//
//   auto* src = obj.getComponent<engine::AudioSource>();
//   src->channel().setPitch(3);
//   src->channel().playOneShot(engine::audio().loadClip(path));
//
// The channel is created on the current AudioSystem when the component is created (silent when there is no
// device). Authored fields: "volume", "pitch", "loop", "voices".
#pragma once

#include "platform/audio.hpp"
#include "platform/scene.hpp"

namespace engine {

class AudioSource : public Component {
 public:
  AudioSource() = default;
  // A copy gets a channel of its own when created, with the same settings.
  AudioSource(const AudioSource& other);

  float volume = 1;
  float pitch = 1;
  bool loop = false;
  int voices = 16;

  // The channel; created on first use if the component has not been created yet.
  AudioChannel& channel();

 protected:
  void onCreate() override;
  void onDestroy() override;

 private:
  std::unique_ptr<AudioChannel> channel_;
};

// The current audio system; throws AccessError when there is none.
AudioSystem& audio();

}  // namespace engine
