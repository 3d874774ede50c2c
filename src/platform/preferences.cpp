#include "platform/preferences.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <string_view>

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

// Whether JSON's white space.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The end of the JSON string that starts at text[at] (its closing quote, plus one).
std::size_t stringEnd(std::string_view text, std::size_t at) {
  for (std::size_t i = at + 1; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == '"') {
      return i + 1;
    }
  }
  return text.size();
}

// The members of the JSON object `text` (already parsed, so well formed) as their keys' raw JSON strings and
// their values' text as it stands, in one pass. A key given twice keeps its last value, as the parser does.
std::map<std::string, std::string_view> rawMembers(std::string_view text) {
  std::map<std::string, std::string_view> members;
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;  // a byte order mark, as the parser allows
  auto skipSpace = [&] {
    while (i < text.size() && isSpace(text[i]))
      ++i;
  };
  skipSpace();
  ++i;  // {
  while (true) {
    skipSpace();
    if (i >= text.size() || text[i] != '"') break;  // } of an empty object
    const std::size_t keyEnd = stringEnd(text, i);
    const std::string key = nlohmann::json::parse(text.substr(i, keyEnd - i)).get<std::string>();
    i = keyEnd;
    skipSpace();
    ++i;  // :
    skipSpace();
    const std::size_t start = i;
    int depth = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == '"') {
        i = stringEnd(text, i);
        continue;
      }
      if (depth == 0 && (c == ',' || c == '}')) break;
      if (c == '[' || c == '{') ++depth;
      if (c == ']' || c == '}') --depth;
      ++i;
    }
    std::size_t end = i;
    while (end > start && isSpace(text[end - 1]))
      --end;
    members[key] = text.substr(start, end - start);
    if (i >= text.size() || text[i] != ',') break;
    ++i;
  }
  return members;
}

// Whether the regular file at `path` (through a link, the file it points to) cannot be written: no write
// permission for anyone, or none for this process.
bool isReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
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

  // A file the player made read-only is theirs to keep as it is: read, never replaced.
  readOnly_ = isReadOnlyFile(path);
  if (readOnly_)
    logWarning("pref", path + " is read-only; it is left as it is, and changes this run are not saved");
  std::string text, problem;
  try {
    text = readBoundedFile(path, kMaxPreferenceFileBytes, "preference file");
    // Before parsing: what is kept is copied and written back, which must not recurse without a bound.
    checkJsonNesting(text, path);
  } catch (const ContentError& e) {
    problem = e.what();
  }
  nlohmann::json doc;
  if (problem.empty()) {
    doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) problem = path + ": not a JSON object";
  }
  if (!problem.empty() && readOnly_) {
    logError("pref", problem + "; it is read-only, so preferences stay in memory this run");
    return;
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
  const std::map<std::string, std::string_view> raw = rawMembers(text);
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const nlohmann::json& v = it.value();
    if (v.is_number_integer() && v.get<long long>() >= std::numeric_limits<int>::min() &&
        v.get<long long>() <= std::numeric_limits<int>::max()) {
      values_[it.key()] = v.get<int>();
    } else {
      // Not ours to read, but not ours to drop: written back as it was.
      logWarning("pref", path + ": \"" + it.key() + "\" is not a whole number; kept in the file as it is");
      const auto found = raw.find(it.key());
      others_[it.key()] = found != raw.end() ? std::string(found->second) : v.dump();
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
  // One entry a line, in key order; the kept entries exactly as they came.
  std::map<std::string, std::string> entries = others_;
  for (const auto& [k, v] : values_)
    entries[k] = std::to_string(v);
  std::string text = "{";
  for (const auto& [k, v] : entries)
    text += (text.size() > 1 ? ",\n  " : "\n  ") + nlohmann::json(k).dump() + ": " + v;
  text += entries.empty() ? "}\n" : "\n}\n";
  if (text.size() > kMaxPreferenceFileBytes) {
    lastWriteOk_ = false;
    logError("pref",
             path + ": the preferences would be over the limit of 1 MiB; the saved ones are unchanged");
    return;
  }
  std::string error;
  lastWriteOk_ =
      writeFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
  if (!lastWriteOk_) logError("pref", error + " (the saved preferences are unchanged)");
}

}  // namespace engine
