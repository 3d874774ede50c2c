// What a component type's own content check is given: each type that can be authored wrong in ways a scene
// load cannot see (a sound file that does not decode, an index into another component's table) registers a
// check beside its fields (TypeBuilder::check), and the content check (the executable's `--check`, and the
// check before a run) calls it on every component of the type in every scene it reads.
//
//   void checkAudioSource(const AudioSource& source, ComponentCheckContext& ctx) {
//     if (ctx.opensFiles()) ... ctx.report(ctx.place(source) + ": AudioSource.clip ...: why");
//   }
//   registry.define<AudioSource>("AudioSource").field(...).check(checkAudioSource);
#pragma once

#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/animation_clip.hpp"

namespace engine {

class AudioSystem;
class Component;
class ComponentRegistry;
class Resources;
class SceneObject;
class SkeletonStore;
struct BuiltScene;

// An animator controller as the content check reads it: its states and clips, and the file each clip came
// from (an inline clip names its controller), for findings.
struct CheckedController {
  std::shared_ptr<const ResolvedController> resolved;
  std::map<const AnimationClip*, std::string> fileOf;
};

// Where an animation event is, for a finding's line: "animations/A.json: clip 'open' at 0.5 s (object 'Lid',
// scenes/MainGameScene.json)".
struct EventPlace {
  std::string file;
  std::string clip;
  float time = 0;
  std::string object;
  std::string scene;

  std::string text() const;
};

class ComponentCheckContext {
 public:
  virtual ~ComponentCheckContext() = default;
  // One finding: a line naming the file that holds the fault and the place that refers to it.
  virtual void report(const std::string& line) = 0;
  // The scene file being checked ("scenes/TitleScene.json") and the scene as built.
  virtual const std::string& sceneFile() const = 0;
  virtual const BuiltScene& scene() const = 0;
  // "scenes/TitleScene.json: object 'Logo'", for the start of a finding about `component`.
  virtual std::string place(const Component& component) const = 0;
  // Whether files a run opens only when it needs them (sound files) are opened here too: true for the
  // first scene of a run and for `--check`, false for the other scenes read before a run.
  virtual bool opensFiles() const = 0;
  // Opens sound files and reads their headers (no device: nothing plays).
  virtual AudioSystem& audio() = 0;
  // The content's pictures, the store the scene was built with.
  virtual Resources& pictures() = 0;
  virtual const std::string& contentDir() const = 0;
  // The component types the scene was read with.
  virtual const ComponentRegistry& registry() const = 0;
  // The controller `value` names ("animations/MainGame.json#Lid"), loaded once a check; nullptr with `error`
  // set when it does not load.
  virtual const CheckedController* controller(const std::string& value, std::string& error) = 0;
  // The skeletons of the content folder, loaded once a check.
  virtual SkeletonStore& skeletons() = 0;
  // True the first time `key` is asked for in this scene: for a problem that is said once a scene.
  virtual bool firstInScene(const std::string& key) = 0;
  // Counts one action message read, for the check's summary.
  virtual void countMessage() = 0;
  // The scene's objects (not its templates') of that name, and its components of that exact type, in the
  // order a walk meets them: indexed once a scene, so a check that looks up names stays linear.
  virtual const std::vector<SceneObject*>& objectsNamed(const std::string& name) = 0;
  virtual const std::vector<Component*>& componentsOf(std::type_index type) = 0;
};

// "" when `node` has an animator whose controller has state `state`, else the finding's text ("'Lid' has no
// animator to play 'open'", "the animator of 'Lid' has no state 'open'"); a controller that does not load
// is its animator's finding, not this one's ("").
std::string missingState(ComponentCheckContext& ctx, const SceneObject& node, const std::string& state);

}  // namespace engine
