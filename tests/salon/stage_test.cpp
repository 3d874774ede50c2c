// A whole stage of the shipped salon played as a player plays it (content/demo/salon_stage.input) through the
// real executable: the care steps, finger 3 painted, erased and decorated with a bead, finger 2 painted,
// Next, the result and its photo saved to the gallery, the onward button, the guest's visit and the stage
// selection.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/run_program.hpp"
#include "platform/image.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace {

namespace fs = std::filesystem;

nlohmann::json readJson(const fs::path& path) {
  std::ifstream in(path);
  return nlohmann::json::parse(in);
}

// The first object named `name` anywhere under `objects`, or null.
const nlohmann::json* findObject(const nlohmann::json& objects, const std::string& name) {
  for (const nlohmann::json& o : objects) {
    if (o.value("name", "") == name) return &o;
    if (o.contains("children"))
      if (const nlohmann::json* found = findObject(o.at("children"), name)) return found;
  }
  return nullptr;
}

// Keeps the events of the trace a reader of this stage cares about, each as one comparable line.
std::vector<std::string> keyEvents(const fs::path& trace) {
  std::vector<std::string> out;
  for (const nlohmann::json& e : testing_support::TraceQuery::file(trace).events()) {
    const std::string event = e.at("event");
    if (event == "state" && e.at("object") == "MainGameManager") {
      const std::string name = e.at("name");
      if (name == "PAINTING" || name == "BEADSING" || name == "RESULT" || name == "POPUPEXIT")
        out.push_back("state " + name);
    } else if (event == "paint") {
      out.push_back("paint " + e.at("object").get<std::string>() + " " + e.at("tool").get<std::string>() +
                    " " + std::to_string(e.at("stamps").get<int>()));
    } else if (event == "file") {
      const fs::path path = e.at("path").get<std::string>();
      out.push_back("file " + path.parent_path().filename().string() + "/" + path.filename().string());
    } else if (event == "scene" || event == "stage") {
      out.push_back(event + " " + e.at(event == "scene" ? "name" : "value").dump());
    }
  }
  return out;
}

constexpr int kResultShotFrame = 4150;  // the result fully revealed, before the camera button

}  // namespace

TEST(SalonStage, AWholeStageFromTheFoamToTheNextGuest) {
  const fs::path assets = testing_support::assetsDir();
  const std::string input = (assets / "demo/salon_stage.input").string();
  testing_support::TempDir dir;
  const fs::path trace = dir.path() / "trace.jsonl";
  const fs::path shot = dir.path() / "result.png";
  fs::create_directory(dir.path() / "cache");
  fs::create_directory(dir.path() / "pictures");
  const testing_support::ProgramResult result = testing_support::runProgram(
      NAILSALON_EXE,
      {"--headless", "--prefs", "-", "--scene", "MainGameScene", "--input", input, "--frames", "4900",
       "--trace", trace.string(), "--cache", (dir.path() / "cache").string(), "--pictures",
       (dir.path() / "pictures").string(), "--screenshot",
       std::to_string(kResultShotFrame) + ":" + shot.string()},
      dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("error"), std::string::npos) << result.err;

  EXPECT_EQ(keyEvents(trace), (std::vector<std::string>{
                                  "scene \"MainGameScene\"",
                                  "state PAINTING",
                                  "paint Nail3 brush 58",
                                  "paint Nail3 erase 17",
                                  "state BEADSING",
                                  "state PAINTING",
                                  "paint Nail2 brush 73",
                                  "state BEADSING",
                                  "state RESULT",
                                  "file " + dir.path().filename().string() + "/result.png",
                                  "file cache/NailTempImage.png",
                                  "file NailArtScreenshots/Screenshot_20240101-120110_Nail.png",
                                  "state POPUPEXIT",
                                  "scene \"GuestsatisfactionScene\"",
                                  "stage 1",
                                  "scene \"MainMenu2Scene\"",
                              }));
  EXPECT_TRUE(fs::exists(dir.path() / "pictures/NailArtScreenshots/Screenshot_20240101-120110_Nail.png"));

  // Where nail 3 is in the result: its place on the hand, moved and scaled by the hand's "resultPos", through
  // the salon's camera.
  const nlohmann::json scene = readJson(assets / "scenes/MainGameScene.json");
  const nlohmann::json* nail = findObject(scene.at("objects"), "Nail3");
  const nlohmann::json* camera = findObject(scene.at("objects"), "Main Camera");
  const nlohmann::json* manager = findObject(scene.at("objects"), "MainGameManager");
  ASSERT_NE(nail, nullptr);
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(manager, nullptr);
  nlohmann::json resultPos;
  for (const nlohmann::json& clip : readJson(assets / "animations/MainGameHand.json"))
    if (clip.at("name") == "resultPos") resultPos = clip;
  ASSERT_TRUE(resultPos.is_object());
  nlohmann::json handPos, handScale;
  for (const nlohmann::json& track : resultPos.at("tracks")) {
    if (track.at("property") == "position") handPos = track.at("keys").back().at(1);
    if (track.at("property") == "scale") handScale = track.at("keys").back().at(1);
  }
  const float scale = handScale.at(0).get<float>();
  const float pixelsPerUnit =
      1080.0f / (2.0f * camera->at("components").at(0).at("orthographicSize").get<float>());
  // The screen pixel (row 0 on top) of the point `up` units above the nail picture's centre.
  auto onNail = [&](float up) {
    const float x = handPos.at(0).get<float>() + scale * nail->at("position").at(0).get<float>();
    const float y = handPos.at(1).get<float>() + scale * (nail->at("position").at(1).get<float>() + up);
    return std::pair{static_cast<int>(std::lround(960.0f + x * pixelsPerUnit)),
                     static_cast<int>(std::lround(540.0f - y * pixelsPerUnit))};
  };
  const engine::Image image = engine::loadPng(shot);
  ASSERT_EQ(image.width(), 1920);
  ASSERT_EQ(image.height(), 1080);

  // The stage's sixth polish, with the nail picture's own light and shade over it: below the stripe the
  // eraser took out, and near the tip, which the result's frame must not cover.
  nlohmann::json polish;
  for (const nlohmann::json& c : manager->at("components"))
    if (c.contains("Colors")) polish = c.at("Colors").at(0).at("colors").at(5);
  ASSERT_TRUE(polish.is_array());
  const int want[3] = {static_cast<int>(std::lround(polish.at(0).get<float>() * 255)),
                       static_cast<int>(std::lround(polish.at(1).get<float>() * 255)),
                       static_cast<int>(std::lround(polish.at(2).get<float>() * 255))};
  for (const auto& [up, at] :
       {std::pair{-25.0f, std::pair{968, 309}}, std::pair{30.0f, std::pair{968, 250}}}) {
    SCOPED_TRACE("nail 3, " + std::to_string(up) + " above its centre");
    EXPECT_EQ(onNail(up), at);
    const engine::Rgba8 got = image.pixel(at.first, at.second);
    EXPECT_EQ(got.r, want[0]);
    EXPECT_NEAR(got.g, want[1], 6);
    EXPECT_NEAR(got.b, want[2], 6);
    EXPECT_EQ(got.a, 255);
  }
  // The fingertip above the nail is in the frame's window: the same skin as the finger below the nail.
  const auto tip = onNail(50.0f);
  const auto finger = onNail(-60.0f);
  EXPECT_EQ(tip, (std::pair{968, 229}));
  EXPECT_EQ(finger, (std::pair{968, 346}));
  EXPECT_EQ(image.pixel(tip.first, tip.second), image.pixel(finger.first, finger.second));
}
