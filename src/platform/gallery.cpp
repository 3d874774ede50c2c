/*
 * Picks a pictures folder, writes photos into album folders below it, and passes folders and files
 * to an opener. The folder is settled once, when the gallery is built, so later changes to the
 * environment don't move it. Both ways of saving meet in one routine that checks the names, clears
 * old temporaries, writes under a free name and only then logs and traces the result. Gallery and
 * share sheet are services of a runtime, so installation has to come before either is looked up.
 * They share no state: each has its own opener, built from the same settings.
 */
#include "platform/gallery.hpp"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/atomic_file.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string envOrEmpty(const char* name) {
  // getenv gives null for an unset variable, which a std::string must not be built from; unset and
  // empty look the same to callers.
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// XDG_PICTURES_DIR from a user-dirs.dirs file: a line XDG_PICTURES_DIR="$HOME/Pictures" or "/abs/path";
// "" when the file or the line is missing or the value is neither.
std::string picturesFromUserDirs(const fs::path& file, const std::string& home) {
  // A file that cannot be opened makes the first getline fail, so the result stays empty without a
  // separate check.
  std::ifstream in(file);
  std::string line, found;
  while (std::getline(in, line)) {
    const std::string key = "XDG_PICTURES_DIR=";
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/me", "$HOME/Pictures" becomes "/home/me/Pictures". With no home the value
    // falls to the next test, where its "$" gets the line skipped.
    if (value.rfind("$HOME", 0) == 0 && !home.empty()) {
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      // Skipping leaves a valid value from an earlier line in place.
      continue;
    }
    found = value;  // the last line wins, as when the shell reads the file
  }
  // A pictures folder set to the home itself means "none" to the desktop tools.
  auto normal = [](const std::string& path) {
    // Normalizing can leave a trailing slash: "/home/me/." becomes "/home/me/". The loop strips it
    // so that both spellings compare equal, and stops at one character so "/" survives.
    std::string n = fs::path(path).lexically_normal().string();
    while (n.size() > 1 && n.back() == '/')
      n.pop_back();
    return n;
  };
  if (!found.empty() && normal(found) == normal(home)) return "";
  return found;
}

// Album and file name are each joined to a folder as a single path component, so separators and
// the dot names are refused; otherwise a save could land outside the album.
bool isPlainFileName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// name(0) is the name itself; later ones put "-2", "-3" ... before the extension.
std::string numberedName(const std::string& name, int attempt) {
  if (attempt == 0) return name;
  // "a.png" at attempt 1 gives "a-2.png". A dot in first place starts the name, not an extension,
  // so ".png" gives ".png-2".
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos || dot == 0 ? "" : name.substr(dot);
  return stem + "-" + std::to_string(attempt + 1) + ext;
}

}  // namespace

PicturesLookup PicturesLookup::fromEnvironment() {
  // The values fill the struct by position, so their order must match its field order.
  return {envOrEmpty("XDG_PICTURES_DIR"), envOrEmpty("XDG_CONFIG_HOME"), envOrEmpty("HOME")};
}

std::string findPicturesFolder(const PicturesLookup& lookup) {
  if (!lookup.xdgPicturesDir.empty() && lookup.xdgPicturesDir[0] == '/') return lookup.xdgPicturesDir;
  fs::path config;
  // A relative value counts as unset and falls through to the home's ".config".
  if (!lookup.configHome.empty() && lookup.configHome[0] == '/') {
    config = lookup.configHome;
  } else if (!lookup.home.empty()) {
    config = fs::path(lookup.home) / ".config";
  }
  if (!config.empty())
    if (std::string found = picturesFromUserDirs(config / "user-dirs.dirs", lookup.home); !found.empty())
      return found;
  // This last choice is not checked for existence.
  if (!lookup.home.empty()) return (fs::path(lookup.home) / "Pictures").string();
  return "";
}

