// Scene files: content/scenes/NAME.json, built into detached object trees for the runtime to attach.
//
// A file holds "objects" (the scene's top-level objects with their children and components), optional
// "templates" (named object trees that are cloned, never run) and optional "include" (names of other scene
// files whose objects and templates come first, e.g. the shared services). docs/architecture.md describes the
// format. The file is read with readJsonFile (json_file.hpp) and its objects checked with json_fields.hpp;
// every error names the file and the place in it ("objects[2].children[0].components[1](Image).color").
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry.hpp"
#include "platform/scene.hpp"

namespace engine {

// What a scene file builds: top-level objects, not yet in the running scene.
struct BuiltScene {
  std::vector<std::shared_ptr<SceneObject>> roots;
  std::map<std::string, TemplateRef> templates;
  // Files read, the scene's own first.
  std::vector<std::string> files;
};

class SceneBuilder {
 public:
  // Pictures named in fields are loaded from `resources` (the runtime's being built into); without it they
  // stay unset. Sound files are not opened while a scene is built (a sound table opens each when it plays).
  SceneBuilder(const ComponentRegistry& registry, std::string contentDir, Resources* resources = nullptr);

  // Builds scene `name`. Throws ContentError naming the file and place of the first problem.
  BuiltScene build(const std::string& name);

  // Whether `name` is a valid scene name (letters, digits, '_' and '-'); names are never paths.
  static bool isValidName(const std::string& name);
  // Path of the file for scene `name`.
  std::string pathOf(const std::string& name) const;

 private:
  class Context;
  const ComponentRegistry& registry_;
  std::string contentDir_;
  Resources* resources_;
};

}  // namespace engine
