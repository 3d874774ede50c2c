// The preference store: ints by key, kept in the user's data folder and written atomically on every change.
//
//   engine::preferences().setInt("BGMMuted", 1);    // written to disk and to the trace
//
// The game only writes. A write that fails (disk full, read-only folder) is logged and the previous file stays.
#pragma once

#include <map>
#include <string>

namespace engine {

class Trace;

class Preferences {
 public:
  // `folder`: where "prefs.json" lives (created on demand); "" keeps values in memory only.
  explicit Preferences(std::string folder, Trace* trace = nullptr);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;
  static Preferences* currentOrNull();

  // Stores `value` under `key` and writes the store. Throws AccessError for an empty key.
  void setInt(const std::string& key, int value);
  // The stored value, or `fallback`.
  int getInt(const std::string& key, int fallback = 0) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // The file the store is written to ("" when in memory only).
  std::string filePath() const;

 private:
  std::string folder_;
  Trace* trace_;
  std::map<std::string, int> values_;
  Preferences* previous_;
};

// The current store; throws AccessError when there is none.
Preferences& preferences();

}  // namespace engine
