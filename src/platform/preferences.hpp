// The preference store: ints by key, kept in a folder as "prefs.json" and written atomically on every change.
//
// clang-format off
//   engine::Preferences prefs("/home/me/.local/share/nailsalon", &runtime.trace());   // the host's, one per run
//   runtime().preferences().setInt("BGMMuted", 1);    // written to disk and to the trace as "pref"
// clang-format on
//
// The file is one JSON object of whole numbers ({"BGMMuted": 1, "LanguageIdx": 0}), read when the store is
// made. The game only writes. A write that fails (disk full, read-only folder) is logged; the file keeps what
// it held before and the new value stays in memory, so nothing already saved is lost. What the store does not
// understand is kept too: entries that are not whole numbers are written back byte for byte as they came (so
// a rewrite never grows them); a file that cannot be read, is over 1 MiB, nests deeper than the content
// files may (64 levels) or is not a JSON object is renamed to "prefs.json.broken" (then ".broken-2" ...) and
// logged before anything is written (one that cannot even be renamed is never overwritten: the run keeps its
// values in memory). A read-only "prefs.json" is read and left alone, and that is logged once. A
// "prefs.json" that is a symbolic link is written through, the file it points to keeping its owner and mode.
// Temporary files an interrupted write left behind are removed when the store is made, once they are stale
// (atomic_file.hpp: another instance's write in flight is left alone).
#pragma once

#include <map>
#include <string>

namespace engine {

class Trace;

class Preferences {
 public:
  // `folder`: where "prefs.json" lives (created on the first write); "" keeps values in memory only. `trace`
  // (not owned, may be null) receives a "pref" event for every setInt.
  explicit Preferences(std::string folder, Trace* trace = nullptr);
  ~Preferences();
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  // Stores `value` under `key` and writes the store. Throws AccessError for an empty key.
  void setInt(const std::string& key, int value);
  // The stored value, or `fallback`.
  int getInt(const std::string& key, int fallback = 0) const;
  bool has(const std::string& key) const { return values_.count(key) != 0; }
  // The file the store is written to ("" when in memory only).
  std::string filePath() const;
  // Whether the last write reached the disk (true when nothing was written yet or in memory only).
  bool lastWriteSucceeded() const { return lastWriteOk_; }

 private:
  void load();
  void save();

  std::string folder_;
  Trace* trace_;
  std::map<std::string, int> values_;
  // The entries of the file that are not whole numbers: their JSON text as it stood in the file.
  std::map<std::string, std::string> others_;
  // The file is read-only, or could not be read nor moved aside: it is never overwritten.
  bool readOnly_ = false;
  bool lastWriteOk_ = true;
};

}  // namespace engine
