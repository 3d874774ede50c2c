// The preference file is the player's: what the store cannot read is kept aside before anything is written,
// what it does not understand is written back untouched, a link is written through, and the temporary files
// of an interrupted write do not pile up.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"

using engine::LogLevel;
using engine::Preferences;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(PreferencesKeep, AFileThatCannotBeReadIsKeptAsideBeforeTheFirstWrite) {
  engine::Log::instance().setQuiet(true);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;  // makes prefs.json in the folder
    const char* logged;
  };
  const Case cases[] = {
      {"corrupt", [](const fs::path& f) { std::ofstream(f) << "{\"BGMMuted\": 1, "; }, "not a JSON object"},
      {"not an object", [](const fs::path& f) { std::ofstream(f) << "[1, 2]"; }, "not a JSON object"},
      {"a folder", [](const fs::path& f) { fs::create_directories(f / "inside"); },
       "cannot read preference file: it is a folder"},
      {"too large",
       [](const fs::path& f) { std::ofstream(f) << "{\"A\": \"" << std::string(2 << 20, 'x') << "\"}"; },
       "preference file of 2097161 bytes is over the limit of 1 MiB"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    c.make(file);
    const bool wasFolder = fs::is_directory(file);
    const std::string before = wasFolder ? "" : readFile(file);
    engine::Log::instance().clear();
    Preferences prefs(dir.path().string());
    // Moved aside before anything is written, with its bytes, and logged with both names.
    ASSERT_TRUE(fs::exists(dir.path() / "prefs.json.broken")) << c.name;
    EXPECT_FALSE(fs::exists(file)) << c.name;
    if (!wasFolder) {
      EXPECT_EQ(readFile(dir.path() / "prefs.json.broken"), before) << c.name;
    }
    EXPECT_EQ(engine::Log::instance().count(LogLevel::Warning, "pref",
                                            file.string() + ": " + c.logged + "; kept as " + file.string() +
                                                ".broken, starting with no saved preferences"),
              1)
        << c.name;
    EXPECT_EQ(engine::Log::instance().count(LogLevel::Warning), 1) << c.name;

    prefs.setInt("BGMMuted", 0);
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json({{"BGMMuted", 0}})) << c.name;
    // A second damaged file does not replace the first one kept.
    c.make(file.string() + ".tmp");
    fs::remove(file);
    fs::rename(file.string() + ".tmp", file);
    Preferences again(dir.path().string());
    EXPECT_TRUE(fs::exists(dir.path() / "prefs.json.broken-2")) << c.name;
    if (!wasFolder) {
      EXPECT_EQ(readFile(dir.path() / "prefs.json.broken"), before) << c.name;
    }
  }
}

TEST(PreferencesKeep, EntriesThatAreNotWholeNumbersSurviveARewriteUntouched) {
  engine::Log::instance().setQuiet(true);
  TempDir dir;
  const fs::path file = dir.path() / "prefs.json";
  std::ofstream(file) << R"({"A": 3, "B": "x", "C": 1.5, "D": [1, {"e": null}], "F": 99999999999})";
  Preferences prefs(dir.path().string());
  EXPECT_EQ(prefs.getInt("A"), 3);
  EXPECT_FALSE(prefs.has("B"));
  prefs.setInt("G", 7);
  EXPECT_EQ(nlohmann::json::parse(readFile(file)),
            nlohmann::json::parse(R"({"A": 3, "B": "x", "C": 1.5, "D": [1, {"e": null}], "F": 99999999999,
                                      "G": 7})"));
  // Setting one of them makes it ours.
  prefs.setInt("B", 1);
  EXPECT_EQ(nlohmann::json::parse(readFile(file))["B"], 1);
}

TEST(PreferencesKeep, ALinkIsWrittenThroughAndStaleTemporaryFilesAreRemoved) {
  engine::Log::instance().setQuiet(true);
  TempDir dir;
  fs::create_directories(dir.path() / "synced");
  fs::create_directories(dir.path() / "prefs");
  std::ofstream(dir.path() / "synced/real.json") << R"({"A": 1})";
  fs::create_symlink("../synced/real.json", dir.path() / "prefs/prefs.json");
  // What interrupted writes leave: ours (beside the file the link points to), and files that only look alike.
  std::ofstream(dir.path() / "synced/.real.json.a1B2c3") << "half";
  std::ofstream(dir.path() / "synced/.real.json.toolong7") << "not ours";
  std::ofstream(dir.path() / "synced/real.json.a1B2c3") << "not ours";
  // Left long enough ago to be stale.
  for (const char* name : {".real.json.a1B2c3", ".real.json.toolong7", "real.json.a1B2c3"})
    fs::last_write_time(
        dir.path() / "synced" / name,
        fs::file_time_type::clock::now() - std::chrono::seconds(2 * engine::kStaleTempSeconds));
  Preferences prefs((dir.path() / "prefs").string());
  EXPECT_FALSE(fs::exists(dir.path() / "synced/.real.json.a1B2c3"));
  EXPECT_TRUE(fs::exists(dir.path() / "synced/.real.json.toolong7"));
  EXPECT_TRUE(fs::exists(dir.path() / "synced/real.json.a1B2c3"));
  EXPECT_EQ(prefs.getInt("A"), 1);
  prefs.setInt("B", 2);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "prefs/prefs.json"));
  EXPECT_EQ(nlohmann::json::parse(readFile(dir.path() / "synced/real.json")),
            nlohmann::json({{"A", 1}, {"B", 2}}));
  // No temporary file of the write is left anywhere.
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir.path()))
    files += e.is_regular_file() && !e.is_symlink() ? 1 : 0;
  EXPECT_EQ(files, 3);  // real.json and the two look-alikes
}