std::string fileUrl(const std::string& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  // Bytes must be unsigned: isalnum is undefined for negative values, and the shift below has to
  // give an index from 0 to 15. A space (0x20) becomes "%20".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

// --- Gallery ---

Gallery::Gallery(Runtime& runtime, GalleryDesc desc)
    : runtime_(runtime),
      pictures_(!desc.picturesDir.empty() ? desc.picturesDir
                                          : findPicturesFolder(PicturesLookup::fromEnvironment())),
      opener_(desc.opener) {}

Gallery& Gallery::of(Runtime& runtime) {
  auto gallery = runtime.findService<Gallery>();
  if (!gallery) throw AccessError("this run has no gallery (the host installs it)");
  return *gallery;
}

GalleryPermission Gallery::savePicture(const Image& picture, const std::string& album,
                                       const std::string& fileName) {
  return savePng(encodePng(picture, kFramePng), album, fileName);
}

GalleryPermission Gallery::savePng(std::span<const std::uint8_t> bytes, const std::string& album,
                                   const std::string& fileName) {
  if (!isPlainFileName(album) || !isPlainFileName(fileName)) {
    runtime_.log().error(
        "gallery", "refusing to save '" + album + "/" + fileName + "': album and file must be plain names");
    return GalleryPermission::Denied;
  }
  if (pictures_.empty()) {
    runtime_.log().error("gallery",
                         "cannot save '" + fileName + "': there is no pictures folder (no home folder)");
    return GalleryPermission::ShouldAsk;
  }
  const fs::path folder = fs::path(pictures_) / album;
  // insert reports true only for a folder not seen before. It is recorded before the cleanup runs,
  // so later saves into the album skip the scan.
  if (cleanedAlbums_.insert(folder.string()).second) {
    const auto isPhoto = [](std::string_view name) { return name.ends_with(".png"); };
    if (int n = removeStaleTempFiles(folder, isPhoto); n > 0)
      runtime_.log().info("gallery", "removed " + std::to_string(n) +
                                         " temporary file(s) interrupted saves left in " + folder.string());
  }
  // The callback supplies the candidate names, attempt 0 being the requested one. The path in the
  // result may therefore differ from the request, and everything reported below uses that path.
  const FileWriteResult result = writeNewFileAtomically(
      folder, [&](int attempt) { return numberedName(fileName, attempt); }, bytes);
  if (!result.ok) {
    runtime_.log().error("gallery", result.error + "; the photo was not saved");
    return GalleryPermission::Denied;
  }
  runtime_.log().info("gallery", "photo saved to " + result.path.string());
  lastSavedName_ = result.path.filename().string();
  runtime_.trace().file(result.path.string(), bytes.size());
  // The browser's folders are the page's own: there the photo also goes to the player as a download.
  if (std::string error; !opener_.deliver(result.path.string(), error))
    runtime_.log().error("gallery", error);
  // A failed delivery is logged but doesn't change the outcome, because the file has already been
  // written.
  return GalleryPermission::Granted;
}

bool Gallery::canOpenSettings() const {
  return !pictures_.empty() && (opener_.recordsOnly() || opener_.available());
}

bool Gallery::openSettings() {
  // The folder itself when it is there, else the nearest one above it: where the player can make it writable.
  if (pictures_.empty()) {
    runtime_.log().error("gallery", "there is no pictures folder to show");
    return false;
  }
  std::error_code ec;
  fs::path location = fs::absolute(pictures_, ec);
  if (ec) {
    runtime_.log().error("gallery", "cannot show the pictures folder '" + pictures_ + "': " + ec.message());
    return false;
  }
  // With "/home/me/Pictures" missing this stops at "/home/me". The root is its own parent, so the
  // last comparison ends the loop there. Passing ec keeps a failed check from throwing.
  while (!fs::is_directory(location, ec) && location.has_parent_path() && location != location.parent_path())
    location = location.parent_path();
  std::string error;
  if (!opener_.open(location.string(), error)) {
    runtime_.log().error("gallery", error);
    return false;
  }
  // Traced only after the opener succeeded, so a failed attempt leaves no link.
  runtime_.trace().link(fileUrl(location.string()));
  return true;
}

// --- Share sheet ---

ShareSheet::ShareSheet(Runtime& runtime, GalleryDesc desc) : runtime_(runtime), opener_(desc.opener) {}

ShareSheet& ShareSheet::of(Runtime& runtime) {
  auto sheet = runtime.findService<ShareSheet>();
  if (!sheet) throw AccessError("this run has no share sheet (the host installs it)");
  return *sheet;
}

void ShareSheet::share(const ShareRequest& request) {
  // What is handed over is what is traced: the files that are there, each given to the opener absolute.
  std::vector<std::string> shared, files, names;
  for (std::size_t i = 0; i < request.files.size(); ++i) {
    const std::string& file = request.files[i];
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    // Folders fail this test too and are reported like missing files.
    if (ec || !fs::is_regular_file(absolute, ec)) {
      runtime_.log().error("share", "cannot share '" + file + "': no such file");
      continue;
    }
    shared.push_back(file);
    files.push_back(absolute.string());
    // Names are looked up by the request's index, not the output position: if file 0 is skipped,
    // file 1 still gets name 1. An empty entry keeps the lists aligned when the request has fewer
    // names.
    names.push_back(i < request.names.size() ? request.names[i] : "");
  }
  if (files.empty()) return;
  // Traced before the opener runs, so the entry is there even if opening then reports errors.
  runtime_.trace().share(shared, request.subject, request.text);
  std::vector<std::string> errors;
  opener_.share(files, names, request.subject, request.text, errors);
  for (const std::string& error : errors)
    runtime_.log().error("share", error);
}

void installGallery(Runtime& runtime, const GalleryDesc& desc) {
  runtime.replaceService(std::make_shared<Gallery>(runtime, desc));
  runtime.replaceService(std::make_shared<ShareSheet>(runtime, desc));
}

}  // namespace engine
