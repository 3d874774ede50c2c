// The clip table: sound names mapped to decoded clips, authored as a content file of name/clip pairs and
// rebuilt into a hash map when the scene that names it is loaded.
//
//   sounds/clips.json: {"audios": [{"name": "button", "clip": "sounds/button.wav"}, ...]}
//   scene:             {"type": "SoundManager", "soundContainer": "sounds/clips.json", ...}
//   const auto& clip = soundContainer.audios.at("button");   // AccessError when the name is not in the table
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/audio.hpp"
#include "platform/registry.hpp"

namespace nail {

// Map from clip name (exact, case-sensitive) to clip; keys are unique.
class AudioClipSCDictionary {
 public:
  // A decoded clip shared with the audio system's cache; none when the table was loaded without audio.
  using Clip = std::shared_ptr<const engine::AudioClip>;

  // Adds one pair; false (and nothing changes) when `name` is already in the map.
  bool add(std::string name, Clip clip);
  // The clip named `name`; throws AccessError "no clip named 'X' in the sound table" when there is none.
  const Clip& at(const std::string& name) const;
  bool contains(const std::string& name) const { return map_.count(name) != 0; }
  std::size_t size() const { return map_.size(); }

 private:
  std::unordered_map<std::string, Clip> map_;
};

// The clip table asset.
class SoundContainer {
 public:
  // Name to clip; empty for a new asset.
  AudioClipSCDictionary audios;
  // The content file it was loaded from ("sounds/clips.json"); empty for a new asset.
  std::string file;

  // Reads the table at `path` (relative to the content folder) and loads each clip on the audio system of the
  // runtime being built into (without one, only checks that each clip file exists). Failures go through
  // ctx.fail, naming the table file and the entry.
  void load(const std::string& path, engine::LoadContext& ctx);
};

}  // namespace nail

namespace engine {

// An authored clip table is the path of its content file, or null for an empty table.
template <>
struct FieldCodec<nail::SoundContainer> {
  static void read(const Json& j, nail::SoundContainer& out, LoadContext& ctx);
  static void remap(nail::SoundContainer&, const CloneMap&) {}
};

}  // namespace engine
