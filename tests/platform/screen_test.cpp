// The screen: resolution requests carried out at the start of the next frame, window resizes, the trace,
// and the headless host's frame following the screen.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/host.hpp"
#include "platform/image.hpp"
#include "platform/log.hpp"
#include "platform/render_device.hpp"
#include "platform/renderer.hpp"
#include "platform/screen.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace {

using engine::PixelSize;

// The "screen" events of the trace as (frame, width, height).
std::vector<std::vector<int>> screenEvents(const engine::Trace& trace) {
  std::vector<std::vector<int>> out;
  for (const nlohmann::json& j : testing_support::TraceQuery(trace).named("screen"))
    out.push_back({j.at("frame").get<int>(), j.at("width").get<int>(), j.at("height").get<int>()});

  return out;
}

// Events handed to the runtime in given frames.
class ResizeSource : public engine::InputSource {
 public:
  std::int64_t frame = -1;
  PixelSize size;
  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t now = runtime.frame();
    if (now == frame)
      out.push_back(
          {engine::RawInputEvent::Kind::Resize, static_cast<float>(size.w), static_cast<float>(size.h)});
  }
};

engine::HostDesc headless(PixelSize screen) {
  engine::HostDesc desc;
  desc.runtime.contentDir = testing_support::assetsDir();
  desc.prefsDir = "-";
  desc.app.linkOpener.clear();
  desc.frameWidth = screen.w;
  desc.frameHeight = screen.h;
  return desc;
}

}  // namespace

TEST(Screen, ARequestTakesEffectAtTheStartOfTheNextFrameAndTheLastOneWins) {
  testing_support::Headless h;
  engine::Screen& screen = h.runtime.screen();
  EXPECT_EQ(screen.size(), (PixelSize{1920, 1080}));
  h.frames(1);
  screen.requestResolution(800, 600);
  screen.requestResolution(1920, 864);
  EXPECT_EQ(screen.size(), (PixelSize{1920, 1080}));
  EXPECT_EQ(screen.pendingResolution(), (PixelSize{1920, 864}));
  h.frames(1);
  EXPECT_EQ(screen.size(), (PixelSize{1920, 864}));
  EXPECT_EQ(screen.pendingResolution(), std::nullopt);
  // Asking for the size it has changes nothing and traces nothing.
  screen.requestResolution(1920, 864);
  h.frames(1);
  EXPECT_EQ(screenEvents(h.runtime.trace()), (std::vector<std::vector<int>>{{1, 1920, 864}}));
}

TEST(Screen, BadSizesAreRefusedAndTheScreenStays) {
  testing_support::Headless h;
  engine::Screen& screen = h.runtime.screen();
  const std::vector<std::pair<PixelSize, std::string>> bad = {
      {{0, 600}, "requested resolution 0 x 600 is outside 1 .. 16384 pixels per side"},
      {{800, -1}, "requested resolution 800 x -1 is outside 1 .. 16384 pixels per side"},
      {{16385, 10}, "requested resolution 16385 x 10 is outside 1 .. 16384 pixels per side"},
  };
  for (const auto& [size, message] : bad) {
    try {
      screen.requestResolution(size.w, size.h);
      ADD_FAILURE() << size.w << " x " << size.h << " accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  EXPECT_EQ(screen.pendingResolution(), std::nullopt);
  EXPECT_EQ(screen.size(), (PixelSize{1920, 1080}));
}

TEST(Screen, AResizedWindowWinsOverARequestOfTheSameFrame) {
  testing_support::Headless h;
  engine::Log::instance().setQuiet(true);
  ResizeSource source;
  h.runtime.setInputSource(&source);
  h.frames(1);
  h.runtime.screen().requestResolution(1920, 864);
  source.frame = 1;
  source.size = {1080, 2400};
  h.frames(1);
  EXPECT_EQ(h.runtime.screen().size(), (PixelSize{1080, 2400}));
  // A nonsense size from a window is logged, not applied.
  source.frame = 2;
  source.size = {0, 0};
  h.frames(1);
  EXPECT_EQ(h.runtime.screen().size(), (PixelSize{1080, 2400}));
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "screen resize",
                                          "screen size 0 x 0 is outside 1 .. 16384 pixels per side"),
            1);

  EXPECT_EQ(screenEvents(h.runtime.trace()),
            (std::vector<std::vector<int>>{{1, 1920, 864}, {1, 1080, 2400}}));
  h.runtime.setInputSource(nullptr);
}

TEST(ScreenHost, TheHeadlessFrameIsTheScreenAndFollowsIt) {
  engine::Log::instance().setQuiet(true);
  engine::Log::instance().clear();
  engine::Host host(testing_support::fullRegistry(), headless({2400, 1080}));
  EXPECT_EQ(host.runtime().screen().size(), (PixelSize{2400, 1080}));
  EXPECT_EQ(host.device().outputSize(), (PixelSize{2400, 1080}));
  // The start scene's camera keeps to 16:9 (Fixed) and asks for a 1920-wide screen in its first frame.
  host.runtime().loadSceneNow("StartScene");
  host.runFrames(1);
  const engine::Image wide = host.renderer().capture();
  ASSERT_EQ(wide.width(), 2400);
  const engine::Rgba8 black{0, 0, 0, 255};
  EXPECT_EQ(wide.pixel(239, 540), black);
  EXPECT_EQ(wide.pixel(2160, 540), black);
  EXPECT_NE(wide.pixel(240, 540), black);
  EXPECT_NE(wide.pixel(2159, 540), black);

  host.runFrames(1);
  EXPECT_EQ(host.device().outputSize(), (PixelSize{1920, 864}));
  const engine::Image fitted = host.renderer().capture();
  ASSERT_EQ(fitted.width(), 1920);
  ASSERT_EQ(fitted.height(), 864);
  // Bars of 192 pixels left and right; the pictures are drawn again on the new frame (the off-screen
  // device made its textures anew).
  EXPECT_EQ(fitted.pixel(191, 432), black);
  EXPECT_EQ(fitted.pixel(1728, 432), black);
  EXPECT_EQ(fitted.pixel(192, 0), wide.pixel(240, 0));
  EXPECT_EQ(fitted.pixel(960, 432), wide.pixel(1200, 540));
  for (const auto& line : engine::Log::instance().lines())
    EXPECT_NE(line.level, engine::LogLevel::Error) << line.message;
}
