// What the game writes lands only where it should: the atomic writer replaces nothing but a regular file and
// keeps that file's owner and mode, the preference store reads within limits and writes back no more than it
// read, temporaries of a write in flight survive another instance's clean-up while stale ones go, and what is
// handed to the system's opener is absolute and checked before it is traced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "platform/app.hpp"
#include "platform/atomic_file.hpp"
#include "platform/gallery.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using engine::LogLevel;
using testing_support::readFile;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link is described itself and not what it leads to. The struct starts zeroed, so
// a failed call gives mode 0 and matches no file type.
struct stat statOf(const fs::path& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Sets a file's last change `seconds` back, as a write interrupted that long ago leaves it.
void age(const fs::path& path, int seconds) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
}

// Another instance's write in flight: its temporary file, open and locked as the writer holds it.
class LiveTemp {
 public:
  // Opens without O_TRUNC, so a temporary that already holds bytes keeps them. An flock belongs to
  // the open file description, so even code in this same process that opens the path again finds
  // it locked.
  explicit LiveTemp(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0600)) {
    ::flock(fd_, LOCK_EX);
  }
  // Closing the descriptor also drops the lock, so the write counts as in flight just as long as
  // this object lives.
  ~LiveTemp() { ::close(fd_); }
  // A copy would close the same descriptor twice and end the lock early.
  LiveTemp(const LiveTemp&) = delete;
  LiveTemp& operator=(const LiveTemp&) = delete;

 private:
  int fd_;
};

// A user and group that are not the test's, for files the game must not take over.
constexpr uid_t kOtherUser = 4321;
// Differs from the user id, so an owner and group passed in the wrong order would show.
constexpr gid_t kOtherGroup = 4322;

}  // namespace

// Each case sets up `target` in a folder of its own, writes "new" over it once and then compares
// the result, the file type, the contents, the mode and the owner with its row.
TEST(FileWrites, TheAtomicWriterReplacesOnlyRegularFilesAndKeepsTheirOwnerAndMode) {
  // Making a device node and giving a file to another user both need root. Without it those two
  // cases return false and are skipped.
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    // Makes what is at `target` before the write; returns false when this machine cannot (then skipped).
    std::function<bool(const fs::path& dir, const fs::path& target)> make;
    bool written;
    mode_t type;  // what `target` (through a link, what it leads to) is afterwards
    mode_t mode;  // its permissions afterwards, when written
    bool otherOwner;
  };
  const std::vector<Case> cases = {
      {"a new path", [](const fs::path&, const fs::path&) { return true; }, true, S_IFREG, 0644, false},
      {"a private file",
       [](const fs::path&, const fs::path& t) {
         // The unnamed stream closes at the end of this statement, so "old" is in the file before
         // its mode changes.
         std::ofstream(t) << "old";
         return ::chmod(t.c_str(), 0600) == 0;
       },
       true, S_IFREG, 0600, false},
      {"a FIFO", [](const fs::path&, const fs::path& t) { return ::mkfifo(t.c_str(), 0644) == 0; }, false,
       S_IFIFO, 0, false},
      {"a character device",
       [root](const fs::path&, const fs::path& t) {
         return root && ::mknod(t.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
       },
       false, S_IFCHR, 0, false},
      {"a folder", [](const fs::path&, const fs::path& t) { return fs::create_directory(t); }, false, S_IFDIR,
       0, false},
      {"a read-only file",
       [](const fs::path&, const fs::path& t) {
         // Root may open a 0444 file for writing, so when the test runs as root this refusal has
         // to come from the mode bits and not from a failed open.
         std::ofstream(t) << "old";
         return ::chmod(t.c_str(), 0444) == 0;
       },
       false, S_IFREG, 0, false},
      {"a link to a FIFO",
       [](const fs::path& d, const fs::path& t) {
         // The link's text is relative and resolves from the link's own folder, which is `d`,
         // where the FIFO was just made.
         return ::mkfifo((d / "fifo").c_str(), 0644) == 0 && ::symlink("fifo", t.c_str()) == 0;
       },
       false, S_IFIFO, 0, false},
      {"a link that leads to itself",
       [](const fs::path&, const fs::path& t) { return ::symlink(t.filename().c_str(), t.c_str()) == 0; },
       false, S_IFLNK, 0, false},
      {"a link to another user's private file",
       [root](const fs::path& d, const fs::path& t) {
         std::ofstream(d / "theirs") << "old";
         return root && ::chown((d / "theirs").c_str(), kOtherUser, kOtherGroup) == 0 &&
                ::chmod((d / "theirs").c_str(), 0600) == 0 && ::symlink("theirs", t.c_str()) == 0;
       },
       true, S_IFREG, 0600, true},
  };
  engine::Log::instance().setQuiet(true);
  // The mask is fixed so that the new path's mode does not depend on who runs the test: 0666
  // without the bits of 022 is 0644. It holds for the whole process, so the old one is put back
  // after the loop.
  const mode_t mask = ::umask(022);
  int tried = 0;
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path target = dir.path() / "out.png";
    if (!c.make(dir.path(), target)) continue;
    ++tried;
    const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
    const engine::FileWriteResult r = engine::writeFileAtomicallyWithResult(target, bytes);
    EXPECT_EQ(r.ok, c.written) << c.name << ": " << r.error;
    // The error has to name the path the caller gave, also where that path is a link and the
    // obstacle is what it leads to.
    if (!c.written) {
      EXPECT_NE(r.error.find("out.png"), std::string::npos) << c.name << ": " << r.error;
    }
    struct stat after {};
    ::stat(target.c_str(), &after);
    // The stat above follows links, so a link to a FIFO shows as a FIFO. A link to itself cannot
    // be followed: stat fails and leaves zeros, and the link itself is looked at instead.
    if (c.type == S_IFLNK) after = statOf(target);
    EXPECT_EQ(after.st_mode & S_IFMT, c.type) << c.name;
    if (c.written) {
      EXPECT_EQ(readFile(target), "new") << c.name;
      EXPECT_EQ(after.st_mode & 07777, c.mode) << c.name;
      EXPECT_EQ(after.st_uid, c.otherOwner ? kOtherUser : ::geteuid()) << c.name;
    } else if (c.type == S_IFREG) {
      // Contents are compared for regular files only; opening a FIFO to read it would block with
      // no writer at the other end.
      EXPECT_EQ(readFile(target), "old") << c.name;
    }
    // Nothing of the write is left beside it.
    for (const auto& entry : fs::directory_iterator(dir.path()))
      EXPECT_NE(entry.path().filename().string().rfind(".out.png.", 0), 0u) << c.name << ": " << entry.path();
  }
  ::umask(mask);
  // Seven of the nine cases need no root, so this holds for an ordinary user with one case to
  // spare, and fails if the set-up steps start skipping cases unnoticed.
  EXPECT_GE(tried, 6);
}

