#include "platform/opener.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

extern char** environ;

namespace engine {

namespace fs = std::filesystem;

namespace {
std::string pathVariable() {
  const char* v = std::getenv("PATH");
  return v ? std::string(v) : std::string();
}
}  // namespace

Opener::~Opener() {
  reap();
}

void Opener::reap() {
  // Openers hand the file to a program of the desktop and exit; collect those that did. Any still running
  // are left to the system when the game exits.
  std::erase_if(running_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool Opener::available() const {
  if (program_.empty()) return false;
  if (program_.find('/') != std::string::npos) return ::access(program_.c_str(), X_OK) == 0;
  const std::string path = pathVariable();
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find(':', start), path.size());
    const std::string folder = path.substr(start, end - start);
    if (!folder.empty() && ::access((fs::path(folder) / program_).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

bool Opener::open(const std::string& argument, std::string& error) {
  reap();
  if (program_.empty()) return true;
  // An argument vector, never a shell: the path reaches the program as one argument whatever it contains.
  std::string program = program_;
  std::string arg = argument;
  char* argv[] = {program.data(), arg.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  const int code = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (code != 0) {
    error = "cannot start '" + program + "' to open '" + argument + "': " + std::strerror(code);
    return false;
  }
  running_.push_back(pid);
  return true;
}

bool Opener::deliver(const std::string&, std::string&) {
  // The file is in the user's own folder already: that is where the desktop's programs look for it.
  return true;
}

bool Opener::deliversDownloads() const {
  return false;
}

void Opener::share(const std::vector<std::string>& files, const std::vector<std::string>&, const std::string&,
                   const std::string&, std::vector<std::string>& errors) {
  // A desktop has no share sheet: the nearest thing is opening each file with its handler.
  for (const std::string& file : files) {
    std::string error;
    if (!open(file, error)) errors.push_back(error);
  }
}

}  // namespace engine
