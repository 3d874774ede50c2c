// The splash on the shipped scene: the 42 logo frames in order at 1/30 s with the sound on the first, the
// hold, the fade by the frames' durations, the title after it, a restart on re-enabling, and missing frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "flow/splash.hpp"
#include "platform/camera.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using nail::Splash;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A headless run of the splash scene at `dt` seconds a frame.
class SplashRun {
 public:
  explicit SplashRun(float dt, std::string content = testing_support::assetsDir()) {
    engine::HostDesc desc = testing_support::testHostDesc(std::move(content), 1, {});
    desc.runtime.frameTime = dt;
    host_ = std::make_unique<engine::Host>(testing_support::fullRegistry(), desc);
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
    runtime().trace().setKeepLines(true);
    runtime().loadSceneNow("SplashScene");
  }
  engine::Runtime& runtime() { return host_->runtime(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      runtime().step();
  }
  // The splash component while its scene is on; nullptr once the title has replaced it.
  Splash* splash() {
    engine::SceneObject* o = runtime().find("Splash");
    return o ? o->getComponent<Splash>() : nullptr;
  }
  std::vector<json> events(const std::string& event) {
    return testing_support::TraceQuery(runtime().trace()).named(event);
  }

  // The frame of the "scene" event that loaded `name`, -1 when there is none.
  int sceneFrame(const std::string& name) {
    for (const json& j : events("scene"))
      if (j["name"] == name) return j["frame"];
    return -1;
  }

 private:
  std::unique_ptr<engine::Host> host_;
};

struct Shown {
  int frame;
  std::string path;
  bool found;
  bool operator==(const Shown&) const = default;
};

std::vector<Shown> logoFrames(SplashRun& run) {
  std::vector<Shown> out;
  for (const json& j : run.events("picture"))
    if (j["object"] == "SplashImage") out.push_back({j["frame"], j["path"], j["found"]});
  return out;
}

}  // namespace

TEST(Splash, FramePathsAreTwoDigitsFrom00To41) {
  EXPECT_EQ(Splash::framePath(0), "Sprites/Splash/00");
  EXPECT_EQ(Splash::framePath(7), "Sprites/Splash/07");
  EXPECT_EQ(Splash::framePath(41), "Sprites/Splash/41");
}

TEST(Splash, TheLogoFramesComeInOrderAtAThirtiethOfASecondWithTheSoundOnTheFirst) {
  SplashRun run(1.0f / 60.0f);
  EXPECT_EQ(run.splash()->object().name(), "Splash");
  const engine::Vec3 scale = run.runtime().find("SplashImage")->localScale();
  EXPECT_EQ(scale.x, 0.4f);
  EXPECT_EQ(scale.y, 0.4f);
  EXPECT_EQ(scale.z, 0.0f);
  run.frames(200);
  // 0.1 s of loading (frame 5 at 60 frames a second), then one logo frame every second frame.
  std::vector<Shown> expected;
  for (int i = 0; i < Splash::kFrameCount; ++i)
    expected.push_back({5 + 2 * i, Splash::framePath(i), true});
  EXPECT_EQ(logoFrames(run), expected);
  const std::vector<json> sounds = run.events("sound");
  ASSERT_GE(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["frame"], 5);
  EXPECT_EQ(sounds[0]["clip"], "sounds/splash.ogg");
  EXPECT_EQ(sounds[0]["kind"], "source");
  // 0.1 + 42 / 30 + 0.5 + 1 s: the title comes with the frame that ends the third second.
  EXPECT_EQ(run.sceneFrame("TitleScene"), 179);
}

TEST(Splash, AtTwentyFramesASecondEachLogoFrameStaysOneFrameAndTheTitleFollowsTheRoundedWaits) {
  SplashRun run(0.05f);
  run.frames(100);
  std::vector<Shown> expected;
  for (int i = 0; i < Splash::kFrameCount; ++i)
    expected.push_back({1 + i, Splash::framePath(i), true});
  EXPECT_EQ(logoFrames(run), expected);
  EXPECT_EQ(run.events("sound")[0]["frame"], 1);
  // A 1/30 s wait lasts a whole 0.05 s frame: 0.1 + 42 x 0.05 + 0.5 s to the fade, whose first frame counts
  // twice (the step at once and the one after that frame's end), so 19 frames of fade: frame 72, 3.65 s.
  EXPECT_EQ(run.sceneFrame("TitleScene"), 72);
}

