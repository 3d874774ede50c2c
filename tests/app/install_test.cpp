// Installing the game: `cmake --install` into a fresh prefix puts the executable, the content, the desktop
// entry, the icons and the AppStream metainfo where a desktop looks for them, and the installed game runs
// from any directory on its installed content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "platform/image.hpp"
#include "support/headless.hpp"

namespace fs = std::filesystem;
using testing_support::runProgram;
using testing_support::TempDir;

namespace {

// The full path of `tool` on PATH, or "" when it is not installed.
std::string findTool(const std::string& tool) {
  // Three fixed directories are tried in this order and the first match wins.
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / tool)) return (fs::path(dir) / tool).string();
  return "";
}

// Installs the build once for the whole suite, since that is the slow part, and lets the tests
// share the result through static members. They only read from the prefix, so their order doesn't
// matter.
class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    // The prefix doesn't exist yet inside the new folder, so whatever is found there later was put
    // there by this install.
    const auto result = runProgram(
        NAILSALON_CMAKE, {"--install", NAILSALON_BUILD_DIR, "--prefix", (dir_->path() / "prefix").string()},
        dir_->path());
    // The outcome is kept because a failure reported here doesn't stop the tests by itself; each
    // one asserts installed_ first and so ends early.
    installed_ = result.exitCode == 0;
    if (!installed_) ADD_FAILURE() << "cmake --install failed: " << result.out << result.err;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static fs::path prefix() { return dir_->path() / "prefix"; }
  static TempDir* dir_;
  static bool installed_;
};
TempDir* InstallTest::dir_ = nullptr;
bool InstallTest::installed_ = false;

}  // namespace

TEST_F(InstallTest, EverythingLandsWhereADesktopLooksForIt) {
  ASSERT_TRUE(installed_);
  for (const char* file :
       {"bin/nailsalon", "share/nailsalon/scenes/StartScene.json", "share/nailsalon/locale/locales.json",
        "share/nailsalon/art/Start/Logo.png", "share/applications/net.nailsalon.NailSalon.desktop",
        "share/metainfo/net.nailsalon.NailSalon.metainfo.xml",
        "share/icons/hicolor/scalable/apps/net.nailsalon.NailSalon.svg", "share/man/man6/nailsalon.6",
        "share/doc/nailsalon/LICENSE"})
    EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
  for (int size : {48, 64, 128, 256, 512}) {
    const std::string side = std::to_string(size);
    const fs::path icon =
        prefix() / "share/icons/hicolor" / (side + "x" + side) / "apps/net.nailsalon.NailSalon.png";
    ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
    const engine::Image image = engine::loadPng(icon);
    EXPECT_EQ(image.width(), size);
    EXPECT_EQ(image.height(), size);
  }
}

// What a distribution takes as it is: a stripped executable naming no folder of the machine it was built on,
// and no file only the tests read.
TEST_F(InstallTest, TheExecutableIsStrippedAndNamesNoBuildFolder) {
  ASSERT_TRUE(installed_);
  const fs::path exe = prefix() / "bin/nailsalon";
  std::ifstream in(exe, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 0u);
#ifndef __SANITIZE_ADDRESS__
  // A sanitized build keeps the checks' source locations as the compiler saw them; no one installs one.
  for (const std::string& folder : {std::string(NAILSALON_BUILD_DIR), std::string(NAILSALON_SOURCE_DIR)})
    EXPECT_EQ(bytes.find(folder), std::string::npos)
        << folder << " is compiled into the installed executable";
#endif
  const std::string readelf = findTool("readelf");
  if (!readelf.empty()) {
    const auto sections = runProgram(readelf, {"-S", "-W", exe.string()}, dir_->path());
    ASSERT_EQ(sections.exitCode, 0) << sections.err;
    EXPECT_EQ(sections.out.find(".symtab"), std::string::npos) << "not stripped";
    EXPECT_EQ(sections.out.find(".debug_info"), std::string::npos) << "not stripped";
  }
  EXPECT_FALSE(fs::exists(prefix() / "share/nailsalon/demo"));
  EXPECT_TRUE(fs::is_directory(prefix() / "share/nailsalon/scenes"));
}

// Both validators come with scripts/install-deps.sh, so a missing one is a failure, not a skip. The only
// remark the strictest check makes is on the capitals of the app id, which the desktop entry's name fixes.
TEST_F(InstallTest, TheDesktopEntryAndTheMetainfoAreValid) {
  ASSERT_TRUE(installed_);
  const std::string desktopValidate = findTool("desktop-file-validate");
  const std::string appstream = findTool("appstreamcli");
  ASSERT_FALSE(desktopValidate.empty()) << "desktop-file-validate (desktop-file-utils) is not installed";
  ASSERT_FALSE(appstream.empty()) << "appstreamcli (appstream) is not installed";
  const auto entry =
      runProgram(desktopValidate,
                 {(prefix() / "share/applications/net.nailsalon.NailSalon.desktop").string()}, dir_->path());
  EXPECT_EQ(entry.exitCode, 0) << entry.out << entry.err;
  EXPECT_EQ(entry.out + entry.err, "");
  const auto tree =
      runProgram(appstream, {"validate-tree", "--pedantic", "--no-net", prefix().string()}, dir_->path());
  EXPECT_EQ(tree.exitCode, 0) << tree.out << tree.err;
  std::istringstream lines(tree.out + tree.err);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line.size() < at + 2 || line[at + 1] != ':') continue;
    EXPECT_TRUE(line.find("cid-contains-uppercase-letter") != std::string::npos) << line;
  }
}

TEST_F(InstallTest, TheInstalledGameRunsFromAnyDirectoryOnItsInstalledContent) {
  ASSERT_TRUE(installed_);
  // An unrelated working directory, and no "--assets" below, so the game has to find its content
  // by itself. The log and the screenshot are given as full paths for the same reason.
  TempDir elsewhere;
  const fs::path log = elsewhere.path() / "run.log";
  const auto result = runProgram((prefix() / "bin/nailsalon").string(),
                                 {"--headless", "--frames", "3", "--log", log.string(), "--screenshot",
                                  "2:" + (elsewhere.path() / "shot.png").string()},
                                 elsewhere.path());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  std::ifstream in(log);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The log must name the installed folder; a successful run alone could also have used the
  // build's content.
  EXPECT_NE(text.find("content from " + (prefix() / "share" / "nailsalon").string()), std::string::npos)
      << text;
  EXPECT_EQ(engine::loadPng(elsewhere.path() / "shot.png").width(), 1920);
}
