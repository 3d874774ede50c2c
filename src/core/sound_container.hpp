// The clip table: sound names mapped to clips, authored as a content file of name/clip pairs and rebuilt into
// a hash map when the scene that names it is loaded.
//
//   sounds/clips.json: {"audios": [{"name": "button", "clip": "sounds/button.ogg"}, ...]}
//   scene:             {"type": "SoundManager", "soundContainer": "sounds/clips.json", ...}
//   const auto& clip = soundContainer.audios.clip("button", &runtime().audio());   // opened here, once
//   soundContainer.audios.at("nope");   // AccessError when the name is not in the table
//
// When files are opened: loading the table opens none. It checks each entry (keys, name, content path, the
// file is there, names unique) and keeps its path, so a scene with twenty sounds costs twenty file checks. A
// clip's file is opened (its header read) the first time clip() is asked for it, and its samples are decoded
// when it first plays (engine::AudioClip). A file that cannot be opened then is logged once and stays silent;
// the content linter opens every entry with open() so that such a file is a finding before a run.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/audio.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"

namespace nail {

// One name/clip pair of a table, as authored and checked without opening the file.
struct SoundEntry {
  // The clip name (exact, case-sensitive).
  std::string name;
  // The sound file's content path as authored ("sounds/button.ogg").
  std::string clip;
  // The file itself: the content folder joined with `clip`.
  std::string file{};
  // Its place in the table's "audios" list.
  std::size_t index = 0;
  // The file's own entry is a link, so its real path is found on its own rather than from its folder's.
  bool link = false;
};

// Map from clip name (exact, case-sensitive) to clip; keys are unique.
class AudioClipSCDictionary {
 public:
  // A clip shared with the audio system's cache; none until it is first asked for, without audio, or when
  // its file cannot be read.
  using Clip = std::shared_ptr<const engine::AudioClip>;

  AudioClipSCDictionary() = default;
  // An empty map whose messages start with `origin`: where the table was named and its file
  // ("scenes/_services.json: objects[0].components[0](SoundManager).soundContainer: sounds/clips.json").
  explicit AudioClipSCDictionary(std::string origin) : origin_(std::move(origin)) {}

  // Adds one pair; false (and nothing changes) when its name is already in the map.
  bool add(SoundEntry entry);
  // The entry named `name`; throws AccessError "no clip named 'X' in the sound table" when there is none.
  const SoundEntry& at(const std::string& name) const;
  // The clip named `name`, opened through `audio` the first time it is asked for and kept from then on
  // (asking again costs a look-up, no allocation). Every name of one real file shares one clip. A file that
  // cannot be opened or is unfit is logged once as an error naming the table, the entry and the file, and its
  // name gives none from then on without trying again; the error goes to `log`, the playing run's (none: the
  // process's). None without `audio` (nothing is opened). Throws AccessError as at() when the name is not in
  // the table.
  const Clip& clip(const std::string& name, engine::AudioSystem* audio, engine::RunLog* log = nullptr);
  // Opens `entry`'s file through `audio` now (cached there by its real path). Throws ContentError
  // "ORIGIN: audios[N].clip: REASON" when it cannot be opened or its header is unfit.
  Clip open(const SoundEntry& entry, engine::AudioSystem& audio) const;
  // Opens every entry's file through `audio` at once, side by side where the platform can (a file that
  // cannot be opened is left for open() to report).
  void openAll(engine::AudioSystem& audio) const;

  bool contains(const std::string& name) const { return byName_.count(name) != 0; }
  std::size_t size() const { return slots_.size(); }
  // Every entry, in the table's order.
  std::vector<const SoundEntry*> entries() const;
  // The start of this table's messages (see the constructor).
  const std::string& origin() const { return origin_; }

 private:
  struct Slot {
    SoundEntry entry;
    Clip clip;
    bool opened = false;  // open() was tried, whatever came of it
  };
  // The file's real path, which the audio system keys its clips by.
  std::string realPath(const SoundEntry& entry) const;

  std::string origin_;
  std::vector<Slot> slots_;
  std::unordered_map<std::string, std::size_t> byName_;
  // The real path of each folder the clips are in, found when the first of its clips is opened: the clips of
  // a table share one or two folders.
  mutable std::map<std::string, std::string, std::less<>> realFolders_;
};

// The clip table asset.
class SoundContainer {
 public:
  // Name to clip; empty for a new asset.
  AudioClipSCDictionary audios;
  // The content file it was loaded from ("sounds/clips.json"); empty for a new asset.
  std::string file;

  // Reads the table at `path` (relative to the content folder) and checks each entry without opening its
  // sound file (see above). Failures go through ctx.fail, naming the table file and the entry.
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
