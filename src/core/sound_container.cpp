#include "core/sound_container.hpp"

#include <filesystem>
#include <map>
#include <set>

#include "platform/audio_source.hpp"
#include "platform/errors.hpp"
#include "platform/scene_file.hpp"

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

const std::set<std::string> kTableKeys = {"audios", "comment"};
const std::set<std::string> kEntryKeys = {"name", "clip", "comment"};

}  // namespace

bool AudioClipSCDictionary::add(std::string name, Clip clip) {
  return map_.emplace(std::move(name), std::move(clip)).second;
}

const AudioClipSCDictionary::Clip& AudioClipSCDictionary::at(const std::string& name) const {
  auto it = map_.find(name);
  if (it == map_.end()) throw engine::AccessError("no clip named '" + name + "' in the sound table");
  return it->second;
}

void SoundContainer::load(const std::string& path, engine::LoadContext& ctx) {
  if (!isContentPath(path)) ctx.fail("clip table path '" + path + "' must stay inside the content folder");
  const std::string& root = ctx.contentDir();
  if (!std::filesystem::is_regular_file(root + "/" + path)) ctx.fail("no clip table file '" + path + "'");
  auto fail = [&](const std::string& place, const std::string& what) {
    ctx.fail(path + (place.empty() ? "" : ": " + place) + ": " + what);
  };
  engine::Json doc;
  try {
    doc = engine::readJsonFile(root + "/" + path);
  } catch (const engine::ContentError& e) {
    // Its message gives the line and column; the context adds which scene and field named the table.
    ctx.fail(e.what());
  }
  if (!doc.is_object()) fail("", "expected a JSON object at the top");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (!kTableKeys.count(it.key())) fail("", "unknown key '" + it.key() + "'");
  if (!doc.contains("audios") || !doc["audios"].is_array())
    fail("", "\"audios\" must be a list of name/clip pairs");

  engine::AudioSystem* system = ctx.audio();
  // The real folder of each folder the clips are in, found once: the clips of a table share one or two.
  std::map<std::string, std::filesystem::path> realFolders;
  AudioClipSCDictionary table;
  const engine::Json& list = doc["audios"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string place = "audios[" + std::to_string(i) + "]";
    const engine::Json& entry = list[i];
    if (!entry.is_object()) fail(place, "expected {\"name\": ..., \"clip\": ...}");
    for (auto it = entry.begin(); it != entry.end(); ++it)
      if (!kEntryKeys.count(it.key())) fail(place, "unknown key '" + it.key() + "'");
    if (!entry.contains("name") || !entry["name"].is_string() || entry["name"].get<std::string>().empty())
      fail(place + ".name", "expected a clip name");
    if (!entry.contains("clip") || !entry["clip"].is_string() || entry["clip"].get<std::string>().empty())
      fail(place + ".clip", "expected a sound file path");
    const std::string name = entry["name"].get<std::string>();
    const std::string clipPath = entry["clip"].get<std::string>();
    if (!isContentPath(clipPath))
      fail(place + ".clip", "path '" + clipPath + "' must stay inside the content folder");
    const std::string full = root + "/" + clipPath;
    // The file's own entry: a link is followed to what it names.
    const std::filesystem::file_status own = std::filesystem::symlink_status(full);
    const bool link = std::filesystem::is_symlink(own);
    if (link ? !std::filesystem::is_regular_file(full) : !std::filesystem::is_regular_file(own))
      fail(place + ".clip", "no sound file '" + clipPath + "'");
    // The audio system decodes each file once and shares it (keyed by the file's real path, so every scene
    // load after the first finds it decoded); a file it cannot read fails with its reason.
    AudioClipSCDictionary::Clip clip;
    if (system) {
      try {
        std::string real;
        if (link) {
          real = std::filesystem::weakly_canonical(full).string();
        } else {
          // A file that is no link is its folder's real path and its own name.
          const std::filesystem::path p(full);
          const std::string folder = p.parent_path().string();
          auto it = realFolders.find(folder);
          if (it == realFolders.end())
            it = realFolders.emplace(folder, std::filesystem::weakly_canonical(p.parent_path())).first;
          real = (it->second / p.filename()).string();
        }
        clip = system->loadClip(real);
      } catch (const std::exception& e) {
        fail(place + ".clip", e.what());
      }
    }
    if (!table.add(name, std::move(clip))) fail(place + ".name", "duplicate clip name '" + name + "'");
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
