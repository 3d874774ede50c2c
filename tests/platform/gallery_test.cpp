// The gallery's folders and names: where the pictures folder is found, how a taken name is numbered, what a
// save without any pictures folder answers, and new-file writes that never replace a file.
#include "platform/gallery.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "platform/atomic_file.hpp"
#include "platform/log.hpp"
#include "support/fifo_reader.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// Whole file as raw bytes. A file that cannot be opened reads as an empty string, which still
// fails a comparison with non-empty text.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// Each row gives the lookup its environment value, config folder and home, and may supply a
// user-dirs file. An absolute environment value wins, then the XDG_PICTURES_DIR entry, then
// Pictures under the home; with no home the answer is empty.
TEST(PicturesFolder, FoundFromTheEnvironmentThenUserDirsThenTheHome) {
  TempDir dir;
  const std::string home = (dir.path() / "home").string();
  const std::string config = (dir.path() / "config").string();
  struct Case {
    const char* name;
    engine::PicturesLookup lookup;
    const char* userDirs;  // written to <home>/.config/user-dirs.dirs when set
    std::string expected;
  };
  // `$HOME` in an entry expands to the home passed in, so `$HOME/Bilder` gives home + `/Bilder`.
  // `$HOME/` is the home itself and falls back to home + `/Pictures`.
  const std::vector<Case> cases = {
      {"environment", {"/srv/pics", "", home}, nullptr, "/srv/pics"},
      {"a relative environment value is ignored", {"pics", "", home}, nullptr, home + "/Pictures"},
      {"user-dirs under the home",
       {"", "", home},
       "# written by "
       "xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       home + "/Bilder"},
      {"user-dirs absolute", {"", "", home}, "XDG_PICTURES_DIR=\"/data/photos\"\n", "/data/photos"},
      {"user-dirs naming the home means none",
       {"", "", home},
       "XDG_PICTURES_DIR=\"$HOME/\"\n",
       home + "/Pictures"},
      {"user-dirs without the entry", {"", "", home}, "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Pictures"},
      {"no user-dirs", {"", "", home}, nullptr, home + "/Pictures"},
      {"no home at all", {"", "", ""}, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The home is cleared for each row, so a row without a user-dirs file does not read the one an
    // earlier row left.
    fs::remove_all(dir.path() / "home");
    if (c.userDirs) dir.write("home/.config/user-dirs.dirs", c.userDirs);
    EXPECT_EQ(engine::findPicturesFolder(c.lookup), c.expected);
  }
  // $XDG_CONFIG_HOME moves the file.
  dir.write("config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  // The file lies directly in the config folder, with no `.config` level, while `$HOME` inside it
  // still means the home passed in.
  EXPECT_EQ(engine::findPicturesFolder({"", config, home}), home + "/Fotos");
}

TEST(PicturesFolder, FolderUrlsAreEscaped) {
  EXPECT_EQ(engine::fileUrl("/home/me/Pictures"), "file:///home/me/Pictures");
  // Escaping works on bytes: the two UTF-8 bytes of ü become %C3%BC. A bare # would begin a URL
  // fragment, so it becomes %23; slashes stay.
  EXPECT_EQ(engine::fileUrl("/tmp/a b/\xc3\xbc#1"), "file:///tmp/a%20b/%C3%BC%231");
}

TEST(Gallery, WithoutAnyPicturesFolderASaveShouldAsk) {
  testing_support::Headless run;
  const char* home = std::getenv("HOME");
  // Copied before unsetenv, which may invalidate the pointer getenv returned. An empty optional
  // keeps unset distinct from set but empty.
  const std::optional<std::string> savedHome = home ? std::optional<std::string>(home) : std::nullopt;
  ::unsetenv("HOME");
  const char* pictures = std::getenv("XDG_PICTURES_DIR");
  const std::optional<std::string> savedPictures =
      pictures ? std::optional<std::string>(pictures) : std::nullopt;
  ::unsetenv("XDG_PICTURES_DIR");
  // Both variables are unset just for this construction, because the environment belongs to the
  // whole process. The folder therefore has to be looked up in the constructor; a later lookup
  // would see the restored values.
  engine::Gallery gallery(run.runtime, {.picturesDir = "", .opener = ""});
  if (savedHome) ::setenv("HOME", savedHome->c_str(), 1);
  if (savedPictures) ::setenv("XDG_PICTURES_DIR", savedPictures->c_str(), 1);

  EXPECT_EQ(gallery.picturesFolder(), "");
  EXPECT_EQ(gallery.savePicture(engine::Image(4, 4, {1, 2, 3, 255}), "Album", "a.png"),
            engine::GalleryPermission::ShouldAsk);
  EXPECT_EQ(
      engine::Log::instance().count(engine::LogLevel::Error, "gallery",
                                    "cannot save 'a.png': there is no pictures folder (no home folder)"),
      1);
  EXPECT_EQ(testing_support::TraceQuery(run.runtime.trace()).count({{"event", "file"}}), 0);
  // Nothing to show the player either.
  EXPECT_FALSE(gallery.canOpenSettings());
  EXPECT_FALSE(gallery.openSettings());
  EXPECT_EQ(testing_support::TraceQuery(run.runtime.trace()).count({{"event", "link"}}), 0);
}

TEST(Gallery, NamesThatAreNotPlainFileNamesAreRefused) {
  testing_support::Headless run;
  TempDir dir;
  engine::Gallery gallery(run.runtime, {.picturesDir = dir.path().string(), .opener = ""});
  const engine::Image image(2, 2, {9, 9, 9, 255});
  // Two rows have a bad album, two a bad name. The pictures folder itself exists, so the answer is
  // Denied rather than ShouldAsk.
  for (auto [album, name] : std::vector<std::pair<std::string, std::string>>{
           {"..", "a.png"}, {"Album", "../a.png"}, {"Album", ""}, {"A/B", "a.png"}}) {
    SCOPED_TRACE(album + " " + name);
    EXPECT_EQ(gallery.savePicture(image, album, name), engine::GalleryPermission::Denied);
  }
  // Two rows use a valid album, so this also checks that not even an album folder is left behind.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(NewFileWrites, ATakenNameIsNeverReplacedAndTheNextFreeOneIsUsed) {
  TempDir dir;
  // Candidate n maps 0 to p.png, 1 to p-2.png and 2 to p-3.png. With the first two taken, the
  // write ends at n = 2.
  auto name = [](int n) { return n == 0 ? std::string("p.png") : "p-" + std::to_string(n + 1) + ".png"; };
  dir.write("p.png", "first");
  dir.write("p-2.png", "second");
  const std::vector<std::uint8_t> bytes = {'t', 'h', 'i', 'r', 'd'};
  engine::FileWriteResult r = engine::writeNewFileAtomically(dir.path(), name, bytes);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.path, dir.path() / "p-3.png");
  EXPECT_EQ(readFile(dir.path() / "p.png"), "first");
  EXPECT_EQ(readFile(dir.path() / "p-2.png"), "second");
  EXPECT_EQ(readFile(dir.path() / "p-3.png"), "third");

  // Every name taken: nothing written, no temporary file left, EEXIST.
  r = engine::writeNewFileAtomically(dir.path(), name, bytes, 3);
  // The limit of 3 covers candidates 0 to 2, and the write above took the last of them. A leftover
  // temporary file would raise the count below to four.
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.errorCode, EEXIST);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
    ++files;
  EXPECT_EQ(files, 3);
}

TEST(Gallery, OnTheDesktopTheFolderAndSharedFilesReachTheOpenerAsOneArgumentWithoutAShell) {
  testing_support::Headless run;
  TempDir dir;
  // The script appends its argument count and first argument, a line each, to its own path plus
  // `.out`, which is the path the reader below is given.
  const fs::path opener = dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" >> \"$0.out\"\n");
  fs::permissions(opener, fs::perms::owner_all);
  testing_support::FifoReader out(opener.string() + ".out");
  const fs::path marker = dir.path() / "pwned";
  // A folder whose name a shell would run.
  const fs::path pictures = dir.path() / ("Pics $(touch " + marker.string() + ");x");
  // The marker's path is part of the name and brings its own slashes, so this is a chain of nested
  // folders and needs create_directories.
  fs::create_directories(pictures);
  const fs::path photo = dir.write("a 'photo'.png", "png");
  engine::installGallery(run.runtime, {.picturesDir = pictures.string(), .opener = opener.string()});

  engine::Gallery& gallery = engine::Gallery::of(run.runtime);
  ASSERT_TRUE(gallery.canOpenSettings());
  ASSERT_TRUE(gallery.openSettings());
  engine::ShareSheet::of(run.runtime).share({.files = {photo.string()}, .subject = "", .text = ""});

  // Each run of the opener writes its argument count and its argument; the two run side by side, so the
  // runs are compared as a sorted list.
  std::vector<std::string> lines, runs;
  // Two runs of two lines each. Pairing them up below relies on the two lines of one run arriving
  // together.
  std::istringstream in(out.readLines(4));
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2)
    runs.push_back(lines[i] + " " + lines[i + 1]);
  std::sort(runs.begin(), runs.end());
  // A leading 1 shows that the path arrived whole: both paths contain spaces, and splitting there
  // would raise the count.
  std::vector<std::string> expected = {"1 " + pictures.string(), "1 " + photo.string()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(runs, expected);
  EXPECT_FALSE(fs::exists(marker));
  const testing_support::TraceQuery trace(run.runtime.trace());
  EXPECT_EQ(trace.count({{"event", "link"}, {"url", engine::fileUrl(pictures.string())}}), 1);
  EXPECT_EQ(trace.count({{"event", "share"},
                         {"files", nlohmann::json::array({photo.string()})},
                         {"subject", ""},
                         {"text", ""}}),
            1);

  // A missing opener: nothing to open the settings with.
  engine::Gallery missing(run.runtime, {.picturesDir = pictures.string(), .opener = "/nonexistent/opener"});
  EXPECT_FALSE(missing.canOpenSettings());
}
