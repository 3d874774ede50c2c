// Screen fitting on real scenes at several screen sizes: the resolution Fixed asks for and its viewport,
// MainCameraSize's camera sizes, ScaleLimiter's match factor and CameraSizeUpdater's sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/screen_fitting.hpp"
#include "platform/camera.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"

using engine::PixelSize;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// A scene folder with one scene "S" holding `objects`, run on a screen of `size`.
struct FittingRun {
  // `objects` is the inside of a JSON array: one or more objects separated by commas, without the
  // brackets. The screen size has to be set before the load, because some components read it while
  // the scene is being created and several tests check the result without running a frame.
  FittingRun(PixelSize size, const std::string& objects) {
    dir.write("scenes/S.json", R"({"objects": [)" + objects + "]}");
    h = std::make_unique<Headless>(dir.path().string());
    h->runtime.screen().setSize(size);
    h->runtime.loadSceneNow("S");
  }
  engine::Runtime& rt() { return h->runtime; }
  // Throws with the object's name when it has no such component, which gtest reports as a failure
  // of that test. The reference belongs to the scene and is good only while this run and the
  // object live.
  template <class T>
  T& component(const char* object) {
    return rt().find(object)->getComponent<T>()
               ? *rt().find(object)->getComponent<T>()
               : throw std::runtime_error(std::string("no component on ") + object);
  }
  // Declared before `h` so that it is destroyed after it: the folder outlasts the runtime that was
  // given its path.
  TempDir dir;
  std::unique_ptr<Headless> h;
};

const char* kCamera = R"({"name": "Main Camera", "tag": "MainCamera",
                          "components": [{"type": "Camera", "orthographicSize": 540}, {"type": "Fixed"}]})";

}  // namespace

TEST(Fixed, AsksForA1920WideScreenAndKeepsTheCameraAt16By9) {
  struct Case {
    PixelSize screen;
    PixelSize requested;
    engine::Rect viewport;
  };
  // The requested height is 1920 * h / w with the fraction dropped: 2400 * 1920 / 1080 = 4266.67
  // gives 4266. The viewport is the centred 16:9 part of the screen. 2400x1080 is too wide, so its
  // width is (16/9) / (2400/1080) = 0.8 with 0.1 left at each side; 1024x768 is too tall, so its
  // height is 0.75 with 0.125 below and above.
  const std::vector<Case> cases = {
      {{2400, 1080}, {1920, 864}, {0.1f, 0, 0.8f, 1}},
      {{1920, 1080}, {1920, 1080}, {0, 0, 1, 1}},
      {{1024, 768}, {1920, 1440}, {0, 0.125f, 1, 0.75f}},
      {{1080, 2400}, {1920, 4266}, {0, 0.37343752f, 1, 0.253125f}},
  };
  for (const Case& c : cases) {
    FittingRun run(c.screen, kCamera);
    run.h->frames(1);
    const std::string where = std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h);
    EXPECT_EQ(run.rt().screen().pendingResolution(), c.requested) << where;
    const engine::Rect v = run.component<engine::Camera>("Main Camera").viewport;
    EXPECT_FLOAT_EQ(v.x, c.viewport.x) << where;
    EXPECT_FLOAT_EQ(v.y, c.viewport.y) << where;
    EXPECT_FLOAT_EQ(v.w, c.viewport.w) << where;
    EXPECT_FLOAT_EQ(v.h, c.viewport.h) << where;
    // The request is still pending after the first frame; the second one makes it the screen's
    // size.
    run.h->frames(1);
    EXPECT_EQ(run.rt().screen().size(), c.requested) << where;
  }
}

TEST(Fixed, WithoutAMainCameraItStillAsksAndReportsTheMissingCamera) {
  engine::Log::instance().setQuiet(true);
  // The log is shared by the whole process, so entries left by earlier tests would upset the count
  // below.
  engine::Log::instance().clear();
  FittingRun run({2400, 1080}, R"({"name": "Fitter", "components": [{"type": "Fixed"}]})");
  run.h->frames(1);
  // The missing camera stops the viewport step but not the request for a resolution, so the two
  // must stay independent in that order.
  EXPECT_EQ(run.rt().screen().pendingResolution(), (PixelSize{1920, 864}));
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "Fixed.onStart on 'Fitter'",
                                          "Fixed: the scene has no main camera"),
            1);
}

