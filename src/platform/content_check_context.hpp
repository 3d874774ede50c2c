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

#include <string>

namespace engine {

class AudioSystem;
class Component;
class Resources;
class SceneObject;
struct BuiltScene;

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
};

}  // namespace engine
