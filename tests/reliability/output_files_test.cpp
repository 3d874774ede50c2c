// The files a run is told to write, through the real executable: what is not a regular file or a new path is
// refused at the option (never blocked on, never replaced) unless it can be written in place, a link is
// written through with its target's owner and mode, a screen fitting cannot make is refused at its option or
// input line, a refused run has moved nothing, and a headless run's own folders go with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using testing_support::photoContent;
using testing_support::ProgramResult;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

// The executable, stopped after 60 s: a run that blocks shows as exit 124, not as a test that never ends.
ProgramResult nailsalon(std::vector<std::string> args, const TempDir& dir) {
  args.insert(args.begin(), {"60", NAILSALON_EXE});
  return testing_support::runProgram("/usr/bin/timeout", args, dir.path());
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct stat statOf(const fs::path& path, bool follow = true) {
  struct stat st {};
  if (follow)
    ::stat(path.c_str(), &st);
  else
    ::lstat(path.c_str(), &st);
  return st;
}

constexpr uid_t kOtherUser = 4321;

// A private file of another user, "old" in it.
bool makeTheirs(const fs::path& file) {
  std::ofstream(file) << "old";
  return ::geteuid() == 0 && ::chown(file.c_str(), kOtherUser, kOtherUser) == 0 &&
         ::chmod(file.c_str(), 0600) == 0;
}

// Sets an environment variable for as long as it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty())
      ::unsetenv(name_);
    else
      ::setenv(name_, old_.c_str(), 1);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::string old_;
};

}  // namespace

TEST(OutputFiles, WhatIsNotARegularFileIsRefusedWrittenInPlaceOrWrittenThrough) {
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* name;
    std::string option;  // "--trace", "--log" or "--screenshot"; the value is OUT (1:OUT for a screenshot)
    // Makes what is at OUT in the folder; false when this machine cannot (the case is skipped).
    std::function<bool(const fs::path& dir, const fs::path& out)> make;
    int exitCode;
    mode_t type;              // what OUT (followed) is after the run
    bool theirsKept = false;  // OUT leads to another user's private file, which must stay theirs
  };
  auto fifo = [](const fs::path&, const fs::path& out) { return ::mkfifo(out.c_str(), 0644) == 0; };
  auto device = [root](const fs::path&, const fs::path& out) {
    return root && ::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;  // a null device of our own
  };
  auto linkToTheirs = [](const fs::path& dir, const fs::path& out) {
    return makeTheirs(dir / "theirs") && ::symlink("theirs", out.c_str()) == 0;
  };
  auto folder = [](const fs::path&, const fs::path& out) { return fs::create_directory(out); };
  auto loop = [](const fs::path&, const fs::path& out) {
    return ::symlink(out.filename().c_str(), out.c_str()) == 0;
  };
  const std::vector<Case> cases = {
      {"trace to a FIFO nobody reads", "--trace", fifo, 2, S_IFIFO},
      {"log to a FIFO nobody reads", "--log", fifo, 2, S_IFIFO},
      {"screenshot to a FIFO", "--screenshot", fifo, 2, S_IFIFO},
      {"screenshot to a device", "--screenshot", device, 2, S_IFCHR},
      {"trace to a device, in place", "--trace", device, 0, S_IFCHR},
      {"log to a device, in place", "--log", device, 0, S_IFCHR},
      {"trace to a folder", "--trace", folder, 2, S_IFDIR},
      {"screenshot to a folder", "--screenshot", folder, 2, S_IFDIR},
      {"screenshot to a link that leads to itself", "--screenshot", loop, 2, 0},
      {"screenshot through a link", "--screenshot", linkToTheirs, 0, S_IFREG, true},
      {"trace through a link", "--trace", linkToTheirs, 0, S_IFREG, true},
  };
  int tried = 0;
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path out = dir.path() / "out";
    if (!c.make(dir.path(), out)) continue;
    ++tried;
    // A broken preference file, which a refused run must not have moved aside yet.
    dir.write("prefs/prefs.json", "{broken");
    const std::string value = c.option == "--screenshot" ? "1:" + out.string() : out.string();
    const ProgramResult r = nailsalon(
        {"--headless", "--frames", "3", "--prefs", (dir.path() / "prefs").string(), c.option, value}, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    if (c.exitCode == 2) {
      EXPECT_NE(r.err.find(c.option + ": '" + out.string() + "'"), std::string::npos)
          << c.name << ": " << r.err;
      EXPECT_TRUE(fs::exists(dir.path() / "prefs/prefs.json")) << c.name;
      EXPECT_FALSE(fs::exists(dir.path() / "prefs/prefs.json.broken")) << c.name;
    }
    if (c.type) {
      EXPECT_EQ(statOf(out).st_mode & S_IFMT, c.type) << c.name;
    } else {
      EXPECT_TRUE(fs::is_symlink(out)) << c.name;
    }
    if (c.theirsKept) {
      EXPECT_TRUE(fs::is_symlink(out)) << c.name;
      const struct stat theirs = statOf(dir.path() / "theirs");
      EXPECT_EQ(theirs.st_uid, kOtherUser) << c.name;
      EXPECT_EQ(theirs.st_mode & 07777, 0600u) << c.name;
      EXPECT_NE(readFile(dir.path() / "theirs"), "old") << c.name;
    }
  }
  EXPECT_GE(tried, 7);
}

