// A named pipe a child process writes to and a test reads from, waiting for the lines themselves (up to a
// bound) rather than sleeping and looking for a file. The test holds a write end of its own, so the pipe
// never reads as ended between two writers.
//
//   testing_support::FifoReader out(dir.path() / "opener.sh.out");   // before the child starts
//   ... start a child that runs: printf '%s\n' "$1" > "$0.out"
//   std::string text = out.readLines(1);                             // "" after the bound
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace testing_support {

class FifoReader {
 public:
  explicit FifoReader(const std::filesystem::path& path) {
    if (::mkfifo(path.c_str(), 0600) != 0)
      throw std::runtime_error("cannot make the pipe " + path.string() + ": " + std::strerror(errno));
    read_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (read_ >= 0) hold_ = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (read_ < 0 || hold_ < 0)
      throw std::runtime_error("cannot open the pipe " + path.string() + ": " + std::strerror(errno));
  }
  ~FifoReader() {
    if (hold_ >= 0) ::close(hold_);
    if (read_ >= 0) ::close(read_);
  }
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // Everything written so far once it holds `lines` whole lines, waiting at most `bound` for them; what came
  // before the bound passed when they did not all come.
  std::string readLines(std::size_t lines, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) < lines) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd ready{read_, POLLIN, 0};
      const int n = ::poll(&ready, 1, static_cast<int>(left.count()));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char buffer[4096];
      const ssize_t got = ::read(read_, buffer, sizeof buffer);
      if (got > 0) text_.append(buffer, static_cast<std::size_t>(got));
    }
    return text_;
  }

 private:
  int read_ = -1;
  int hold_ = -1;
  std::string text_;
};

}  // namespace testing_support
