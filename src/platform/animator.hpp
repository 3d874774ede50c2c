// Animators: a controller of named states, each playing an animation clip on the object and its descendants.
//
//   auto* anim = obj.getComponent<engine::Animator>();
//   anim->play("ani1");                   // from its start, also when it is already playing
//   anim->playIfNotPlaying("anishake");   // the plain play: a state already playing goes on
//   anim->speed = 3;                      // multiplies every state's speed from the next advance on
//   anim->stopPlayback();
//
// Game time drives animators (time scale 0 freezes them); they advance in the runtime's animation phase, in
// the order they were created. Each advance samples the current clip onto the object and its descendants by
// path (position, rotation, scale, active, and colour, alpha and picture of a SpriteRenderer or UIImage on
// the target); a target that does not exist is skipped (logged once). Then it fires the clip events whose
// times fall in (previous time, current time] (the first advance of a state includes its start;
// docs/animation-format.md): each calls the named operation, with the event's string, on every component of
// the animated object that has it (registered operations, see registry.hpp), each call inside the runtime's
// error boundary. An event that no component receives, and a state the controller lacks, are errors logged
// once per animator.
//
// Re-entrancy: an event handler may play or stop states, deactivate or destroy the object. The events of one
// advance stop at the first handler after which the animator has been played or stopped, is no longer active
// and enabled, or its object is being destroyed. A state played during the animation phase (by an event, here
// or on another animator) makes its first advance in the next frame's; one played earlier in the frame
// advances in this frame's, by the whole frame time.
//
// Authored fields: "controller" ("FILE#NAME": controller NAME of the JSON file FILE under the content folder,
// "animations/MainGame.json#Hand"; such a file is an object of named controllers, {"Hand": {...}, ...};
// "FILE" alone: the file is one controller), "speed", "playOnStart" (the state played when the animator
// starts; empty for the controller's default). Controllers and clips are loaded once per content folder and
// shared. A controller that cannot be loaded is a content error naming the object and the value, raised when
// the animator is created.
#pragma once

#include <memory>
#include <span>
#include <string>

#include "platform/animation_clip.hpp"
#include "platform/scene.hpp"

namespace engine {

class AnimatorSystem;
class ComponentRegistry;

class Animator : public Component {
 public:
  Animator();
  // A copy has the authored fields and nothing played; it loads its controller when created.
  Animator(const Animator& other);
  ~Animator() override;

  // "FILE#CONTROLLER": the controller file under the content folder and the controller in it.
  std::string controller;
  // Playback speed factor of every state (the state's own speed multiplies it); negative counts as 0.
  float speed = 1;
  // State entered when the animator starts ("": the controller's default state, if any). Nothing is entered
  // when a state was played before the start.
  std::string playOnStart;

  // Plays `state` from its start. A name the controller lacks plays nothing (and is logged once per name).
  void play(const std::string& state);
  // Plays `state` from its start unless it is the current state and still advancing.
  void playIfNotPlaying(const std::string& state);
  // Stops advancing; the pose stays as it is.
  void stopPlayback();
  bool hasState(const std::string& state) const;
  // The state entered last ("" when none); it stays current after it has finished or was stopped.
  const std::string& currentState() const;
  // Whether the current state still advances (false once a state that does not loop reached its end).
  bool isPlaying() const;
  // Seconds into the current state's clip (wrapped when looping, at most the length otherwise).
  double stateTime() const;

  // Advances by `dt` game seconds: samples the tracks and fires the events passed (the animation system calls
  // this; tests may too). Calling it from one of this animator's own events throws AccessError.
  void advance(float dt);

  // The loaded controller; nullptr until the animator has been created in a scene.
  const AnimatorControllerData* controllerData() const;
  // The clip of each of the controller's states, in the controller's order; empty until created.
  std::span<const std::shared_ptr<const AnimationClip>> clips() const;

 protected:
  void onCreate() override;
  void onStart() override;

 private:
  friend class AnimatorSystem;
  struct State;
  void enter(int index);
  void reportOnce(const std::string& key, const std::string& message) const;
  void warnOnce(const std::string& key, const std::string& message) const;
  void sample(const AnimationClip& clip, float time);
  void fire(const AnimationClip& clip, std::size_t index);
  std::string where() const;
  std::shared_ptr<State> state_;
};

// Registers Animator with its authored fields.
void registerAnimator(ComponentRegistry& registry);

}  // namespace engine
