// Runs a program to completion with its output captured, for tests of the real executable.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Starts a program with posix_spawn, waits for it to end and returns its exit code and output. The
// child gets this process's environment through environ and an empty standard input. Its output
// goes to files that are read after it ends, so no pipe can fill up and block it.
extern char** environ;

namespace testing_support {

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `workDir`, stdout and stderr captured through files there.
inline ProgramResult runProgram(const std::string& program, const std::vector<std::string>& args,
                                const std::filesystem::path& workDir) {
  const auto outPath = workDir / "stdout.txt";
  const auto errPath = workDir / "stderr.txt";
  // Filled completely before argv takes pointers into it, since growing the vector could move the
  // strings.
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage)
    argv.push_back(s.data());
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Actions run in order, so the output paths above are opened before the folder changes.
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  ProgramResult result;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    result.err = "cannot start " + program;
    return result;
  }
  int status = 0;
  // Waits again when a signal interrupts the call.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal keeps -1.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  auto slurp = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  result.out = slurp(outPath);
  result.err = slurp(errPath);
  return result;
}

// Runs the game's own executable (the build's `nailsalon`) with `args` in `workDir`.
inline ProgramResult runGame(const std::vector<std::string>& args, const std::filesystem::path& workDir) {
  return runProgram(NAILSALON_EXE, args, workDir);
}

}  // namespace testing_support