TEST(OutputFiles, AScreenFittingCannotMakeIsRefusedAtItsOptionOrInputLine) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* input;  // written to session.txt and passed with --input when set
    int exitCode;
    const char* said;
  };
  const std::vector<Case> cases = {
      {"a screen one pixel tall",
       {"--window", "16384x1"},
       nullptr,
       2,
       "--window: the screen 16384x1 is too wide"},
      {"a screen one pixel wide",
       {"--window", "1x16384"},
       nullptr,
       2,
       "--window: the screen 1x16384 is too tall"},
      {"as wide as fitting goes", {"--window", "1920x1"}, nullptr, 0, ""},
      {"a tall phone", {"--window", "1080x2400"}, nullptr, 0, ""},
      {"a resize line too wide", {}, "2 tap 10 10\n5 resize 16384 8\n", 2, "session.txt:2: resize 16384 8"},
      {"a resize line too tall", {}, "5 resize 8 16384\n", 2, "session.txt:1: resize 8 16384"},
      {"a resize line fitting can make", {}, "5 resize 1080 2400\n", 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> args = {"--headless", "--frames", "8", "--trace", "t.jsonl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    if (c.input) {
      dir.write("session.txt", c.input);
      args.insert(args.end(), {"--input", "session.txt"});
    }
    const ProgramResult r = nailsalon(args, dir);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
    if (c.exitCode == 0) {
      // A screen fitting can make runs without an error.
      EXPECT_TRUE(testing_support::TraceQuery::file(dir.path() / "t.jsonl").named("error").empty()) << c.name;
    } else {
      EXPECT_FALSE(fs::exists(dir.path() / "t.jsonl")) << c.name;
    }
  }
}

TEST(OutputFiles, AHeadlessRunsDefaultFoldersAreItsOwnAndGoWithIt) {
  TempDir dir;
  const fs::path content = photoContent(dir);
  const fs::path tmp = dir.path() / "tmp";
  fs::create_directories(tmp);
  const ScopedEnv env("TMPDIR", tmp.string());
  dir.write("session.txt", "5 tap-object ButtonCamera\n20 tap-object ButtonSave\n");
  const std::string user = std::to_string(::getuid());
  auto run = [&](const std::string& trace) {
    const ProgramResult r =
        nailsalon({"--headless", "--assets", content.string(), "--scene", "PhotoTestScene", "--frames", "30",
                   "--input", "session.txt", "--trace", trace},
                  dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> files;
    for (const nlohmann::json& e : testing_support::TraceQuery::file(dir.path() / trace).named("file"))
      files.push_back(e["path"]);
    return files;
  };
  struct Case {
    const char* name;
    std::function<void()> before;  // what is in the temporary folder when the run starts
    const char* folder;            // the pictures folder the run is to use
  };
  const std::string pictures = "nailsalon-pictures-" + user;
  int held = -1;
  const std::vector<Case> cases = {
      {"a first run", [] {}, ""},
      {"a run after it", [] {}, ""},
      {"a run after one that was killed",
       [&] {
         fs::create_directories(tmp / pictures / "NailArtScreenshots");
         std::ofstream(tmp / pictures / "NailArtScreenshots" / "Screenshot_20240101-120000_Nail.png")
             << "old";
       },
       ""},
      {"a run beside one still going",
       [&] {
         fs::create_directories(tmp / pictures);
         held = ::open((tmp / pictures).c_str(), O_RDONLY | O_DIRECTORY);
         ::flock(held, LOCK_EX);
       },
       "-2"},
  };
  for (const Case& c : cases) {
    c.before();
    const std::vector<std::string> files = run("t.jsonl");
    const std::string own = (tmp / (pictures + c.folder)).string();
    // The photo under its first name, in the run's own folder: the earlier runs' photos are not there.
    EXPECT_EQ(files,
              (std::vector<std::string>{(tmp / ("nailsalon-cache-" + user) / "NailTempImage.png").string(),
                                        own + "/NailArtScreenshots/Screenshot_20240101-120000_Nail.png"}))
        << c.name;
    // Nothing of the run's is left in the temporary folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(tmp))
      left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, held >= 0 ? std::vector<std::string>{pictures} : std::vector<std::string>{}) << c.name;
  }
  ::close(held);
}
