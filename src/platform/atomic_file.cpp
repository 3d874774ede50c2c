#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/backends/file_system.hpp"

namespace engine {

namespace {

// Closes a descriptor and removes the temporary file unless the write went through.
class TempFile {
 public:
  TempFile() = default;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (created_ && !committed_) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  // Creates the file from the mkstemp pattern `pattern` (ending in XXXXXX), locked as this writer's until
  // it is closed, so another instance's clean-up leaves it alone.
  bool create(const std::filesystem::path& pattern) {
    path_ = pattern.string();
    fd_ = ::mkstemp(path_.data());
    created_ = fd_ >= 0;
    if (created_) ::flock(fd_, LOCK_EX | LOCK_NB);
    return created_;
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
  bool created_ = false;
  bool committed_ = false;
};

std::string reason(int error) {
  return std::strerror(error);
}

// What a replaced file had, given to the file that replaces it.
struct KeptAttributes {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

// What kind of thing other than a regular file `st` is, for messages.
const char* kindOf(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  if (S_ISLNK(st.st_mode)) return "a symbolic link that leads nowhere it can follow";
  return "not a regular file";
}

}  // namespace

namespace {

// Makes `folder` and writes `bytes` to a flushed temporary file in it, named after `name`; fails with the
// reason in `result`, naming `shown`.
bool writeTemp(const std::filesystem::path& folder, const std::string& name, const std::string& shown,
               std::span<const std::uint8_t> bytes, const std::optional<KeptAttributes>& keep, TempFile& temp,
               FileWriteResult& result) {
  auto fail = [&](int code, const std::string& why) {
    result.errorCode = code;
    result.error = "cannot write '" + shown + "': " + why;
    return false;
  };
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.value(), "cannot create folder '" + folder.string() + "': " + ec.message());
  if (!temp.create(folder / ("." + name + ".XXXXXX"))) return fail(errno, reason(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int code = n < 0 ? errno : ENOSPC;
      return fail(code, reason(code));
    }
    done += static_cast<std::size_t>(n);
  }
  if (keep) {
    // The file it replaces keeps its owner and mode (a private file stays private, another user's stays
    // theirs); a write that cannot keep them is refused rather than handing the file to us.
    struct stat own {};
    if (::fstat(temp.fd(), &own) == 0 && (own.st_uid != keep->owner || own.st_gid != keep->group) &&
        ::fchown(temp.fd(), keep->owner, keep->group) != 0)
      return fail(errno, "cannot keep its owner (" + reason(errno) + "); it is left as it is");
    if (::fchmod(temp.fd(), keep->mode) != 0) return fail(errno, reason(errno));
  } else {
    // mkstemp makes the file private; a new file gets the permissions any new file of the user would.
    giveNewFilePermissions(temp.fd());
  }
  if (::fsync(temp.fd()) != 0) return fail(errno, reason(errno));
  if (!temp.closeChecked()) return fail(errno, reason(errno));
  return true;
}

}  // namespace

FileWriteResult writeFileAtomicallyWithResult(const std::filesystem::path& path,
                                              std::span<const std::uint8_t> bytes) {
  FileWriteResult result;
  const std::string shown = path.string();
  if (path.filename().empty()) {
    result.errorCode = EINVAL;
    result.error = "cannot write '" + shown + "': not a file name";
    return result;
  }
  // A symbolic link is written through: the file it points to is replaced and the link stays.
  std::filesystem::path target = path;
  std::error_code ec;
  if (std::filesystem::is_symlink(path, ec)) {
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, ec);
    if (!ec && !resolved.filename().empty()) target = resolved;
  }
  // Only a regular file is replaced: a rename over a device, a FIFO or a folder would destroy it.
  std::optional<KeptAttributes> keep;
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      result.errorCode = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      result.error =
          "cannot write '" + shown + "': it is " + kindOf(st) + ", not a regular file; it is left as it is";
      return result;
    }
    if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0) {
      result.errorCode = EACCES;
      result.error = "cannot write '" + shown + "': it is read-only; it is left as it is";
      return result;
    }
    keep = KeptAttributes{st.st_mode & 07777, st.st_uid, st.st_gid};
  }
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The temporary file lives in the target's folder, so the rename stays on one file system.
  TempFile temp;
  if (!writeTemp(folder, target.filename().string(), shown, bytes, keep, temp, result)) return result;
  if (std::rename(temp.path().c_str(), target.c_str()) != 0) {
    result.errorCode = errno;
    result.error = "cannot write '" + shown + "': " + reason(errno);
    return result;
  }
  temp.commit();
  makeFolderDurable(folder);
  result.ok = true;
  result.path = path;
  return result;
}

namespace {

// Whether `file` in `folder` is "." TARGET "." and mkstemp's six characters, for a TARGET `isTarget` takes.
bool isTempName(std::string_view file, const std::function<bool(std::string_view)>& isTarget) {
  constexpr std::size_t kRandom = 6;
  if (file.size() < 2 + kRandom + 1 || file[0] != '.' || file[file.size() - kRandom - 1] != '.') return false;
  return isTarget(file.substr(1, file.size() - kRandom - 2));
}

// Removes `path` when it is a regular file no writer holds and that has not changed for kStaleTempSeconds.
bool removeIfStale(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool removed = false;
  struct stat st {};
  // The lock is held until the file is gone, so no writer can take it up in between.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      std::time(nullptr) - st.st_mtime >= kStaleTempSeconds)
    removed = ::unlink(path.c_str()) == 0;
  ::close(fd);
  return removed;
}

}  // namespace

int removeStaleTempFiles(const std::filesystem::path& folder,
                         const std::function<bool(std::string_view name)>& isTarget) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!isTempName(entry.path().filename().string(), isTarget)) continue;
    std::error_code kind;
    if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
    if (removeIfStale(entry.path())) ++removed;
  }
  return removed;
}

int removeStaleTempFiles(const std::filesystem::path& folder, const std::string& name) {
  return removeStaleTempFiles(folder, [&](std::string_view target) { return target == name; });
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
  FileWriteResult result = writeFileAtomicallyWithResult(path, bytes);
  if (!result.ok) error = std::move(result.error);
  return result.ok;
}

FileWriteResult writeNewFileAtomically(const std::filesystem::path& folder,
                                       const std::function<std::string(int attempt)>& name,
                                       std::span<const std::uint8_t> bytes, int attempts) {
  FileWriteResult result;
  const std::string first = name(0);
  TempFile temp;
  if (!writeTemp(folder, first, (folder / first).string(), bytes, std::nullopt, temp, result)) return result;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    const std::filesystem::path target = folder / (attempt == 0 ? first : name(attempt));
    const int code = renameNoReplace(temp.path(), target.string());
    if (code == EEXIST) continue;
    if (code != 0) {
      result.errorCode = code;
      result.error = "cannot write '" + target.string() + "': " + reason(code);
      return result;
    }
    temp.commit();
    makeFolderDurable(folder);
    result.ok = true;
    result.path = target;
    return result;
  }
  result.errorCode = EEXIST;
  result.error = "cannot write '" + (folder / first).string() + "': " + std::to_string(attempts) +
                 " files of that name are there already";
  return result;
}

}  // namespace engine