TEST(Splash, TheFadeTakesEachFramesDurationOffTheLogoAndTheBackgroundButNotTheBackgroundsAlpha) {
  struct Case {
    float dt;
    int fadeFrames;  // frames from the first fade step to the last
  };
  for (const Case c : {Case{1.0f / 60.0f, 60}, Case{0.05f, 19}, Case{0.1f, 9}}) {
    SCOPED_TRACE(c.dt);
    SplashRun run(c.dt);
    float last = 1;
    int firstFade = -1, lastFade = -1;
    for (int frame = 0; frame < 400 && run.splash(); ++frame) {
      run.frames(1);
      Splash* splash = run.splash();
      if (!splash) break;
      // `time` is 0 until the fade sets it to 1 and takes its first step.
      if (splash->time == last || (firstFade < 0 && splash->time == 0)) continue;
      // A fade step: both colours are down by exactly the summed durations, which is 1 - time.
      if (firstFade < 0) firstFade = frame;
      lastFade = frame;
      last = splash->time;
      const engine::Color logo = run.runtime().find("SplashImage")->requireComponent<engine::UIImage>().color;
      const engine::Color bg =
          run.runtime().find("Main Camera")->requireComponent<engine::Camera>().backgroundColor;
      EXPECT_EQ(logo.r, splash->time);
      EXPECT_EQ(logo.g, splash->time);
      EXPECT_EQ(logo.b, splash->time);
      EXPECT_EQ(logo.a, splash->time);
      EXPECT_EQ(bg.r, splash->time);
      EXPECT_EQ(bg.g, splash->time);
      EXPECT_EQ(bg.b, splash->time);
      EXPECT_EQ(bg.a, 1.0f);
    }
    // The fade ends after the frame in which the durations reach a second: the last step took it to 0 or
    // below, the one before had not.
    EXPECT_LE(last, 0.0f);
    EXPECT_GT(last + c.dt, 0.0f);
    EXPECT_EQ(lastFade - firstFade, c.fadeFrames - 1);
    EXPECT_EQ(run.sceneFrame("TitleScene"), lastFade + 1);
  }
}

TEST(Splash, EnablingAgainStartsTheWholeSequenceOver) {
  SplashRun run(1.0f / 60.0f);
  run.frames(31);  // frames 0..30: logo frames 00..12 shown
  Splash& splash = *run.splash();
  splash.setEnabled(false);
  splash.setEnabled(true);
  run.frames(200);
  std::vector<Shown> expected;
  for (int i = 0; i <= 12; ++i)
    expected.push_back({5 + 2 * i, Splash::framePath(i), true});
  // The new sequence waits its 0.1 s from frame 30's time: frame 36.
  for (int i = 0; i < Splash::kFrameCount; ++i)
    expected.push_back({36 + 2 * i, Splash::framePath(i), true});
  EXPECT_EQ(logoFrames(run), expected);
  const std::vector<json> sounds = run.events("sound");
  ASSERT_EQ(sounds.size(), 3u);  // the splash twice, then the title's music
  EXPECT_EQ(sounds[1]["frame"], 36);
  EXPECT_EQ(run.sceneFrame("TitleScene"), 179 + 31);
}

TEST(Splash, MissingFramesShowAsEmptyFramesAndKeepTheirTime) {
  testing_support::TempDir dir;
  const fs::path assets = testing_support::assetsDir();
  for (const char* folder : {"sounds", "locale"})
    fs::create_directory_symlink(assets / folder, dir.path() / folder);
  fs::create_directories(dir.path() / "scenes");
  for (const char* scene : {"_services.json", "SplashScene.json"})
    fs::copy_file(assets / "scenes" / scene, dir.path() / "scenes" / scene);
  fs::create_directories(dir.path() / "art" / "Sprites" / "Splash");
  // The services' transition tiles and turn hint are authored pictures: they must be there.
  fs::create_directories(dir.path() / "art" / "UI");
  for (const char* picture :
       {"Transition1.png", "Transition2.png", "UI/HintPlaque.png", "UI/IconTurnPhone.png"})
    fs::create_symlink(assets / "art" / picture, dir.path() / "art" / picture);
  for (int i = 0; i < Splash::kFrameCount; ++i) {
    if (i == 3 || i == 20) continue;
    const std::string file = Splash::framePath(i) + ".png";
    fs::create_symlink(assets / "art" / file, dir.path() / "art" / file);
  }
  SplashRun run(1.0f / 60.0f, dir.path().string());
  run.frames(12);  // frame 3 is on screen in frames 11 and 12
  EXPECT_FALSE(run.runtime().find("SplashImage")->requireComponent<engine::UIImage>().sprite);
  run.frames(180);
  std::vector<Shown> expected;
  for (int i = 0; i < Splash::kFrameCount; ++i)
    expected.push_back({5 + 2 * i, Splash::framePath(i), i != 3 && i != 20});
  EXPECT_EQ(logoFrames(run), expected);
  EXPECT_EQ(run.sceneFrame("TitleScene"), -1);  // this content has no title scene; the load is asked for
  const std::vector<json> errors = run.events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["handler"], "scene load 'TitleScene'");
  EXPECT_EQ(errors[0]["frame"], 179);
}

TEST(Splash, ExitGameEndsTheRun) {
  SplashRun run(1.0f / 60.0f);
  run.frames(1);
  run.splash()->ExitGame();
  EXPECT_TRUE(run.runtime().quitRequested());
  EXPECT_EQ(run.events("quit").size(), 1u);
}
