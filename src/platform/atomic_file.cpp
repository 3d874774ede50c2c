#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

  // Creates the file from the mkstemp pattern `pattern` (ending in XXXXXX).
  bool create(const std::filesystem::path& pattern) {
    path_ = pattern.string();
    fd_ = ::mkstemp(path_.data());
    created_ = fd_ >= 0;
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

}  // namespace

namespace {

// Makes `folder` and writes `bytes` to a flushed temporary file in it, named after `name`; fails with the
// reason in `result`, naming `shown`.
bool writeTemp(const std::filesystem::path& folder, const std::string& name, const std::string& shown,
               std::span<const std::uint8_t> bytes, TempFile& temp, FileWriteResult& result) {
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
  // mkstemp makes the file private; the target gets the permissions any new file of the user would.
  giveNewFilePermissions(temp.fd());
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
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  // The temporary file lives in the target's folder, so the rename stays on one file system.
  TempFile temp;
  if (!writeTemp(folder, target.filename().string(), shown, bytes, temp, result)) return result;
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

int removeStaleTempFiles(const std::filesystem::path& folder, const std::string& name) {
  const std::string prefix = "." + name + ".";
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string file = entry.path().filename().string();
    // Exactly our pattern: the prefix and mkstemp's six characters.
    if (file.size() != prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code kind;
    if (!entry.is_regular_file(kind) || entry.is_symlink(kind)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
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
  if (!writeTemp(folder, first, (folder / first).string(), bytes, temp, result)) return result;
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