TEST(MainCameraSize, SizesTheCameraFromTheScreenOnlyWhenBothSidesDifferTheSameWay) {
  struct Case {
    PixelSize screen;
    float weight;
    float size;  // 540: unchanged
  };
  // The sizes work out as 5, plus the ratio to 1920x1080 taken so that it is below one, plus the
  // weight. 1280/1920 gives 5.667, 1920/2560 gives 5.75, and a weight of 0.5 lifts the first to
  // 6.167. 2400x1080 matches the reference height and 1600x1200 is narrower but taller, so both
  // leave the camera at 540.
  const std::vector<Case> cases = {
      {{1280, 720}, 0, 5.6666665f},    {{1600, 900}, 0, 5.8333335f}, {{2560, 1440}, 0, 5.75f},
      {{1920, 1080}, 0, 540},          {{2400, 1080}, 0, 540},       {{1600, 1200}, 0, 540},
      {{1280, 720}, 0.5f, 6.1666665f},
  };
  for (const Case& c : cases) {
    FittingRun run(c.screen, R"({"name": "Cam", "components": [{"type": "Camera", "orthographicSize": 540}]},
                                {"name": "Sizer", "components": [{"type": "MainCameraSize", "mainCamera": "Cam",
                                 "weight": )" +
                                 std::to_string(c.weight) + "}]}");
    run.h->frames(1);
    EXPECT_EQ(run.component<engine::Camera>("Cam").orthographicSize, c.size)
        << c.screen.w << "x" << c.screen.h << " weight " << c.weight;
  }
}

TEST(ScaleLimiter, ScalesByHeightOnlyOnScreensWiderThanTheReference) {
  struct Case {
    PixelSize screen;
    float match;
    float scale;
  };
  // With match 1 the scale is the height ratio, 1080/1080 = 1 on the widest screen, where the
  // width ratio would be 1.25. With match 0 it is the width ratio, 1080/1920 = 0.5625 on the
  // tallest. A screen exactly at the reference shape counts as not wider and gets 0.
  const std::vector<Case> cases = {{{2400, 1080}, 1, 1},
                                   {{1024, 768}, 0, 1024.0f / 1920},
                                   {{1920, 1080}, 0, 1},
                                   {{1080, 2400}, 0, 0.5625f}};
  for (const Case& c : cases) {
    // The scene starts at 0.5, a value no case expects, so both 0 and 1 prove that ScaleLimiter
    // wrote the factor.
    FittingRun run(c.screen, R"({"name": "UI", "components": [{"type": "Canvas", "matchWidthOrHeight": 0.5},
                                                              {"type": "ScaleLimiter"}]})");
    const auto& canvas = run.component<engine::Canvas>("UI");
    EXPECT_EQ(canvas.matchWidthOrHeight, c.match) << c.screen.w << "x" << c.screen.h;
    EXPECT_FLOAT_EQ(canvas.scale().x, c.scale) << c.screen.w << "x" << c.screen.h;
  }
}

