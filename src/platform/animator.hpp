// Animators: a controller of named states, each playing an animation clip on the object and its descendants.
//
//   auto* anim = obj.getComponent<engine::Animator>();
//   anim->play("ani1");          // from its start, also when it is already playing
//   anim->playIfNotPlaying("anishake");   // the plain play: a state already playing goes on
//   anim->speed = 3;             // multiplies every state's speed from the next advance on
//   anim->stopPlayback();
//
// Game time drives animators (time scale 0 freezes them); they advance in the runtime's animation phase. Clip
// events whose times fall in (previous time, current time] call the named operation, with the event's string,
// on every component of the animated object that has it (registered operations, see registry.hpp); an object
// without a receiver logs an error. Every state played is written to the trace as "anim". Authored fields:
// "controller" (an animation file and controller name, "animations/MainGame.json#Hand"), "speed",
// "playOnStart" (state played when the animator starts; empty for the controller's default).
// docs/animation-format.md describes the files.
#pragma once

#include <memory>
#include <string>

#include "platform/animation_clip.hpp"
#include "platform/scene.hpp"

namespace engine {

class Animator : public Component {
 public:
  // "FILE#CONTROLLER": the animation file under the content folder and the controller in it.
  std::string controller;
  // Playback speed factor of every state.
  float speed = 1;
  // State entered when the animator starts ("" : the controller's default state, if any).
  std::string playOnStart;

  // Plays `state` from its start. A name the controller lacks plays nothing (and is logged once per name).
  void play(const std::string& state);
  // Plays `state` unless it is the state already playing.
  void playIfNotPlaying(const std::string& state);
  // Stops advancing; the pose stays as it is.
  void stopPlayback();
  bool hasState(const std::string& state) const;
  // The state playing ("" when none), and whether it is still advancing.
  const std::string& currentState() const;
  bool isPlaying() const;
  // Seconds into the current state (its own clip time).
  double stateTime() const;

  // Advances by `dt` game seconds: samples the tracks and fires the events passed (the animation system calls
  // this; tests may too).
  void advance(float dt);

  // The loaded controller; nullptr until the animator has been created in a scene.
  const AnimatorControllerData* controllerData() const;

 protected:
  void onCreate() override;
  void onStart() override;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace engine
