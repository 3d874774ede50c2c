#include "core/sound_manager.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

// The channel of an authored source; a bare service has none, and the message says which one is missing.
engine::AudioChannel& channelOf(const SoundManager& owner, const engine::Handle<engine::AudioSource>& source,
                                const char* field) {
  engine::AudioSource* s = source.get();
  if (!s) throw engine::AccessError("SoundManager on '" + owner.object().name() + "' has no " + field);
  return s->channel();
}

}  // namespace

engine::AudioSystem* SoundManager::audio() const {
  // A run without audio (a tool's bare runtime) plays nothing and opens no file, as its sources have no
  // device.
  return runtime().services().audio;
}

void SoundManager::playEffect(const std::string& clipName, float speed, AfterCallback after) {
  if (after) AfterPlayCo = startRoutine("AfterPlay", AfterPlay(1.0f, std::move(after)));
  engine::AudioChannel& effects = channelOf(*this, effectSource, "effectSource");
  // The pitch is the channel's: one-shots still sounding change speed with it.
  effects.setPitch(speed);
  const AudioClipSCDictionary::Clip& clip = soundContainer.audios.clip(clipName, audio(), &runtime().log());
  if (clip) effects.playOneShot(clip);
  runtime().trace().sound(clipName, "effect", speed);
}

void SoundManager::playMusic(const std::string& clipName) {
  engine::AudioChannel& music = channelOf(*this, bgmSource, "bgmSource");
  music.setPitch(1.0f);
  music.setLoop(true);
  music.stop();
  // Traced at the stop itself, so the silence a failed lookup below leaves is in the trace too.
  runtime().trace().soundStop("music");
  const AudioClipSCDictionary::Clip& clip = soundContainer.audios.clip(clipName, audio(), &runtime().log());
  music.setClip(clip);
  music.play();
  runtime().trace().sound(clipName, "music", 1.0f);
}

void SoundManager::prepareMusic(const std::string& clipName) {
  if (!audio() || !soundContainer.audios.contains(clipName)) return;
  if (const AudioClipSCDictionary::Clip& clip =
          soundContainer.audios.clip(clipName, audio(), &runtime().log()))
    clip->decodeAhead();
}

engine::TimedRoutine SoundManager::AfterPlay(float delay, AfterCallback callBack) {
  // Counted down in double: in float, 60 frames of 1/60 s leave a remainder above 0 and cost a 61st frame.
  double d = delay;
  if (d > 0) {
    co_await engine::NextFrame{};
    for (;;) {
      d -= runtime().clock().deltaTime();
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
  channelOf(*this, bgmSource, "bgmSource").stop();
  runtime().trace().soundStop("music");
}

void SoundManager::StopEffectPlay() {
  channelOf(*this, effectSource, "effectSource").stop();
  runtime().trace().soundStop("effect");
}

namespace {

// A stored level of 1000 is full volume.
constexpr int kFullLevel = 1000;

int levelOf(float volume) {
  if (!(volume > 0)) return 0;
  return static_cast<int>(std::lround(std::min(volume, 1.0f) * kFullLevel));
}

// In this order: the muted preference, the level, the source's volume as given.
void setVolume(const SoundManager& owner, const char* mutedKey, const char* levelKey,
               const engine::Handle<engine::AudioSource>& source, const char* field, float volume) {
  // 0, negative values and not-a-number all count as muted.
  const bool muted = !(volume > 0);
  engine::Preferences& prefs = owner.runtime().preferences();
  prefs.setInt(mutedKey, muted ? 1 : 0);
  prefs.setInt(levelKey, levelOf(volume));
  channelOf(owner, source, field).setVolume(volume);
}

// The volume the preferences hold for one source: its level, else (a store written before levels were kept)
// silence when its muted flag is set; none keeps the authored volume.
std::optional<float> storedVolume(const engine::Preferences& prefs, const char* mutedKey,
                                  const char* levelKey) {
  if (prefs.has(levelKey)) {
    const int level = prefs.getInt(levelKey);
    if (level < 0 || level > kFullLevel)
      engine::logWarning("sound", std::string("preference ") + levelKey + " = " + std::to_string(level) +
                                      " is outside 0.." + std::to_string(kFullLevel) + "; taken as " +
                                      std::to_string(std::clamp(level, 0, kFullLevel)));
    return static_cast<float>(std::clamp(level, 0, kFullLevel)) / kFullLevel;
  }
  if (prefs.has(mutedKey) && prefs.getInt(mutedKey) != 0) return 0.0f;
  return std::nullopt;
}

// Gives `source` the stored volume, if any, writing nothing.
void restoreVolume(const engine::Preferences& prefs, const char* mutedKey, const char* levelKey,
                   const engine::Handle<engine::AudioSource>& source) {
  const std::optional<float> volume = storedVolume(prefs, mutedKey, levelKey);
  engine::AudioSource* s = source.get();
  if (!volume || !s) return;
  s->channel().setVolume(*volume);
}

}  // namespace

void SoundManager::onCreate() {
  Singleton<SoundManager>::onCreate();
  if (!isRegisteredInstance()) return;
  const engine::RuntimeServices& services = runtime().services();
  // A tool's bare runtime has no store: the authored volumes stand.
  if (!services.preferences) return;
  restoreVolume(*services.preferences, "EffectMuted", kEffectLevelKey, effectSource);
  restoreVolume(*services.preferences, "BGMMuted", kBGMLevelKey, bgmSource);
}

void SoundManager::SetEffectVolume(float volume) {
  setVolume(*this, "EffectMuted", kEffectLevelKey, effectSource, "effectSource", volume);
}

void SoundManager::SetBGMVolume(float volume) {
  setVolume(*this, "BGMMuted", kBGMLevelKey, bgmSource, "bgmSource", volume);
}

namespace {

// A run opens each sound of the table when it first plays it; the content check opens them all here, so a
// file that cannot be played is found before.
void checkOpensSounds(const SoundManager& manager, engine::ComponentCheckContext& ctx) {
  if (!ctx.opensFiles()) return;
  const AudioClipSCDictionary& table = manager.soundContainer.audios;
  table.openAll(ctx.audio());
  for (const SoundEntry* entry : table.entries()) {
    try {
      table.open(*entry, ctx.audio());
    } catch (const std::exception& e) {
      ctx.report(e.what());  // names the scene, the field, the table and the entry
    }
  }
}

}  // namespace

void registerSoundManager(engine::ComponentRegistry& registry) {
  registry.define<SoundManager>("SoundManager")
      .check(checkOpensSounds)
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
