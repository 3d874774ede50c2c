/*
 * Answers questions about content paths with the error_code forms of std::filesystem, turning a
 * code that means more than absence into a ContentError. The folder listing uses the same path
 * lookup as the single-file questions, so both follow links alike. Nothing is kept between calls:
 * an answer describes the disk at that moment.
 */
#include "platform/content_files.hpp"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/errors.hpp"

namespace engine {

namespace {

namespace fs = std::filesystem;

[[noreturn]] void cannotRead(const std::string& path, const std::error_code& ec) {
  throw ContentError(path + ": cannot be read: " + ec.message());
}

PathKind kindOf(const fs::file_status& status) {
  switch (status.type()) {
    case fs::file_type::not_found:
      return PathKind::None;
    case fs::file_type::regular:
      return PathKind::File;
    case fs::file_type::directory:
      return PathKind::Folder;
    default:
      return PathKind::Other;
  }
}

// A path that runs through a regular file, such as "a.json/b", gives not_a_directory, and that
// counts as absence too.
bool missing(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

}  // namespace

PathKind contentPathKind(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (ec && !missing(ec)) cannotRead(path, ec);
  return ec ? PathKind::None : kindOf(status);
}

bool isContentFile(const std::string& path) {
  return contentPathKind(path) == PathKind::File;
}

bool isContentLink(const std::string& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec && !missing(ec)) cannotRead(path, ec);
  return !ec && status.type() == fs::file_type::symlink;
}

std::vector<std::string> contentFileNames(const std::string& folder, std::string_view extension) {
  std::vector<std::string> names;
  if (contentPathKind(folder) != PathKind::Folder) return names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) cannotRead(folder, ec);
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) cannotRead(folder, ec);
    const std::string name = it->path().filename().string();
    // The name must be longer than the extension, so no empty stem is listed: with ".json", a file
    // named ".json" is skipped (5 <= 5) and "a.json" gives "a".
    if (name.size() <= extension.size() ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
      continue;
    // An entry that cannot be looked at is listed too: reading it reports why, under its own name.
    PathKind kind = PathKind::File;
    try {
      kind = contentPathKind(it->path().string());
    } catch (const ContentError&) {
    }
    if (kind == PathKind::File) names.push_back(name.substr(0, name.size() - extension.size()));
  }
  // A failed increment turns the iterator into the end iterator, which ends the loop as if the
  // folder were done. Without this check a partial list would be returned as complete.
  if (ec) cannotRead(folder, ec);
  std::sort(names.begin(), names.end());
  return names;
}

std::string realContentPath(const std::string& path) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) cannotRead(path, ec);
  return real.string();
}

}  // namespace engine
