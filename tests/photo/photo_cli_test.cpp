// The photo through the real executable, headless from a scripted session: the temporary photo equals the
// --screenshot of its frame, two saves in one second keep both files, the closes bring the result back, and
// the trace tells all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "platform/image.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace fs = std::filesystem;
using testing_support::photoContent;
using testing_support::TempDir;

namespace {

std::vector<nlohmann::json> readTrace(const fs::path& path) {
  return testing_support::TraceQuery::file(path).events();
}

}  // namespace

TEST(PhotoCli, AScriptedPhotoIsTheFrameAsDrawnAndTwoSavesInOneSecondKeepBoth) {
  TempDir dir;
  const fs::path content = photoContent(dir);
  // Taps go down in their frame and click when they come up in the next.
  dir.write("session.txt",
            "5 tap-object ButtonCamera\n"
            "20 tap-object ButtonSave\n"
            "30 tap-object ButtonSave\n"
            "40 tap-object ButtonShare\n"
            "50 tap-object ButtonClose\n"
            "60 tap-object ButtonClose\n");
  auto run = [&](const std::string& trace) {
    return testing_support::runProgram(
        NAILSALON_EXE,
        {"--headless", "--assets", content.string(), "--scene", "PhotoTestScene", "--frames", "70", "--input",
         "session.txt", "--trace", trace, "--screenshot", "6:shot.png", "--cache", "cache", "--pictures",
         "pictures"},
        dir.path());
  };
  const testing_support::ProgramResult r = run("t.jsonl");
  ASSERT_EQ(r.exitCode, 0) << r.err;

  // The temporary photo is the frame the camera button's click drew, RGB, the whole screen.
  const fs::path photo = dir.path() / "cache" / "NailTempImage.png";
  const engine::Image picture = engine::loadPng(photo);
  EXPECT_EQ(picture.width(), 1920);
  EXPECT_EQ(picture.height(), 1080);
  EXPECT_EQ(picture, engine::loadPng(dir.path() / "shot.png"));

  const fs::path album = dir.path() / "pictures" / "NailArtScreenshots";
  EXPECT_TRUE(fs::exists(album / "Screenshot_20240101-120000_Nail.png"));
  EXPECT_TRUE(fs::exists(album / "Screenshot_20240101-120000_Nail-2.png"));
  EXPECT_EQ(engine::loadPng(album / "Screenshot_20240101-120000_Nail-2.png"), picture);

  // What the trace says, in order, about the photo (the notice, already up, is not shown again).
  std::vector<std::string> story;
  for (const nlohmann::json& e : readTrace(dir.path() / "t.jsonl")) {
    const std::string event = e["event"];
    const std::string at = std::to_string(e["frame"].get<int>()) + " ";
    if (event == "sound" && e["clip"] == "camera") story.push_back(at + "sound camera");
    if (event == "file") story.push_back(at + "file " + e["path"].get<std::string>());
    if (event == "share") story.push_back(at + "share " + e["files"][0].get<std::string>());
    if (event == "active") {
      const std::string object = e["object"];
      if (object == "ButtonCamera" || object == "PopupGallery" || object == "PhotoPanel")
        story.push_back(at + object + (e["value"].get<bool>() ? " shown" : " hidden"));
    }
  }
  EXPECT_EQ(story, (std::vector<std::string>{
                       "6 ButtonCamera hidden",
                       "6 sound camera",
                       "6 PhotoPanel shown",
                       "6 file shot.png",
                       "10 file cache/NailTempImage.png",
                       "21 file pictures/NailArtScreenshots/Screenshot_20240101-120000_Nail.png",
                       "21 PopupGallery shown",
                       "31 file pictures/NailArtScreenshots/Screenshot_20240101-120000_Nail-2.png",
                       "41 share cache/NailTempImage.png",
                       "51 PopupGallery hidden",
                       "61 PhotoPanel hidden",
                       "61 ButtonCamera shown",
                   }));

  // A second run in a fresh pictures folder writes the same trace, file sizes included.
  fs::remove_all(dir.path() / "pictures");
  ASSERT_EQ(run("again.jsonl").exitCode, 0);
  EXPECT_EQ(readTrace(dir.path() / "again.jsonl"), readTrace(dir.path() / "t.jsonl"));
}
