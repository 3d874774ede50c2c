// The browser's side of file_system.hpp. The page's file system has one writer (this thread), so a look
// before the rename claims the name exactly. A finished write into the user's data folder is written back to
// the browser storage (IndexedDB) at once, in the background.
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/backends/file_system.hpp"
#include "platform/backends/web/web_services.hpp"

namespace engine {

void giveNewFilePermissions(int fd) {
  ::fchmod(fd, 0666);
}

int renameNoReplace(const std::string& from, const std::string& to) {
  struct stat info;
  if (::lstat(to.c_str(), &info) == 0) return EEXIST;
  if (errno != ENOENT) return errno;
  if (std::rename(from.c_str(), to.c_str()) != 0) return errno;
  return 0;
}

void makeFolderDurable(const std::filesystem::path& folder) {
  nailsalon_web_persist(folder.string().c_str());
}

}  // namespace engine
