// A copy of the built content that a test may break, and small helpers to break it: the data files copied,
// the art and sound folders linked, so a copy costs little; a case that breaks one picture or sound makes
// that folder a real copy first (unlinkFolder).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/headless.hpp"

namespace testing_support {

// The built content copied into `dir`/assets; returns that folder.
inline std::filesystem::path copyContent(const TempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path from = assetsDir(), to = dir.path() / "assets";
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(from)) {
    const std::string name = entry.path().filename().string();
    if (name == "art" || name == "sounds")
      fs::create_directory_symlink(entry.path(), to / name);
    else
      fs::copy(entry.path(), to / name, fs::copy_options::recursive);
  }
  return to;
}

// Replaces a linked folder of the copy with a real copy, so files in it can be broken.
inline void unlinkFolder(const std::filesystem::path& assets, const std::string& name) {
  namespace fs = std::filesystem;
  fs::remove(assets / name);
  fs::copy(fs::path(assetsDir()) / name, assets / name, fs::copy_options::recursive);
}

inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the first `from` in `file` with `to`; a test failure when `from` is not there.
inline void replaceIn(const std::filesystem::path& file, const std::string& from, const std::string& to) {
  std::string text = readFile(file);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from << " not in " << file;
  text.replace(at, from.size(), to);
  std::ofstream(file, std::ios::binary) << text;
}

// The build's art, sounds and locales, the services, the photo panel and the photo test scene, in
// `dir`/content; returns that folder.
inline std::filesystem::path photoContent(const TempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path assets = assetsDir();
  const fs::path content = dir.path() / "content";
  fs::create_directories(content / "scenes");
  for (const char* folder : {"sounds", "art", "locale", "animations"})
    if (fs::exists(assets / folder)) fs::create_directory_symlink(assets / folder, content / folder);
  for (const char* scene : {"_services.json", "_PhotoPanel.json"})
    fs::copy_file(assets / "scenes" / scene, content / "scenes" / scene);
  fs::copy_file(assets / "stages.json", content / "stages.json");
  fs::copy_file(fs::path(NAILSALON_TEST_DATA) / "scenes" / "PhotoTestScene.json",
                content / "scenes" / "PhotoTestScene.json");
  return content;
}

}  // namespace testing_support
