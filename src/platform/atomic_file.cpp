#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace engine {

namespace {

// Closes a descriptor and removes the temporary file unless the write went through.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file from the mkstemp pattern in path_.
  bool create() {
    fd_ = ::mkstemp(path_.data());
    return fd_ >= 0;
  }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  bool closeChecked() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }
  void commit() { committed_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

std::string reason(int error) {
  return std::strerror(error);
}

}  // namespace

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  const std::string shown = path.string();
  if (path.filename().empty()) {
    error = "cannot write '" + shown + "': not a file name";
    return false;
  }
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot write '" + shown + "': cannot create folder '" + folder.string() + "': " + ec.message();
    return false;
  }

  // The temporary file lives in the target's folder, so the rename stays on one file system.
  TempFile temp((folder / ("." + path.filename().string() + ".XXXXXX")).string());
  if (!temp.create()) {
    error = "cannot write '" + shown + "': " + reason(errno);
    return false;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "cannot write '" + shown + "': " + reason(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  // mkstemp makes the file private; the target gets the permissions any new file of the user would.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(temp.fd(), 0666 & ~mask);
  if (::fsync(temp.fd()) != 0) {
    error = "cannot write '" + shown + "': " + reason(errno);
    return false;
  }
  if (!temp.closeChecked()) {
    error = "cannot write '" + shown + "': " + reason(errno);
    return false;
  }
  if (std::rename(temp.path().c_str(), shown.c_str()) != 0) {
    error = "cannot write '" + shown + "': " + reason(errno);
    return false;
  }
  temp.commit();
  // Make the rename itself durable; a folder that cannot be synced still holds the new file.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace engine
