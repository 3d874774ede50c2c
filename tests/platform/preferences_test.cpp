// The preference store on a real folder: saved values come back, every write is traced, and a write that
// fails part-way (a full disk, a folder that cannot exist) leaves what was saved before intact.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/trace.hpp"
#include "support/headless.hpp"

using engine::LogLevel;
using engine::Preferences;
using testing_support::TempDir;

namespace {

nlohmann::json readJson(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return nlohmann::json::parse(text.str());
}

// Files in `dir` other than prefs.json (leftover temporaries).
int strayFiles(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().filename() != "prefs.json") ++n;
  return n;
}

// Caps the size of files this process may write, as a full disk would; restored on destruction.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Past the limit write() fails with EFBIG instead of the process being killed.
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit saved_{};
  void (*previousHandler_)(int) = SIG_DFL;
};

struct PreferencesTest : ::testing::Test {
  void SetUp() override {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
  }
  TempDir dir;
};

}  // namespace

TEST_F(PreferencesTest, SavedValuesComeBackAndEveryWriteIsTraced) {
  engine::Trace trace;
  trace.setKeepLines(true);
  const auto folder = dir.path() / "new" / "prefs";
  {
    Preferences prefs(folder.string(), &trace);
    prefs.setInt("BGMMuted", 1);
    prefs.setInt("LanguageIdx", 9);
    prefs.setInt("BGMMuted", 0);
    EXPECT_TRUE(prefs.lastWriteSucceeded());
  }
  EXPECT_EQ(readJson(folder / "prefs.json"), (nlohmann::json{{"BGMMuted", 0}, {"LanguageIdx", 9}}));
  EXPECT_EQ(strayFiles(folder), 0);
  EXPECT_EQ(trace.lines(),
            (std::vector<std::string>{R"({"frame":0,"event":"pref","key":"BGMMuted","value":1})",
                                      R"({"frame":0,"event":"pref","key":"LanguageIdx","value":9})",
                                      R"({"frame":0,"event":"pref","key":"BGMMuted","value":0})"}));

  Preferences again(folder.string());
  EXPECT_EQ(again.getInt("LanguageIdx"), 9);
  EXPECT_EQ(again.getInt("BGMMuted", 5), 0);
  EXPECT_EQ(again.getInt("EffectMuted", 5), 5);
  EXPECT_THROW(again.setInt("", 1), engine::AccessError);
}

TEST_F(PreferencesTest, AFullDiskKeepsTheSavedFileAndTheNewValueIsSavedLater) {
  Preferences prefs(dir.path().string());
  prefs.setInt("EffectMuted", 1);
  const std::string before = [&] {
    std::ifstream in(dir.path() / "prefs.json");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  {
    FileSizeLimit limit(before.size() + 4);
    prefs.setInt("AKeyLongEnoughToPushTheFilePastTheLimitOfTheDisk", 1);
  }
  EXPECT_FALSE(prefs.lastWriteSucceeded());
  EXPECT_EQ(engine::Log::instance().count(LogLevel::Error, "pref",
                                          "cannot write '" + (dir.path() / "prefs.json").string() +
                                              "': File too large (the saved preferences are unchanged)"),
            1);
  EXPECT_EQ(readJson(dir.path() / "prefs.json"), (nlohmann::json{{"EffectMuted", 1}}));
  EXPECT_EQ(strayFiles(dir.path()), 0);

  // The value that could not be written stays in memory and reaches the disk with the next write.
  prefs.setInt("BGMMuted", 1);
  EXPECT_TRUE(prefs.lastWriteSucceeded());
  EXPECT_EQ(
      readJson(dir.path() / "prefs.json"),
      (nlohmann::json{
          {"AKeyLongEnoughToPushTheFilePastTheLimitOfTheDisk", 1}, {"BGMMuted", 1}, {"EffectMuted", 1}}));
}

TEST_F(PreferencesTest, AFolderThatCannotExistIsLoggedAndTheGameGoesOn) {
  // A regular file where a folder should be: even root cannot create the folder under it.
  dir.write("blocker", "not a folder");
  Preferences prefs((dir.path() / "blocker" / "prefs").string());
  prefs.setInt("BGMMuted", 1);
  EXPECT_FALSE(prefs.lastWriteSucceeded());
  EXPECT_EQ(prefs.getInt("BGMMuted"), 1);
  EXPECT_EQ(engine::Log::instance().count(
                LogLevel::Error, "pref",
                "cannot write '" + (dir.path() / "blocker" / "prefs" / "prefs.json").string() +
                    "': cannot create folder '" + (dir.path() / "blocker" / "prefs").string() +
                    "': Not a directory (the saved preferences are unchanged)"),
            1);

  EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "blocker"));
}

TEST_F(PreferencesTest, ADamagedFileStartsEmptyWithAWarning) {
  struct Case {
    const char* text;
    int warnings;
    int kept;  // value of "A" read back, -1 when absent
  } cases[] = {
      {"{\"A\": 3, ", 1, -1},
      {"[1, 2]", 1, -1},
      {"{\"A\": 3, \"B\": \"x\", \"C\": 1.5}", 2, 3},
      {"{\"A\": 3, \"B\": 99999999999}", 1, 3},
  };
  for (const auto& c : cases) {
    engine::Log::instance().clear();
    dir.write("prefs.json", c.text);
    Preferences prefs(dir.path().string());
    EXPECT_EQ(engine::Log::instance().count(LogLevel::Warning), c.warnings) << c.text;
    EXPECT_EQ(prefs.getInt("A", -1), c.kept) << c.text;
  }
}

TEST_F(PreferencesTest, InMemoryStoreWritesNothing) {
  Preferences prefs("");
  prefs.setInt("BGMMuted", 1);
  EXPECT_EQ(prefs.getInt("BGMMuted"), 1);
  EXPECT_EQ(prefs.filePath(), "");
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}