TEST(CameraSizeUpdater, FitsTheReferenceAreaByWidthHeightOrBoth) {
  struct Case {
    PixelSize screen;
    const char* baseType;
    float size;
  };
  // The numbers fit a reference area with half-height 9.6 and half-width 6.4. "Height" gives 9.6
  // whatever the screen, "Width" gives 6.4 * h / w, so 6.4 * 2400 / 1080 = 14.22, and "Both" takes
  // the larger so that the whole area stays visible. At 1536x2048 the width needs just 8.53, so
  // "Both" gives 9.6.
  const std::vector<Case> cases = {
      {{1080, 2400}, "Both", 14.222223f}, {{1536, 2048}, "Both", 9.6f},   {{1080, 1920}, "Both", 11.377778f},
      {{1920, 1080}, "Both", 9.6f},       {{1920, 1080}, "Height", 9.6f}, {{1080, 2400}, "Width", 14.222223f},
      {{1080, 2400}, "Height", 9.6f},
  };
  for (const Case& c : cases) {
    FittingRun run(c.screen, std::string(R"({"name": "Cam", "components": [{"type": "Camera"},
                                             {"type": "CameraSizeUpdater", "_baseType": ")") +
                                 c.baseType + "\"}]}");
    auto& camera = run.component<engine::Camera>("Cam");
    // No frame has run yet: the size is already set when the load returns.
    EXPECT_EQ(camera.orthographicSize, c.size) << c.screen.w << "x" << c.screen.h << " " << c.baseType;
    // Again on the same screen: nothing changes, even a size set by hand in between.
    camera.orthographicSize = 1;
    run.component<nail::CameraSizeUpdater>("Cam").UpdateOrthographicSize();
    EXPECT_EQ(camera.orthographicSize, 1);
  }
}

TEST(CameraSizeUpdater, FollowsTheAspectEveryFrameOnlyWhenAskedTo) {
  for (bool always : {false, true}) {
    FittingRun run({1080, 1920}, std::string(R"({"name": "Cam", "components": [{"type": "Camera"},
                                     {"type": "CameraSizeUpdater", "_isAlwaysUpdate": )") +
                                     (always ? "true" : "false") + "}]}");
    run.h->frames(1);
    // The new resolution takes effect within the next frame, and an updater that is asked to
    // follow it resizes the camera in that same frame.
    run.rt().screen().requestResolution(1080, 2400);
    run.h->frames(1);
    const float size = run.component<engine::Camera>("Cam").orthographicSize;
    EXPECT_EQ(size, always ? 14.222223f : 11.377778f) << always;
    // The remembered aspect is height over width. Without the flag it keeps the value from
    // creation, just as the camera size does.
    EXPECT_FLOAT_EQ(run.component<nail::CameraSizeUpdater>("Cam")._currentAspect,
                    always ? 2400.0f / 1080 : 1920.0f / 1080);
  }
}

TEST(CameraSizeUpdater, WithoutACameraItFailsOnceForEachAspect) {
  engine::Log::instance().setQuiet(true);
  engine::Log::instance().clear();
  FittingRun run(
      {1080, 1920},
      R"({"name": "Lone", "components": [{"type": "CameraSizeUpdater", "_isAlwaysUpdate": true}]})");
  // Creation fails on the missing camera, yet the aspect has been stored by then. The three
  // updates therefore find it unchanged and do not try again, which keeps the log at one error
  // instead of one for each frame.
  run.h->frames(3);
  const std::string noCamera = "reference to a missing or destroyed engine::Camera";
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "CameraSizeUpdater.onCreate on 'Lone'",
                                          noCamera),
            1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);
  EXPECT_FLOAT_EQ(run.component<nail::CameraSizeUpdater>("Lone")._currentAspect, 1920.0f / 1080);
  // A new aspect leads to one more attempt, this time from onUpdate. Two frames are run to show
  // that the second does not repeat the error, so the total goes from 1 to 2.
  run.rt().screen().requestResolution(1080, 2400);
  run.h->frames(2);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "CameraSizeUpdater.onUpdate on 'Lone'",
                                          noCamera),
            1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 2);
}

TEST(CameraSizeUpdater, ABadBaseTypeNamesTheField) {
  TempDir dir;
  dir.write("scenes/S.json", R"({"objects": [{"name": "Cam", "components": [{"type": "Camera"},
                                  {"type": "CameraSizeUpdater", "_baseType": "Diagonal"}]}]})");
  Headless h(dir.path().string());
  // Caught by hand rather than with EXPECT_THROW because the message matters: it has to name the
  // field, the accepted values and the value found. ADD_FAILURE is reached only if the load does
  // not throw.
  try {
    h.runtime.loadSceneNow("S");
    ADD_FAILURE() << "loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_NE(
        std::string(e.what()).find("_baseType: expected \"Both\", \"Width\" or \"Height\", got \"Diagonal\""),
        std::string::npos)
        << e.what();
  }
}
