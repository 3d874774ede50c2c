// The README's pictures are what the build draws: scripts/readme-pictures.sh draws every headless picture of
// the README and of docs/ from this build into a fresh folder, and each must equal the committed one, pixel
// for pixel. Every picture the README shows must be one the script draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "app/run_program.hpp"
#include "platform/image.hpp"
#include "support/headless.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// How many pixels of two pictures differ ("" when equal), or what else differs.
std::string difference(const fs::path& drawn, const fs::path& committed) {
  if (read(drawn) == read(committed)) return "";
  const engine::Image a = engine::loadPng(drawn), b = engine::loadPng(committed);
  if (a.width() != b.width() || a.height() != b.height())
    return "drawn " + std::to_string(a.width()) + " x " + std::to_string(a.height()) + ", committed " +
           std::to_string(b.width()) + " x " + std::to_string(b.height());
  long pixels = 0;
  for (std::size_t i = 0; i + 3 < a.bytes().size(); i += 4)
    if (!std::equal(a.bytes().begin() + i, a.bytes().begin() + i + 4, b.bytes().begin() + i)) ++pixels;
  return pixels == 0 ? "" : std::to_string(pixels) + " pixels differ";
}

}  // namespace

TEST(ReadmePictures, EveryCommittedPictureIsWhatTheBuildDraws) {
  const fs::path source = NAILSALON_SOURCE_DIR;
  testing_support::TempDir out;
  const char* before = std::getenv("BUILD");
  const std::string saved = before ? before : "";
  ::setenv("BUILD", NAILSALON_BUILD_DIR, 1);
  const auto run = testing_support::runProgram((source / "scripts/readme-pictures.sh").string(),
                                               {(out.path() / "drawn").string()}, out.path());
  if (before)
    ::setenv("BUILD", saved.c_str(), 1);
  else
    ::unsetenv("BUILD");
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;

  std::set<std::string> drawn;
  for (const auto& entry : fs::directory_iterator(out.path() / "drawn"))
    drawn.insert(entry.path().filename().string());
  ASSERT_GE(drawn.size(), 10u);
  for (const std::string& name : drawn) {
    const fs::path committed = source / "docs" / name;
    ASSERT_TRUE(fs::exists(committed)) << "docs/" << name << " is drawn but not committed";
    EXPECT_EQ(difference(out.path() / "drawn" / name, committed), "")
        << "docs/" << name << " is not what the build draws: run scripts/readme-pictures.sh and commit it";
  }

  const std::string readme = read(source / "README.md");
  const std::regex picture(R"(docs/([A-Za-z0-9_.-]+\.png))");
  int shown = 0;
  for (auto it = std::sregex_iterator(readme.begin(), readme.end(), picture); it != std::sregex_iterator();
       ++it) {
    ++shown;
    EXPECT_TRUE(drawn.count((*it)[1].str()))
        << "the README shows docs/" << (*it)[1] << ", which no script draws";
  }
  EXPECT_GT(shown, 0);
}
