// The gallery saver and the share sheet: photos saved into an album of the user's pictures folder, files
// handed to the desktop.
//
//   engine::installGallery(runtime, {.picturesDir = "/home/me/Pictures"});      // the host does this
//   engine::Gallery& gallery = engine::Gallery::of(runtime);
//   if (gallery.savePicture(image, "NailArtScreenshots", "Screenshot_20240131-235959_Nail.png") !=
//       engine::GalleryPermission::Granted && gallery.canOpenSettings())
//     gallery.openSettings();                     // opens the pictures folder, so the player can fix it
//   engine::ShareSheet::of(runtime).share({.files = {"/home/me/.cache/nailsalon/NailTempImage.png"}});
//
// The pictures folder is, in order: GalleryDesc::picturesDir; $XDG_PICTURES_DIR; XDG_PICTURES_DIR in
// user-dirs.dirs ($XDG_CONFIG_HOME, else ~/.config), the file xdg-user-dir reads; else ~/Pictures. A save
// writes an RGB PNG atomically under a name no file has yet: a name that is taken gets "-2", "-3" ... before
// its extension, so two saves in one second keep both photos. The desktop has no permission prompt, so the
// outcome is granted (saved), denied (the folder cannot be made or written: EACCES, EROFS, a full disk; the
// reason is logged and nothing partial is left) or should-ask (there is no pictures folder at all: no home).
// "Settings" on the desktop is the pictures folder's location, opened with the system's handler. Sharing
// opens each file with the same handler, the nearest thing a desktop has to a share sheet. Programs are
// started without a shell, the path as one argument. Headless runs (an empty opener) open nothing and only
// trace: "file" for a save, "link" for the settings, "share" for a share.
//
// In the browser (see opener.hpp) the pictures folder is the page's own: a saved photo is offered to the
// player as a download named as above (and the page's copy emptied, its name kept), there is no folder to
// show (canOpenSettings is false; savesAsDownloads is true, so the game says the photo was downloaded), and
// sharing goes through the Web Share API with the file where the browser can share files, else the file is
// downloaded and that is logged, both under the request's names. The trace is the same as on the desktop.
#pragma once

#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/opener.hpp"

namespace engine {

class Runtime;

struct GalleryDesc {
  // The user's pictures folder; "" finds it as above.
  std::string picturesDir;
  // Program that opens folders and files, looked up on PATH; "" opens nothing and only traces (headless).
  std::string opener = "xdg-open";
};

// Where the pictures folder is looked for: the environment's values, injectable for tests.
struct PicturesLookup {
  std::string xdgPicturesDir;  // $XDG_PICTURES_DIR
  std::string configHome;      // $XDG_CONFIG_HOME
  std::string home;            // $HOME
  // The values of this process's environment.
  static PicturesLookup fromEnvironment();
};

// The pictures folder `lookup` leads to; "" when there is none (no home).
std::string findPicturesFolder(const PicturesLookup& lookup);

// What a save did; the values are those the game's code compares with.
enum class GalleryPermission { Denied = 0, Granted = 1, ShouldAsk = 2 };

class Gallery {
 public:
  Gallery(Runtime& runtime, GalleryDesc desc);

  // The gallery of `runtime`; throws AccessError when the run has none.
  static Gallery& of(Runtime& runtime);

  // Saves `picture` as an RGB PNG named `fileName` (a plain file name) in the folder `album` of the pictures
  // folder. Granted means the photo is saved (traced as "file"); otherwise nothing is saved and the reason is
  // logged. The first save into an album removes the stale temporary files interrupted saves left there.
  GalleryPermission savePicture(const Image& picture, const std::string& album, const std::string& fileName);
  // The same for a picture already encoded as a PNG (`png`, written as it stands): a photo whose file is
  // already made is not encoded again.
  GalleryPermission savePng(std::span<const std::uint8_t> png, const std::string& album,
                            const std::string& fileName);
  // Whether openSettings can show the player something: there is a pictures folder, and the run is headless
  // (it is traced) or the opener program is there.
  bool canOpenSettings() const;
  // Opens the pictures folder (or the nearest folder above it that exists) with the opener, as an absolute
  // path (a relative one could read as an option); traced as "link" with its file: URL. False (logged) when
  // the opener cannot start.
  bool openSettings();
  // The pictures folder saves go to; "" when there is none.
  const std::string& picturesFolder() const { return pictures_; }
  // Whether a saved photo reaches the player as a download (the browser) rather than in their pictures
  // folder.
  bool savesAsDownloads() const { return opener_.deliversDownloads(); }
  // The file name the last granted save got ("Screenshot_..._Nail-2.png" when the name was taken); "" before.
  const std::string& lastSavedName() const { return lastSavedName_; }

 private:
  Runtime& runtime_;
  std::string pictures_;
  Opener opener_;
  // The albums whose stale temporaries have been looked for this run.
  std::set<std::string> cleanedAlbums_;
  std::string lastSavedName_;
};

// One request to the share sheet.
struct ShareRequest {
  std::vector<std::string> files;  // paths
  // The names the receiver sees, one per file ("" or none: the file's own); not traced.
  std::vector<std::string> names{};
  std::string subject;
  std::string text;
};

class ShareSheet {
 public:
  ShareSheet(Runtime& runtime, GalleryDesc desc);
  // The share sheet of `runtime`; throws AccessError when the run has none.
  static ShareSheet& of(Runtime& runtime);
  // Opens each file that is there with the opener (as an absolute path), and traces "share" with those
  // files as the request named them; a missing file is logged and left out, and a request with none left is
  // not traced.
  void share(const ShareRequest& request);

 private:
  Runtime& runtime_;
  Opener opener_;
};

// Gives `runtime` its gallery and share sheet (the host calls this once).
void installGallery(Runtime& runtime, const GalleryDesc& desc);

// A file: URL for an absolute path, with everything but unreserved characters and "/" percent-encoded.
std::string fileUrl(const std::string& path);

}  // namespace engine
