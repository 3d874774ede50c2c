#include "core/sound_manager.hpp"

#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void SoundManager::Play(const std::string& clipName, bool oneShot, bool Loop, std::uint64_t delay,
                        AfterCallback after, float speed) {
  // Music always loops and playback always starts at once, whatever the caller asks.
  (void)Loop;
  (void)delay;
  if (after) AfterPlayCo = startRoutine("AfterPlay", AfterPlay(1.0f, std::move(after)));
  if (oneShot) {
    engine::AudioChannel& effects = effectSource->channel();
    // The pitch is the channel's: one-shots still sounding change speed with it.
    effects.setPitch(speed);
    const AudioClipSCDictionary::Clip& clip = soundContainer.audios.at(clipName);
    if (clip) effects.playOneShot(clip);
    engine::runtime().trace().sound(clipName, "effect", speed);
    return;
  }
  engine::AudioChannel& music = bgmSource->channel();
  music.setPitch(speed);
  music.setLoop(true);
  music.stop();
  const AudioClipSCDictionary::Clip& clip = soundContainer.audios.at(clipName);
  music.setClip(clip);
  music.play();
  engine::runtime().trace().sound(clipName, "music", speed);
}

engine::TimedRoutine SoundManager::AfterPlay(float delay, AfterCallback callBack) {
  float d = delay;
  if (d > 0) {
    co_await engine::NextFrame{};
    for (;;) {
      d -= engine::runtime().clock().deltaTime();
      if (!(d > 0)) break;
      co_await engine::NextFrame{};
    }
  }
  callBack();
  AfterPlayCo = {};
}

void SoundManager::StopAfter() {
  if (AfterPlayCo) stopRoutine(AfterPlayCo);
}

void SoundManager::StopPlay() {
  bgmSource->channel().stop();
  engine::runtime().trace().soundStop("music");
}

void SoundManager::StopEffectPlay() {
  effectSource->channel().stop();
  engine::runtime().trace().soundStop("effect");
}

void SoundManager::SetEffectVolume(float volume) {
  // 0, negative values and not-a-number all count as muted.
  const bool muted = !(volume > 0);
  effectMuted.Value(muted);
  engine::preferences().setInt("EffectMuted", muted ? 1 : 0);
  effectSource->channel().setVolume(volume);
}

void SoundManager::SetBGMVolume(float volume) {
  const bool muted = !(volume > 0);
  bgmMuted.Value(muted);
  engine::preferences().setInt("BGMMuted", muted ? 1 : 0);
  bgmSource->channel().setVolume(volume);
}

void registerSoundManager(engine::ComponentRegistry& registry) {
  registry.define<SoundManager>("SoundManager")
      .field("soundContainer", &SoundManager::soundContainer)
      .field("effectSource", &SoundManager::effectSource)
      .field("bgmSource", &SoundManager::bgmSource)
      .op("StopAfter", &SoundManager::StopAfter)
      .op("StopPlay", &SoundManager::StopPlay)
      .op("StopEffectPlay", &SoundManager::StopEffectPlay)
      .op("SetEffectVolume", &SoundManager::SetEffectVolume)
      .op("SetBGMVolume", &SoundManager::SetBGMVolume);
}

}  // namespace nail
