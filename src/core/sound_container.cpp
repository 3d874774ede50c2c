#include "core/sound_container.hpp"

#include <filesystem>

#include "platform/content_files.hpp"
#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"
#include "platform/log.hpp"

namespace nail {

namespace {

// A content path stays inside the content folder: relative, without "..".
bool isContentPath(const std::string& path) {
  std::filesystem::path p(path);
  if (path.empty() || p.is_absolute() || p.has_root_name()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

}  // namespace

bool AudioClipSCDictionary::add(SoundEntry entry) {
  if (byName_.count(entry.name)) return false;
  byName_.emplace(entry.name, slots_.size());
  slots_.push_back({std::move(entry), nullptr, false});
  return true;
}

const SoundEntry& AudioClipSCDictionary::at(const std::string& name) const {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw engine::AccessError("no clip named '" + name + "' in the sound table");
  return slots_[it->second].entry;
}

const AudioClipSCDictionary::Clip& AudioClipSCDictionary::clip(const std::string& name,
                                                               engine::AudioSystem* audio,
                                                               engine::RunLog* log) {
  auto it = byName_.find(name);
  if (it == byName_.end()) throw engine::AccessError("no clip named '" + name + "' in the sound table");
  Slot& slot = slots_[it->second];
  if (!slot.opened && audio) {
    // Tried once: a broken file is one error in the log, not one a play, and a later play costs nothing.
    slot.opened = true;
    try {
      slot.clip = open(slot.entry, *audio);
    } catch (const std::exception& e) {
      const std::string message = std::string(e.what()) + " (the sound '" + name + "' stays silent)";
      if (log)
        log->error("sound table", message);
      else
        engine::logError("sound table", message);
    }
  }
  return slot.clip;
}

AudioClipSCDictionary::Clip AudioClipSCDictionary::open(const SoundEntry& entry,
                                                        engine::AudioSystem& audio) const {
  try {
    return audio.loadClip(realPath(entry));
  } catch (const std::exception& e) {
    throw engine::ContentError(origin_ + ": audios[" + std::to_string(entry.index) + "].clip: " + e.what());
  }
}

void AudioClipSCDictionary::openAll(engine::AudioSystem& audio) const {
  std::vector<std::string> paths;
  paths.reserve(slots_.size());
  for (const Slot& slot : slots_)
    paths.push_back(realPath(slot.entry));
  audio.loadClips(paths);
}

std::vector<const SoundEntry*> AudioClipSCDictionary::entries() const {
  std::vector<const SoundEntry*> out;
  out.reserve(slots_.size());
  for (const Slot& slot : slots_)
    out.push_back(&slot.entry);
  return out;
}

std::string AudioClipSCDictionary::realPath(const SoundEntry& entry) const {
  if (entry.link) return engine::realContentPath(entry.file);
  // A file that is no link is its folder's real path and its own name. Split as a string: this runs at a
  // clip's first play, in the middle of a frame, where path objects would cost a dozen allocations.
  const std::string_view file = entry.file;
  const std::size_t slash = file.rfind('/');  // there is one: the file is the content folder + "/" + clip
  std::string_view folder = file.substr(0, slash);
  while (folder.size() > 1 && folder.back() == '/')
    folder.remove_suffix(1);
  auto it = realFolders_.find(folder);
  if (it == realFolders_.end()) {
    const std::string key(folder);
    it = realFolders_.emplace(key, engine::realContentPath(key)).first;
  }
  std::string real;
  real.reserve(it->second.size() + file.size() - slash);
  real.append(it->second).append(file.substr(slash));
  return real;
}

void SoundContainer::load(const std::string& path, engine::LoadContext& ctx) {
  if (!isContentPath(path)) ctx.fail("clip table path '" + path + "' must stay inside the content folder");
  const std::string& root = ctx.contentDir();
  // Looked at first and failed after, so the place is not added a second time by the handler.
  bool present = false;
  try {
    present = engine::isContentFile(root + "/" + path);
  } catch (const engine::ContentError& e) {
    ctx.fail(e.what());
  }
  if (!present) ctx.fail("no clip table file '" + path + "'");
  // Messages go on from where the table was named: "scenes/_services.json: objects[1]...soundContainer:
  // sounds/clips.json: audios[0].clip: ...".
  const std::string at = ctx.where() + ": " + path;
  auto fail = [&](const std::string& place, const std::string& what) {
    engine::json_fields::fail(at + (place.empty() ? "" : ": " + place), what);
  };
  engine::Json doc;
  try {
    doc = engine::readJsonFile(root + "/" + path);
  } catch (const engine::ContentError& e) {
    // Its message gives the line and column; the context adds which scene and field named the table.
    ctx.fail(e.what());
  }
  engine::json_fields::checkObject(doc, at, "a clip table", {"audios", "comment"});
  const engine::Json* list = engine::json_fields::field(doc, "audios");
  if (!list || !list->is_array()) fail("", "\"audios\" must be a list of name/clip pairs");

  // No sound file is opened here (a scene's build would pay for every clip's header before its first frame);
  // each is opened when it is first played, and the linter opens them all.
  AudioClipSCDictionary table(at);
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::string place = "audios[" + std::to_string(i) + "]";
    const engine::Json& entry = (*list)[i];
    engine::json_fields::checkObject(entry, at + ": " + place, "a name/clip pair",
                                     {"name", "clip", "comment"});
    const auto text = [&](const char* key) {
      const std::string where = at + ": " + place, what = std::string("'") + key + "'";
      std::string value =
          engine::json_fields::toString(engine::json_fields::required(entry, key, where), where, what);
      if (value.empty()) engine::json_fields::fail(where, what + " is empty");
      return value;
    };
    SoundEntry sound{.name = text("name"), .clip = text("clip"), .index = i};
    if (!isContentPath(sound.clip))
      fail(place + ".clip", "path '" + sound.clip + "' must stay inside the content folder");
    sound.file = root + "/" + sound.clip;
    // The file's own entry: a link is followed to what it names.
    bool there = false;
    try {
      sound.link = engine::isContentLink(sound.file);
      there = engine::isContentFile(sound.file);
    } catch (const engine::ContentError& e) {
      fail(place + ".clip", e.what());
    }
    if (!there) fail(place + ".clip", "no sound file '" + sound.clip + "'");
    if (table.contains(sound.name)) fail(place + ".name", "duplicate clip name '" + sound.name + "'");
    table.add(std::move(sound));
  }
  audios = std::move(table);
  file = path;
}

}  // namespace nail

namespace engine {

void FieldCodec<nail::SoundContainer>::read(const Json& j, nail::SoundContainer& out, LoadContext& ctx) {
  if (j.is_null()) {
    out = {};
    return;
  }
  if (!j.is_string()) ctx.fail("expected the path of a clip table, got " + detail::jsonKind(j));
  out.load(j.get<std::string>(), ctx);
}

}  // namespace engine
