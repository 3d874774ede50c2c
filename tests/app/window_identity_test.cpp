// The game's window as a desktop sees it, on a virtual display: its class is the desktop entry's name, so
// docks group it with its launcher, and it carries the game's icon (48 px and up).
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/run_program.hpp"
#include "support/headless.hpp"

namespace fs = std::filesystem;
using testing_support::runProgram;
using testing_support::TempDir;

namespace {

// A program started in the background and killed when this goes.
class Background {
 public:
  Background(const std::string& program, std::vector<std::string> args, const fs::path& out) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Background() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Background(const Background&) = delete;
  Background& operator=(const Background&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

std::string tool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (fs::exists(fs::path(dir) / name)) return (fs::path(dir) / name).string();
  return "";
}

}  // namespace

TEST(WindowIdentity, TheWindowsClassIsTheDesktopEntrysNameAndItHasTheGamesIcon) {
  const std::string xvfb = tool("Xvfb"), xprop = tool("xprop");
  if (xvfb.empty() || xprop.empty()) GTEST_SKIP() << "needs Xvfb and xprop";
  TempDir dir;
  // A display number no server holds yet (each server keeps a lock file).
  int number = 90 + ::getpid() % 400;
  while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock"))
    ++number;
  const std::string display = ":" + std::to_string(number);
  Background server(xvfb, {display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"},
                    dir.path() / "xvfb.log");
  ASSERT_TRUE(server.started());

  const char* before = std::getenv("DISPLAY");
  const std::string saved = before ? before : "";
  ::setenv("DISPLAY", display.c_str(), 1);
  // The server answers once it is up.
  bool up = false;
  for (int tries = 0; tries < 100 && !up; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    up = runProgram(xprop, {"-root", "-len", "4", "_NET_SUPPORTED"}, dir.path()).exitCode == 0;
  }
  Background game(NAILSALON_EXE, {"--frames", "6000", "--prefs", "-"}, dir.path() / "game.log");
  // The class comes with the window, the icon a moment later.
  std::string classLine, iconLine;
  for (int tries = 0; up && tries < 150 && iconLine.find("= ") == std::string::npos; ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto c = runProgram(xprop, {"-name", "Nail Salon", "WM_CLASS"}, dir.path());
    if (c.exitCode == 0) classLine = c.out;
    const auto i = runProgram(
        xprop,
        {"-name", "Nail Salon", "-len", "16", "-f", "_NET_WM_ICON", "32c", " = $0, $1\n", "_NET_WM_ICON"},
        dir.path());
    if (i.exitCode == 0) iconLine = i.out;
  }
  if (before)
    ::setenv("DISPLAY", saved.c_str(), 1);
  else
    ::unsetenv("DISPLAY");

  ASSERT_TRUE(up) << "Xvfb did not start on " << display;
  EXPECT_EQ(classLine,
            std::string("WM_CLASS(STRING) = \"") + NAILSALON_APP_ID + "\", \"" + NAILSALON_APP_ID + "\"\n");
  // The property starts with the icon's width and height: 256 x 256, the picture drawn for it.
  EXPECT_EQ(iconLine, "_NET_WM_ICON(CARDINAL) = 256, 256\n");
}
