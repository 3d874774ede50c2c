#include "platform/preferences.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "platform/atomic_file.hpp"
#include "platform/backends/file_system.hpp"
#include "platform/content_limits.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/trace.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFileName = "prefs.json";

// Moves a file that cannot be used out of the way as NAME.SUFFIX (NAME.SUFFIX-2 ... when taken), so the first
// write does not replace what the player may still want back. Returns the new name, "" when it could not
// move.
std::string keepAside(const fs::path& file, const std::string& suffix) {
  for (int n = 1; n < 1000; ++n) {
    fs::path aside = file;
    aside += "." + suffix + (n == 1 ? std::string() : "-" + std::to_string(n));
    const int code = renameNoReplace(file.string(), aside.string());
    if (code == 0) return aside.string();
    if (code != EEXIST) return "";
  }
  return "";
}

}  // namespace

Preferences::Preferences(std::string folder, Trace* trace) : folder_(std::move(folder)), trace_(trace) {
  load();
}

Preferences::~Preferences() {}

std::string Preferences::filePath() const {
  return folder_.empty() ? std::string() : (fs::path(folder_) / kFileName).string();
}

void Preferences::load() {
  const std::string path = filePath();
  if (path.empty()) return;
  // Through a link, the file it points to: its folder holds the temporary files.
  std::error_code ec;
  fs::path real = fs::is_symlink(path, ec) ? fs::weakly_canonical(path, ec) : fs::path(path);
  if (ec) real = path;
  if (int n = removeStaleTempFiles(real.parent_path(), real.filename().string()); n > 0)
    logInfo("pref", "removed " + std::to_string(n) + " temporary file(s) an interrupted write left in " +
                        real.parent_path().string());
  if (!fs::exists(path, ec)) return;  // nothing saved yet

  std::string text, problem;
  try {
    text = readBoundedFile(path, kMaxPreferenceFileBytes, "preference file");
  } catch (const ContentError& e) {
    problem = e.what();
  }
  nlohmann::json doc;
  if (problem.empty()) {
    doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) problem = path + ": not a JSON object";
  }
  if (!problem.empty()) {
    // The player's data, not content: the game goes on with the defaults, and the file is kept for them.
    const std::string aside = keepAside(path, "broken");
    if (aside.empty()) {
      // It cannot even be moved: then it must not be overwritten either.
      readOnly_ = true;
      logError("pref", problem + "; it cannot be moved aside, so preferences stay in memory this run");
    } else {
      logWarning("pref", problem + "; kept as " + aside + ", starting with no saved preferences");
    }
    return;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const nlohmann::json& v = it.value();
    if (v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
        v.get<long long>() <= std::numeric_limits<int>::max()) {
      values_[it.key()] = v.get<int>();
    } else {
      // Not ours to read, but not ours to drop: written back as it was.
      logWarning("pref", path + ": \"" + it.key() + "\" is not a whole number; kept in the file as it is");
      others_[it.key()] = v;
    }
  }
}

void Preferences::setInt(const std::string& key, int value) {
  if (key.empty()) throw AccessError("preference key is empty");
  values_[key] = value;
  others_.erase(key);
  if (trace_) trace_->pref(key, value);
  save();
}

int Preferences::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Preferences::save() {
  const std::string path = filePath();
  if (path.empty() || readOnly_) return;
  nlohmann::json doc = others_.is_object() ? others_ : nlohmann::json::object();
  for (const auto& [k, v] : values_)
    doc[k] = v;
  const std::string text = doc.dump(2) + "\n";
  std::string error;
  lastWriteOk_ =
      writeFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
  if (!lastWriteOk_) logError("pref", error + " (the saved preferences are unchanged)");
}

}  // namespace engine
