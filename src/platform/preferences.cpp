#include "platform/preferences.hpp"

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/atomic_file.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/trace.hpp"

namespace engine {

namespace {
constexpr const char* kFileName = "prefs.json";
}  // namespace

Preferences::Preferences(std::string folder, Trace* trace) : folder_(std::move(folder)), trace_(trace) {
  load();
}

Preferences::~Preferences() {}

std::string Preferences::filePath() const {
  return folder_.empty() ? std::string() : (std::filesystem::path(folder_) / kFileName).string();
}

void Preferences::load() {
  const std::string path = filePath();
  if (path.empty()) return;
  std::ifstream in(path, std::ios::binary);
  if (!in) return;  // nothing saved yet
  std::stringstream text;
  text << in.rdbuf();
  // A damaged file is the user's data, not content: start from the defaults and say so.
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    logWarning("pref", path + ": not a JSON object of numbers; starting with no saved preferences");
    return;
  }
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const auto& v = it.value();
    if (!v.is_number_integer() || v.get<long long>() < std::numeric_limits<int>::min() ||
        v.get<long long>() > std::numeric_limits<int>::max()) {
      logWarning("pref", path + ": ignoring \"" + it.key() + "\": not a whole number");
      continue;
    }
    values_[it.key()] = v.get<int>();
  }
}

void Preferences::setInt(const std::string& key, int value) {
  if (key.empty()) throw AccessError("preference key is empty");
  values_[key] = value;
  if (trace_) trace_->pref(key, value);
  save();
}

int Preferences::getInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  return it == values_.end() ? fallback : it->second;
}

void Preferences::save() {
  const std::string path = filePath();
  if (path.empty()) return;
  nlohmann::json doc = nlohmann::json::object();
  for (const auto& [k, v] : values_)
    doc[k] = v;
  const std::string text = doc.dump(2) + "\n";
  std::string error;
  lastWriteOk_ =
      writeFileAtomically(path, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, error);
  if (!lastWriteOk_) logError("pref", error + " (the saved preferences are unchanged)");
}

}  // namespace engine