// Runs the three temporaries against the three stores. Each time the leftover is put in place
// first, then the store writes once, and whether the leftover is still there tells if that store
// cleaned it up.
TEST(FileWrites, TemporariesAreRemovedOnlyWhenStaleInThePreferencesTheAlbumAndTheCache) {
  engine::Log::instance().setQuiet(true);
  testing_support::Headless run;
  struct Temp {
    const char* name;
    int ageSeconds;
    bool locked;  // another instance is writing it
    bool removed;
  };
  // The rows vary one thing at a time: age decides between the first two, and the lock alone saves
  // the third, which is as old as the second.
  const std::vector<Temp> temps = {
      {"just left, unlocked", 0, false, false},
      {"an hour old, unlocked", 3600, false, true},
      {"an hour old, still written", 3600, true, false},
  };
  struct Place {
    const char* name;
    // Built as a dot, the final file's name, a dot and six characters. The final name has to be
    // the one `write` produces.
    const char* temp;  // the temporary's name in `folder`
    // Makes the store that cleans `folder` and has it write once.
    std::function<void(const fs::path& folder)> write;
  };
  const std::vector<Place> places = {
      {"preferences", ".prefs.json.Ab12Cd",
       [](const fs::path& folder) { engine::Preferences(folder.string()).setInt("BGMMuted", 1); }},
      {"album", ".Screenshot_20240101-120000_Nail.png.Ab12Cd",
       [&run](const fs::path& folder) {
         // The gallery takes the pictures folder and the album name separately, so `folder` is
         // split into its parent and its last part to make the picture land beside the temporary.
         engine::Gallery gallery(run.runtime, {.picturesDir = folder.parent_path().string(), .opener = ""});
         EXPECT_EQ(gallery.savePicture(engine::Image(2, 2), folder.filename().string(), "a.png"),
                   engine::GalleryPermission::Granted);
       }},
      {"cache", ".NailTempImage.png.Ab12Cd",
       [&run](const fs::path& folder) {
         engine::AppDesc desc;
         desc.linkOpener.clear();
         desc.cacheDir = folder.string();
         engine::AppServices app(run.runtime, desc);
         EXPECT_TRUE(app.writeFileAtomic((folder / "NailTempImage.png").string(), {1, 2, 3}));
       }},
  };
  for (const Place& place : places)
    for (const Temp& t : temps) {
      TempDir dir;
      const fs::path folder = dir.path() / "NailArtScreenshots";
      fs::create_directories(folder);
      const fs::path temp = folder / place.temp;
      std::ofstream(temp) << "half a write";
      std::unique_ptr<LiveTemp> live;
      if (t.locked) live = std::make_unique<LiveTemp>(temp);
      // Comes after the text is written and the file is opened, since a later write would set the
      // time of change back to now.
      age(temp, t.ageSeconds);
      place.write(folder);
      EXPECT_EQ(!fs::exists(temp), t.removed) << place.name << ", " << t.name;
    }
}

