// A folder of the system's temporary folder that one run has to itself, gone when the run ends.
//
//   engine::OwnTempFolder pictures("nailsalon-pictures-" + std::to_string(::getuid()));
//   desc.gallery.picturesDir = pictures.path();     // "/tmp/nailsalon-pictures-1000", or "...-2" when in use
//
// The name is the same from run to run, so what a headless run traces about its files repeats; a second run
// at the same time takes "BASE-2" (then "-3" ...). The folder is private (0700) and must be this user's own
// (one another user made, or a link, is passed over); it is locked (flock) while a run holds it, emptied
// when claimed (what a killed run left) and removed with everything in it when the run ends.
#pragma once

#include <string>

namespace engine {

class OwnTempFolder {
 public:
  // Claims a folder named after `base`; throws std::runtime_error naming the place when none can be had.
  explicit OwnTempFolder(const std::string& base);
  // Removes the folder and what it holds.
  ~OwnTempFolder();
  OwnTempFolder(const OwnTempFolder&) = delete;
  OwnTempFolder& operator=(const OwnTempFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;  // the folder, open and locked
};

}  // namespace engine
