// The sound service: every sound of the game by name, effects as overlapping one-shots on one source and
// music looping on another, with volume setters that write whether each source is muted.
//
// The volumes the player sets are kept in the preferences: the level in thousandths ("EffectVolume",
// "BGMVolume", 0..1000) beside the muted flags the game has always written ("EffectMuted", "BGMMuted").
// When the service is created it gives its sources the stored levels back; a store from before the levels
// were kept is read through its flags (muted: level 0; not muted: the authored volume).
//
//   auto& sound = Singleton<SoundManager>::Instance(runtime());
//   sound.playEffect("button");                   // a one-shot at speed 1
//   sound.playMusic("shopbgm");                   // music: replaces (or restarts) the current clip, loops
//   sound.playEffect("snd_46", 1.0f, [] { ... });  // the callback runs one second of game time later
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/singleton.hpp"
#include "core/sound_container.hpp"
#include "platform/audio_source.hpp"
#include "platform/handle.hpp"
#include "platform/routine.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class SoundManager : public Singleton<SoundManager> {
 public:
  // Called with no argument once the `after` delay of a Play has passed.
  using AfterCallback = std::function<void()>;

  // The clip table (authored: the path of its content file).
  SoundContainer soundContainer;
  // Plays one-shots; several may sound at once (authored; none on a bare instance).
  engine::Handle<engine::AudioSource> effectSource;
  // Plays the current music clip, looping (authored; none on a bare instance).
  engine::Handle<engine::AudioSource> bgmSource;
  // The most recently started AfterPlay routine while it runs; cleared when any AfterPlay routine finishes.
  engine::RoutineHandle AfterPlayCo;

  // Plays `clipName` as a one-shot on the effect source at `speed` (the source's pitch). `after`, when given,
  // runs 1 s of game time later, also after a scene load (bind a component's method with methodCallback, so a
  // destroyed component is skipped and logged). A name missing from the table throws AccessError after the
  // pitch change; a missing source throws AccessError naming it, before it. A clip's file is opened when its
  // name is first played; one that cannot be read is logged once and plays as silence (traced like any other
  // play).
  void playEffect(const std::string& clipName, float speed = 1.0f, AfterCallback after = nullptr);
  // Makes `clipName` the music: stops the current clip and plays this one from its start, looping, at
  // speed 1. Failures as playEffect's, the stop already made.
  void playMusic(const std::string& clipName);
  // Has `clipName`'s samples decoded beside the frames from now on, for a playMusic() to come: a scene's
  // music decoded at its first play costs that frame tens of milliseconds. Opens the clip's file as its first
  // play would (a file that cannot be read is logged then, once); a name missing from the table or a bare
  // service does nothing, leaving the error to the play.
  void prepareMusic(const std::string& clipName);
  // Waits until `delay` seconds of frame time have passed (at least one frame when positive), then calls
  // `callBack` and clears AfterPlayCo.
  engine::TimedRoutine AfterPlay(float delay, AfterCallback callBack);
  // Cancels the most recent pending `after` callback if its handle is still held.
  void StopAfter();
  // Stops the music source.
  void StopPlay();
  // Stops the effect source, silencing every one-shot still sounding.
  void StopEffectPlay();
  // Sets the effect source's volume (linear, not clamped) and writes whether it is muted (not above 0) to the
  // preference "EffectMuted" as 1 or 0, and the level to "EffectVolume" (clamped to 0..1000).
  void SetEffectVolume(float volume);
  // The same for the music source and "BGMMuted".
  void SetBGMVolume(float volume);

  // Preference keys of the stored levels, in thousandths of full volume.
  static constexpr const char* kEffectLevelKey = "EffectVolume";
  static constexpr const char* kBGMLevelKey = "BGMVolume";

 protected:
  // Registers the service, then gives its sources the volumes the preferences hold.
  void onCreate() override;

 private:
  // The run's audio system that the table's clips are opened through; nullptr in a run without audio.
  engine::AudioSystem* audio() const;
};

// Registers SoundManager with its authored fields and the operations UI controls may call.
void registerSoundManager(engine::ComponentRegistry& registry);

}  // namespace nail
