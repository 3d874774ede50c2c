// Looking at the content folder: every question about a content path (is it a file, what is in a folder,
// where does a link lead) goes through here, and none throws std::filesystem's own errors. A path that cannot
// be looked at (a symbolic link loop, a name too long, a folder without permission) is a ContentError
// naming the path and the reason, so a run refuses it and `--check` reports it like any other fault.
//
//   if (engine::contentPathKind(dir + "/scenes/Title.json") == engine::PathKind::File) ...
//   for (const std::string& name : engine::contentFileNames(dir + "/scenes", ".json")) ...   // sorted stems
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class PathKind {
  None,    // nothing there (or a folder on the way is missing)
  File,    // a regular file, a link to one followed
  Folder,  // a folder, a link to one followed
  Other,   // a device, a pipe, a socket
};

// What is at `path`, links followed. Throws ContentError "PATH: cannot be read: REASON" for anything but a
// plain answer.
PathKind contentPathKind(const std::string& path);
// contentPathKind(path) == PathKind::File.
bool isContentFile(const std::string& path);
// Whether `path` itself is a symbolic link (not followed); throws as contentPathKind does.
bool isContentLink(const std::string& path);

// The names without `extension` of the regular files in `folder` whose names end in it, sorted (links to
// regular files count; a folder that is not there has none). An entry that cannot be looked at (a link loop)
// is listed too, so whoever reads it reports why under its own name. Throws ContentError when the folder
// cannot be read.
std::vector<std::string> contentFileNames(const std::string& folder, std::string_view extension);

// `path` with every link and "." and ".." resolved as far as it exists. Throws ContentError when it cannot
// be resolved.
std::string realContentPath(const std::string& path);

}  // namespace engine