TEST(FileWrites, PreferencesReadWithinLimitsAndWriteBackNoMoreThanTheyRead) {
  engine::Log::instance().setQuiet(true);
  // For example, nested(3) gives "[[[]]]".
  auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // A kept entry with its own layout: written back as it came, never re-indented.
  std::string wide = "[";
  for (int i = 0; i < 2000; ++i)
    wide += std::string(i ? "," : "") + "[[1,2],{\"k\":[3]}]";
  wide += "]";
  struct Case {
    const char* name;
    std::string file;
    bool kept;  // read as it is; otherwise moved aside as broken
  };
  // The outer object is a level too: nested(64) makes 65 levels in all and is moved aside, while
  // nested(63) makes 64 and is kept, so the two rows sit on either side of the limit.
  const std::vector<Case> cases = {
      {"a foreign entry 100 000 levels deep", "{\"X\": " + nested(100'000) + "}", false},
      {"a foreign entry 65 levels deep", "{\"X\": " + nested(64) + "}", false},
      {"a foreign entry 63 levels deep", "{\"X\": " + nested(63) + "}", true},
      {"a wide foreign entry", "{\"X\": " + wide + ", \"BGMMuted\": 0}", true},
      {"a foreign entry laid out over lines", "{\n\t\"X\" :\n [ 1 ,\n  2 ]\n}", true},
      {"a key given twice", "{\"X\": [1], \"X\": \"last\"}", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    std::ofstream(file) << c.file;
    engine::Log::instance().clear();
    engine::Preferences prefs(dir.path().string());
    EXPECT_EQ(fs::exists(dir.path() / "prefs.json.broken"), !c.kept) << c.name;
    prefs.setInt("EffectMuted", 1);
    prefs.setInt("EffectMuted", 0);
    const std::string after = readFile(file);
    if (!c.kept) {
      EXPECT_EQ(after, "{\n  \"EffectMuted\": 0\n}\n") << c.name;
      continue;
    }
    // Where a key is given twice the parser keeps the last value, so "X" is expected to be "last".
    const nlohmann::json before = nlohmann::json::parse(c.file);
    nlohmann::json expected = before;
    expected["EffectMuted"] = 0;
    EXPECT_EQ(nlohmann::json::parse(after), expected) << c.name;
    // The entry's own bytes, and no more than a line for the new key.
    EXPECT_LE(after.size(), c.file.size() + 40) << c.name;
    // A second store reads the file afresh, and the default of -1 keeps a missing key from passing
    // as the saved 0.
    EXPECT_EQ(engine::Preferences(dir.path().string()).getInt("EffectMuted", -1), 0) << c.name;
  }
}

TEST(FileWrites, AReadOnlyPreferenceFileIsLeftAloneAndALinkedOneKeepsItsOwnerAndMode) {
  engine::Log::instance().setQuiet(true);
  {
    TempDir dir;
    const fs::path file = dir.path() / "prefs.json";
    std::ofstream(file) << "{\"BGMMuted\": 1}";
    ::chmod(file.c_str(), 0444);
    // Taken before the store opens the file. Replacing a file by renaming another over it gives
    // the path a new inode number, so comparing the numbers later shows a replacement even if the
    // contents match.
    const struct stat before = statOf(file);
    engine::Log::instance().clear();
    engine::Preferences prefs(dir.path().string());
    EXPECT_EQ(prefs.getInt("BGMMuted"), 1);
    prefs.setInt("BGMMuted", 0);
    prefs.setInt("EffectMuted", 1);
    // The change holds in memory for this run although the file keeps the old value.
    EXPECT_EQ(prefs.getInt("BGMMuted"), 0);
    EXPECT_EQ(readFile(file), "{\"BGMMuted\": 1}");
    EXPECT_EQ(statOf(file).st_ino, before.st_ino);
    EXPECT_EQ(statOf(file).st_mode & 07777, 0444u);
    EXPECT_FALSE(fs::exists(dir.path() / "prefs.json.broken"));
    // Said once, not at every change.
    EXPECT_EQ(engine::Log::instance().count(
                  LogLevel::Warning, "pref",
                  file.string() + " is read-only; it is left as it is, and changes this run are not saved"),
              1);
    // Counts warnings and errors of every kind, so the message above has to be the only one that
    // the load and both changes gave.
    EXPECT_EQ(
        engine::Log::instance().count(LogLevel::Warning) + engine::Log::instance().count(LogLevel::Error), 1);
  }
  // The skip leaves the test here; the read-only checks above have already run.
  if (::geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
  TempDir dir;
  // The link gets a folder of its own, apart from the real file, so the write has to follow it out
  // of the folder the store was given.
  fs::create_directories(dir.path() / "prefs");
  const fs::path real = dir.path() / "real.json";
  std::ofstream(real) << "{\"BGMMuted\": 1}";
  ASSERT_EQ(::chown(real.c_str(), kOtherUser, kOtherGroup), 0);
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink(real, dir.path() / "prefs" / "prefs.json");
  engine::Preferences((dir.path() / "prefs").string()).setInt("EffectMuted", 1);
  EXPECT_TRUE(fs::is_symlink(dir.path() / "prefs" / "prefs.json"));
  EXPECT_EQ(nlohmann::json::parse(readFile(real)), nlohmann::json({{"BGMMuted", 1}, {"EffectMuted", 1}}));
  EXPECT_EQ(statOf(real).st_uid, kOtherUser);
  EXPECT_EQ(statOf(real).st_gid, kOtherGroup);
  EXPECT_EQ(statOf(real).st_mode & 07777, 0600u);
}

TEST(FileWrites, TheOpenerGetsAbsolutePathsAndShareTracesOnlyWhatItHandsOver) {
  engine::Log::instance().setQuiet(true);
  testing_support::Headless run;
  TempDir dir;
  // The script adds its first argument as one line to a file named after itself with ".out" at the
  // end, which `opened` reads back.
  const fs::path opener = dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$0.out\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  // Both this name and "-shot.png" start with a dash, which a command could take for an option. An
  // absolute path starts with a slash instead.
  fs::create_directories(dir.path() / "-p");
  dir.write("-shot.png", "png");
  const fs::path was = fs::current_path();
  // The relative names below resolve from here. The working folder belongs to the whole process,
  // so the old one is restored at the end.
  fs::current_path(dir.path());
  engine::installGallery(run.runtime, {.picturesDir = "-p", .opener = opener.string()});
  // What reached the opener, one argument a line, once every opener it started has ended.
  auto opened = [&] {
    // Waits for any child and returns -1 when none is left, which ends the loop. Reading the
    // output earlier could miss a script still running.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    std::vector<std::string> lines;
    std::istringstream in(readFile(opener.string() + ".out"));
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    // Each case then starts with no output. When no opener ran there is no file, and remove just
    // returns false.
    fs::remove(opener.string() + ".out");
    return lines;
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> opened;
    std::vector<nlohmann::json> traced;  // the trace's events, frames left out
  };
  const std::string home = dir.path().string();
  auto share = [&](const std::string& file) {
    engine::ShareSheet::of(run.runtime).share({.files = {file}, .subject = "", .text = ""});
  };
  // The opener gets the absolute path, while the share event keeps the file name as the caller
  // gave it. The missing file expects neither a call nor an event.
  const std::vector<Case> cases = {
      {"the pictures folder",
       [&] { EXPECT_TRUE(engine::Gallery::of(run.runtime).openSettings()); },
       {home + "/-p"},
       {{{"event", "link"}, {"url", engine::fileUrl(home + "/-p")}}}},
      {"a relative file",
       [&] { share("-shot.png"); },
       {home + "/-shot.png"},
       {{{"event", "share"}, {"files", {"-shot.png"}}, {"subject", ""}, {"text", ""}}}},
      {"a missing file", [&] { share("-gone.png"); }, {}, {}},
  };
  for (const Case& c : cases) {
    // Drops the events of earlier cases, so the comparison below sees only what this act traced.
    run.runtime.trace().clear();
    c.act();
    EXPECT_EQ(opened(), c.opened) << c.name;
    std::vector<nlohmann::json> traced = testing_support::TraceQuery(run.runtime.trace()).events();
    for (nlohmann::json& e : traced)
      e.erase("frame");
    EXPECT_EQ(traced, c.traced) << c.name;
  }
  fs::current_path(was);
}
