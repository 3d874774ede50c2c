#include "platform/own_temp_folder.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace engine {

namespace {

namespace fs = std::filesystem;

// How many names are tried before giving up: as many runs at once as anyone would start.
constexpr int kNames = 100;

// Opens `path` as a folder of this user's that no other run holds, locked; -1 when it is not one.
int claim(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened {
  }, named{};
  // Still the folder of that name once locked: the run that held it may have removed it in between.
  if (::fstat(fd, &opened) != 0 || !S_ISDIR(opened.st_mode) || opened.st_uid != ::geteuid() ||
      ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::lstat(path.c_str(), &named) != 0 ||
      named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

OwnTempFolder::OwnTempFolder(const std::string& base) {
  std::error_code ec;
  const fs::path temp = fs::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no temporary folder for " + base + ": " + ec.message());
  for (int n = 1; n <= kNames && fd_ < 0; ++n) {
    const fs::path path = temp / (n == 1 ? base : base + "-" + std::to_string(n));
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
      throw std::runtime_error("cannot make the folder '" + path.string() + "': " + std::strerror(errno));
    fd_ = claim(path);
    if (fd_ >= 0) path_ = path.string();
  }
  if (fd_ < 0)
    throw std::runtime_error("no folder of this run's own could be had in '" + temp.string() + "' (" + base +
                             " to " + base + "-" + std::to_string(kNames) +
                             " are in use or not this user's)");
  ::fchmod(fd_, 0700);
  // What a run that was killed left behind is not this run's.
  for (const auto& entry : fs::directory_iterator(path_, ec))
    fs::remove_all(entry.path(), ec);
}

OwnTempFolder::~OwnTempFolder() {
  std::error_code ec;
  fs::remove_all(path_, ec);
  ::close(fd_);
}

}  // namespace engine
