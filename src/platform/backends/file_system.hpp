// The file operations the atomic writer needs that differ between the desktop and the browser: the
// permissions of a new file, claiming a name without replacing a file, and making a finished write last.
//
//   if (int code = engine::renameNoReplace(temp, target); code == EEXIST) ...   // try the next name
//   engine::makeFolderDurable(folder);                                          // after the rename
//
// Desktop: a no-replace rename (a hard link where the file system has none) and an fsync of the folder.
// Browser: the page's file system has one writer, so a look before the rename is exact; a write is durable
// once the folder's storage (IndexedDB, when the folder is mounted from it) has been synced.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

// Gives the open file `fd` (made private by mkstemp) the permissions any new file of the user gets: 0666
// less the umask on the desktop, 0666 in the browser (whose C library starts with a umask of 0777 that its
// file system does not apply to new files).
void giveNewFilePermissions(int fd);

// Moves `from` to `to` unless `to` exists: 0, or the errno (EEXIST when taken).
int renameNoReplace(const std::string& from, const std::string& to);

// Makes a rename into `folder` last; a folder that cannot be synced still holds the new file (a failure is
// logged, never thrown).
void makeFolderDurable(const std::filesystem::path& folder);

}  // namespace engine
