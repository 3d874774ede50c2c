// The tiled transition in real scenes with the shared services: the grid, the fill and the reveal, scene
// loads behind the tiles, and the callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <set>
#include <string>
#include <vector>

#include "core/method_callback.hpp"
#include "core/service_scene.hpp"
#include "core/transition_script.hpp"
#include "platform/backends/video.hpp"
#include "platform/image.hpp"
#include "platform/random.hpp"
#include "platform/renderer.hpp"
#include "platform/ui.hpp"
#include "support/trace_query.hpp"

using nail::TransitionScript;
using service_scene::Content;
using service_scene::ServiceRun;

namespace {

// What a callback saw of the service when it ran.
struct Seen {
  // The defaults differ from what a finished effect reports (transition false, mode 0 or 1), so a
  // callback that never ran cannot pass for one that did.
  int calls = 0;
  bool transition = true;
  int mode = -1;
};

// The scene load creates the Revealer, so a test has no object to hand its record to beforehand
// and passes it through this pointer. Null means nobody is recording.
Seen* g_revealEnd = nullptr;

// A scene controller following the transition protocol: resets the callbacks and reveals a covered screen.
class Revealer : public engine::Component {
 public:
  void ended() {
    TransitionScript& t = nail::Singleton<TransitionScript>::Instance(runtime());
    if (g_revealEnd) *g_revealEnd = {g_revealEnd->calls + 1, t.getTransition(), t.getTransitionMode()};
  }

 protected:
  void onCreate() override {
    TransitionScript& t = nail::Singleton<TransitionScript>::Instance(runtime());
    // The service lives on across scene loads, so a fill callback set by an earlier scene would
    // otherwise still be registered.
    t.SetCallback(nullptr);
    t.SetEndCallback(nail::methodCallback(*this, &Revealer::ended));
    // Mode 1 means the screen is covered. Without this check a scene opened directly, with no
    // tiles laid, would start a reveal with nothing to hide.
    if (t.getTransitionMode() == 1) t.startTransition(nail::TransitionKind::Reveal, "");
  }
};

const engine::ComponentRegistry& registry() {
  // Built on first use and shared by the tests; it adds Revealer so that scene files can name that
  // type.
  static auto r =
      service_scene::makeRegistry([](engine::ComponentRegistry& reg) { reg.define<Revealer>("Revealer"); });
  return *r;
}

class TransitionTest : public ::testing::Test {
 protected:
  TransitionTest() {
    content.serviceScene("A", R"({"name": "RoomA"})");
    content.serviceScene("B", R"({"name": "RoomB", "components": [{"type": "Revealer"}]})");
  }
  // The record is a local of the test, so the pointer must not outlast it into the next one.
  ~TransitionTest() override { g_revealEnd = nullptr; }

  // Runs frames until the service's effect has ended; returns the frames run.
  static int untilIdle(ServiceRun& run, TransitionScript& t, int limit = 3000) {
    // The limit turns an effect that never ends into a failed expectation instead of a hanging
    // test.
    int n = 0;
    while (t.getTransition() && n < limit) {
      run.frames(1);
      ++n;
    }
    EXPECT_LT(n, limit) << "the effect did not end";
    return n;
  }
  // Fills and reveals the "Green" scene, checking the drawn frames.
  void coverAndReveal(std::uint64_t seed);
  // Handles of destroyed tiles read as false and are skipped before the object is touched.
  static std::size_t activeTiles(const TransitionScript& t) {
    return static_cast<std::size_t>(std::count_if(t.listImg.begin(), t.listImg.end(),
                                                  [](const auto& h) { return h && h->activeSelf(); }));
  }
  // Covers the current scene without leaving it.
  static void cover(ServiceRun& run, TransitionScript& t) {
    // The empty scene name makes the fill stop at the covered state, without going on to a load.
    t.startTransition(nail::TransitionKind::Fill, "");
    untilIdle(run, t);
    ASSERT_EQ(t.getTransitionMode(), 1);
  }

  Content content;
};

}  // namespace

TEST_F(TransitionTest, GridOfAPortraitOverlayWithHalfTileSpacingAndJitteredPositions) {
  ServiceRun run(content, registry());
  run.load("A");
  TransitionScript& t = run.transition();
  // Seeded right before the call, so that a second generator with the same seed can repeat the
  // draws below.
  run.runtime().random().seed(5);
  t.createPos({1080, 1920}, {200, 200}, {1, 1});
  // C = 11.8 columns, R = 20.2 rows: 238 tiles.
  ASSERT_EQ(t.maxCount, 238);
  ASSERT_EQ(t.ImagePos.size(), 238u);
  std::vector<int> numbers(238);
  std::iota(numbers.begin(), numbers.end(), 0);
  EXPECT_TRUE(
      std::is_permutation(t.listShuffle.begin(), t.listShuffle.end(), numbers.begin(), numbers.end()));
  EXPECT_NE(t.listShuffle, numbers);
  // Four draws per tile (x offset, its sign, y offset, its sign), then two per tile for the shuffle.
  EXPECT_EQ(run.runtime().random().draws(), 238u * 4 + 238u * 2);

  engine::Random replay(5);
  std::vector<engine::Vec2> offsets;
  // Repeats the draws in the order createPos makes them. The sign draws are thrown away but must
  // still be made, or each later offset would come from the wrong draw.
  for (int i = 0; i < 238; ++i) {
    float dx = static_cast<float>(replay.range(5, 30));
    replay.range(0, 2);
    float dy = static_cast<float>(replay.range(5, 30));
    replay.range(0, 2);
    offsets.push_back({dx, dy});
  }
  // Tiles stand 100 units apart, and the fractional column count shifts the rows. With C = 1080 /
  // 100 + 1 = 11.8, tile 12 gets x = (12 - 11.8) * 100 = 20 and y = 12 / 11.8 * 100 = 101.69.
  // Within a row y also creeps down, by 8.47 per tile.
  const struct {
    int tile;
    float x, y;
  } grid[] = {
      {0, 0, 0}, {1, 100, 8.4746f}, {11, 1100, 93.2203f}, {12, 20, 101.6949f}, {237, 100, 2008.4746f}};
  std::set<bool> signs;
  for (const auto& g : grid) {
    const engine::Vec2 p = t.ImagePos[static_cast<std::size_t>(g.tile)];
    const engine::Vec2 d = offsets[static_cast<std::size_t>(g.tile)];
    // Compares the size of the offset only; its direction is collected separately in `signs`.
    EXPECT_NEAR(std::fabs(p.x - g.x), d.x, 0.01f) << "tile " << g.tile;
    EXPECT_NEAR(std::fabs(p.y - g.y), d.y, 0.01f) << "tile " << g.tile;
    signs.insert(p.x > g.x);
  }
  for (int i = 0; i < 238; ++i)
    signs.insert(t.ImagePos[static_cast<std::size_t>(i)].y > 0);
  EXPECT_EQ(signs.size(), 2u);  // offsets go both ways

  // A zero tile width, a size that is not a number, and a grid too large to count: 1e5 / 0.5 + 1 =
  // 200001 tiles per side makes about 4e10, beyond a 32-bit int.
  const struct {
    engine::Vec2 size, tile;
  } bad[] = {{{1080, 1920}, {0, 200}}, {{NAN, 1920}, {200, 200}}, {{1e5f, 1e5f}, {1, 1}}};
  for (const auto& b : bad) {
    EXPECT_THROW(t.createPos(b.size, b.tile, {1, 1}), engine::AccessError);
    // A refused call must also drop the 238 positions of the good call before it, so no stale grid
    // is left to lay.
    EXPECT_EQ(t.maxCount, 0);
    EXPECT_TRUE(t.ImagePos.empty());
  }
}

TEST_F(TransitionTest, FillLaysShuffledTilesInBatchesAndTheRevealHidesThemInReverse) {
  ServiceRun run(content, registry());
  run.load("A");
  run.frames(2);
  TransitionScript& t = run.transition();
  Seen filled;
  t.SetCallback([&] { filled = {filled.calls + 1, t.getTransition(), t.getTransitionMode()}; });
  Seen revealed;
  t.SetEndCallback([&] { revealed = {revealed.calls + 1, t.getTransition(), t.getTransitionMode()}; });

  t.startTransition(nail::TransitionKind::Fill, "");
  // The full-screen overlay: 1920 x 1080 units at scale 1, C = 20.2 and R = 11.8.
  ASSERT_EQ(t.maxCount, 238);
  // Tiles added per frame, leaving out frames that added none. The pace between batches is
  // therefore not checked here.
  std::vector<std::size_t> batches;
  while (t.getTransition()) {
    std::size_t before = t.listImg.size();
    run.frames(1);
    if (t.listImg.size() != before) batches.push_back(t.listImg.size() - before);
    // Batches of at least 4 need no more than 60 to lay 238 tiles, so 100 means the fill has run
    // past its end.
    ASSERT_LT(batches.size(), 100u);
  }
  EXPECT_EQ(filled.calls, 1);
  EXPECT_FALSE(filled.transition);  // already Covered when it runs
  EXPECT_EQ(filled.mode, 1);
  ASSERT_EQ(t.listImg.size(), 238u);
  // The last batch is left out because it may hold just the few tiles that remain. Writing i + 1 <
  // size also keeps an empty list from wrapping below zero.
  for (std::size_t i = 0; i + 1 < batches.size(); ++i) {
    EXPECT_GE(batches[i], 4u);
    EXPECT_LE(batches[i], 7u);
  }
  EXPECT_EQ(std::accumulate(batches.begin(), batches.end(), std::size_t{0}), 238u);

  engine::SceneObject& overlay = t.mCanvas->object();
  std::set<std::string> pictures;
  for (std::size_t k = 0; k < t.listImg.size(); ++k) {
    engine::SceneObject& tile = *t.listImg[k];
    EXPECT_EQ(tile.parent(), &overlay);
    // The k-th tile created takes the k-th shuffled number as its place in the grid, which
    // scatters the tiles over the screen.
    const engine::Vec2 want = t.ImagePos[static_cast<std::size_t>(t.listShuffle[k])];
    EXPECT_NEAR(tile.position().x, want.x, 0.01f);
    EXPECT_NEAR(tile.position().y, want.y, 0.01f);
    const auto& image = tile.requireComponent<engine::UIImage>();
    ASSERT_TRUE(image.sprite);
    pictures.insert(image.sprite->path());
    EXPECT_EQ(tile.requireComponent<engine::UIRect>().size, (engine::Vec2{200, 200}));
  }
  EXPECT_EQ(pictures, (std::set<std::string>{"Transition1", "Transition2"}));

  // The reveal hides from the last tile created down to the first; hidden tiles stay until the end.
  std::vector<engine::ObjectHandle> tiles = t.listImg;
  // `tiles` is a copy because the service empties listImg when the reveal ends, and the handles
  // are still needed after that.
  t.startTransition(nail::TransitionKind::Reveal, "");
  EXPECT_EQ(t.currentIdx, 237);
  std::size_t lastActive = tiles.size();
  while (t.getTransition()) {
    run.frames(1);
    // The step that ends the reveal empties listImg, so the checks below hold only while it is
    // still running.
    if (!t.getTransition()) break;
    const std::size_t active = activeTiles(t);
    ASSERT_LE(active, lastActive);
    ASSERT_LE(lastActive - active, 7u);
    // The tiles still shown must be the first ones in the list: with 230 active, 0 to 229 are on
    // and 230 to 237 off.
    for (std::size_t k = 0; k < tiles.size(); ++k)
      ASSERT_EQ(tiles[k]->activeSelf(), k < active) << k;
    lastActive = active;
  }
  EXPECT_EQ(revealed.calls, 1);
  EXPECT_FALSE(revealed.transition);  // already Idle when it runs
  EXPECT_EQ(revealed.mode, 0);
  EXPECT_TRUE(t.listImg.empty());
  // Destroyed objects go away with the next frame; only then do their handles read as false.
  run.frames(1);
  EXPECT_TRUE(std::none_of(tiles.begin(), tiles.end(), [](const auto& h) { return bool(h); }));
  EXPECT_EQ(filled.calls, 1);  // callbacks stay registered, and fire only for their own completion
}

TEST_F(TransitionTest, ALoadGoesAtOnceWithoutTilesOfItsOwn) {
  ServiceRun run(content, registry());
  run.load("A");
  TransitionScript& t = run.transition();
  cover(run, t);
  const std::size_t tiles = t.listImg.size();

  t.startTransition(nail::TransitionKind::Load, "B");
  EXPECT_EQ(t.sceneName, "B");
  // A load lays and hides nothing, so the service is not transitioning and the screen stays
  // covered from the call on.
  EXPECT_FALSE(t.getTransition());
  EXPECT_EQ(t.getTransitionMode(), 1);
  // Gives the requested load time to happen. Scene B's controller then finds the screen covered
  // and starts its reveal, which only hides tiles at first, so the list keeps its length.
  run.frames(2);
  EXPECT_EQ(run.runtime().sceneName(), "B");
  EXPECT_EQ(t.listImg.size(), tiles);  // no tiles of its own
  EXPECT_EQ(&run.transition(), &t);
}

TEST_F(TransitionTest, AFillTowardsASceneLoadsItBehindTheTilesAndTheNextSceneRevealsIt) {
  ServiceRun run(content, registry());
  run.load("A");
  run.frames(2);
  TransitionScript& t = run.transition();
  Seen ended;
  // Set before the fill, since the controller that reports here is created in the middle of the
  // run, by the load.
  g_revealEnd = &ended;
  t.startTransition(nail::TransitionKind::Fill, "B");
  untilIdle(run, t);
  // Copied now, to follow these same tiles through the load and past the end of the reveal.
  const std::vector<engine::ObjectHandle> tiles = t.listImg;
  ASSERT_EQ(tiles.size(), 238u);

  // Loading: 0.1 s with the screen covered, not transitioning and not yet covered by the service's account.
  int loading = 0;
  // Mode 0 with no transition running would look idle, so the tiles and the scene name are checked
  // on each frame of the wait.
  while (t.getTransitionMode() == 0 && loading < 60) {
    EXPECT_FALSE(t.getTransition());
    EXPECT_EQ(activeTiles(t), 238u);
    EXPECT_EQ(run.runtime().sceneName(), "A");
    run.frames(1);
    ++loading;
  }
  // 0.1 s at 60 frames a second.
  EXPECT_EQ(loading, 6);
  EXPECT_EQ(run.runtime().sceneName(), "A");  // the load was requested in this frame
  run.frames(1);
  ASSERT_EQ(run.runtime().sceneName(), "B");
  // The tiles came through the load, and the new scene's controller started the reveal when it was created.
  EXPECT_TRUE(std::all_of(tiles.begin(), tiles.end(), [](const auto& h) { return bool(h); }));
  EXPECT_TRUE(t.getTransition());
  EXPECT_EQ(t.TransitionDirect, 1);
  untilIdle(run, t);
  EXPECT_EQ(ended.calls, 1);
  EXPECT_FALSE(ended.transition);
  EXPECT_EQ(ended.mode, 0);
  run.frames(1);
  EXPECT_TRUE(std::none_of(tiles.begin(), tiles.end(), [](const auto& h) { return bool(h); }));
}

TEST_F(TransitionTest, ASecondFillAppendsAndTheRevealEndsByDestroyingEveryTile) {
  ServiceRun run(content, registry());
  run.load("A");
  TransitionScript& t = run.transition();
  cover(run, t);
  cover(run, t);
  const std::vector<engine::ObjectHandle> tiles = t.listImg;
  // Two fills of 238 tiles each; the second does not replace the first.
  ASSERT_EQ(tiles.size(), 476u);
  t.startTransition(nail::TransitionKind::Reveal, "");
  while (t.getTransition()) {
    run.frames(1);
    if (!t.getTransition()) break;
    // The reveal counts down from the size of one grid, starting at index 237. The second fill's
    // tiles, from 238 on, are never hidden one by one and disappear only when the reveal ends.
    for (std::size_t k = 238; k < tiles.size(); ++k) {
      ASSERT_TRUE(tiles[k]->activeSelf()) << k;
    }
  }
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
  run.frames(1);
  EXPECT_TRUE(std::none_of(tiles.begin(), tiles.end(), [](const auto& h) { return bool(h); }));
}

TEST_F(TransitionTest, AMissingTileIsLoggedAndTheRevealStillEndsIdle) {
  ServiceRun run(content, registry());
  run.load("A");
  TransitionScript& t = run.transition();
  // Counts both reveals of this test, so it must reach 2 even though each of them meets a missing
  // tile.
  int ends = 0;
  t.SetEndCallback([&] { ++ends; });

  // Nothing laid yet: 60 tiles expected, none there.
  t.startTransition(nail::TransitionKind::Reveal, "");
  untilIdle(run, t);
  EXPECT_EQ(
      engine::Log::instance().count(engine::LogLevel::Error, "TransitionScript",
                                    "no tile at index 59 (listImg holds 0); revealing from the last tile"),
      1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(t.getTransitionMode(), 0);

  // One tile destroyed behind the service's back.
  cover(run, t);
  // Leaves an empty handle in the middle of the list after the next frame. The reveal has to step
  // over it and log it once.
  run.runtime().destroy(*t.listImg[100]);
  run.frames(1);
  t.startTransition(nail::TransitionKind::Reveal, "");
  untilIdle(run, t);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "TransitionScript",
                                          "tile 100 of listImg was destroyed"),
            1);
  // The service's own log lines: no handler failed.
  EXPECT_EQ(testing_support::TraceQuery(run.runtime().trace()).count({{"event", "error"}}), 0);
  EXPECT_EQ(ends, 2);
  EXPECT_FALSE(t.getTransition());
  EXPECT_TRUE(t.listImg.empty());
}

TEST_F(TransitionTest, TheDrawnFrameIsCoveredByTilesOnceTheFillEnds) {
  // A scene that is pure green wherever nothing covers it.
  content.serviceScene("Green", R"({"name": "Camera", "tag": "MainCamera",
      "components": [{"type": "Camera", "backgroundColor": [0, 1, 0, 1]}]})");
  // The tiles' jitter is random: the edges must be covered whatever it draws.
  for (std::uint64_t seed : {1, 2, 3, 4, 5}) {
    // Adds the seed to failure messages, since the checks inside the helper do not know which
    // round they belong to.
    SCOPED_TRACE("seed " + std::to_string(seed));
    coverAndReveal(seed);
  }
}

void TransitionTest::coverAndReveal(std::uint64_t seed) {
  ServiceRun run(content, registry(), "", seed);
  auto device = engine::createHeadlessRenderDevice(1920, 1080);
  engine::Renderer renderer(run.runtime(), *device);
  run.load("Green");
  run.frames(1);
  // Pure green pixels on a grid every 8 pixels (32400 samples).
  auto greenSamples = [&] {
    // Draws the scene as it stands, without advancing it, so sampling does not disturb the
    // effect's timing.
    engine::Image frame = renderer.capture();
    int n = 0;
    for (int y = 0; y < frame.height(); y += 8)
      for (int x = 0; x < frame.width(); x += 8) {
        engine::Rgba8 p = frame.pixel(x, y);
        // Exact match only: a pixel where a tile is blended over the green no longer counts as
        // scene.
        if (p.r == 0 && p.g == 255 && p.b == 0) ++n;
      }
    return n;
  };
  // The bare scene must be green at each sample (1920 / 8 by 1080 / 8), or a count of 0 under the
  // tiles would prove nothing.
  ASSERT_EQ(greenSamples(), 240 * 135);

  TransitionScript& t = run.transition();
  t.startTransition(nail::TransitionKind::Fill, "");
  // Long enough for some tiles to be down and too short for all of them; this shows that the cover
  // builds up gradually.
  run.frames(20);
  const int halfway = greenSamples();
  EXPECT_GT(halfway, 0);
  EXPECT_LT(halfway, 240 * 135);
  untilIdle(run, t);
  EXPECT_EQ(greenSamples(), 0) << "the covered screen shows the scene somewhere";

  t.startTransition(nail::TransitionKind::Reveal, "");
  untilIdle(run, t);
  // The tiles are destroyed at the end of the reveal and need one more frame to be gone from the
  // scene.
  run.frames(1);
  EXPECT_EQ(greenSamples(), 240 * 135);
}

TEST_F(TransitionTest, AServiceWithoutAnOverlayOrAUsableTemplateSaysWhichAndCoversAtOnce) {
  // One service without an overlay, one without a tile template, and one whose template lacks the
  // Image component. Each message must name the part at fault.
  const struct {
    const char* service;
    const char* tile;
    const char* message;
  } cases[] = {
      {R"("tileObject": "Tile")", R"([{"type": "UIRect"}, {"type": "Image"}])", "mCanvas"},
      {R"("mCanvas": "fx")", R"([{"type": "UIRect"}, {"type": "Image"}])", "tileObject"},
      {R"("mCanvas": "fx", "tileObject": "Tile")", R"([{"type": "UIRect"}])", "tile template 'Tile'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    content.scene("Bad", std::string(R"({"objects": [{"name": "Fx", "id": "fx", "components": [
        {"type": "Canvas"}, {"type": "TransitionScript", )") +
                             c.service + R"(}]}], "templates": {"Tile": {"name": "Tile", "components": )" +
                             c.tile + "}}}");
    ServiceRun run(content, registry());
    run.load("Bad");
    TransitionScript& t = run.transition();
    int filled = 0;
    t.SetCallback([&] { ++filled; });
    try {
      // The call throws, yet the fill has already begun, so the frames below still have to bring
      // it to its covered end. Otherwise the game would wait for the transition forever.
      t.startTransition(nail::TransitionKind::Fill, "");
      ADD_FAILURE() << "no error";
    } catch (const engine::AccessError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("TransitionScript"), std::string::npos) << e.what();
    }
    // Counted after the throw, so that only errors logged by the following frames would make a
    // difference.
    const int errors = engine::Log::instance().count(engine::LogLevel::Error);
    run.frames(3);
    // Nothing to lay: the fill ends on its first step instead of failing on every frame.
    EXPECT_FALSE(t.getTransition());
    EXPECT_EQ(t.getTransitionMode(), 1);
    EXPECT_EQ(filled, 1);
    EXPECT_TRUE(t.listImg.empty());
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), errors);
  }
}

TEST_F(TransitionTest, AnUnreadableTilePictureIsReportedOnceAndItsTilesAreStillLaid) {
  namespace fs = std::filesystem;
  const fs::path art = fs::path(content.path()) / "art";
  // Removes the link itself, not what it points to. The files written below then land in this
  // test's own directory and leave the build's pictures untouched.
  fs::remove(art);  // the link to the build's pictures
  fs::create_directory(art);
  const fs::path built = fs::path(testing_support::assetsDir()) / "art";
  fs::copy_file(built / "Transition1.png", art / "Transition1.png");
  content.write("art/Transition2.png", "not a picture");
  // The turn hint's pictures are authored on the services too.
  fs::create_directory(art / "UI");
  for (const char* picture : {"UI/HintPlaque.png", "UI/IconTurnPhone.png"})
    fs::copy_file(built / picture, art / picture);
  content.serviceScene("A2", R"({"name": "RoomA"})");
  ServiceRun run(content, registry());
  run.load("A2");
  TransitionScript& t = run.transition();
  cover(run, t);
  ASSERT_EQ(t.listImg.size(), 238u);
  // Tiles whose picture could not be read exist without a sprite.
  const auto bare = std::count_if(t.listImg.begin(), t.listImg.end(), [](const auto& h) {
    return !h->template requireComponent<engine::UIImage>().sprite;
  });
  // Two pictures shared out at random should leave about 119 of the 238 tiles bare; the bounds
  // allow nearly 60 either way, so the random draw does not decide the result.
  EXPECT_GT(bare, 60);
  EXPECT_LT(bare, 178);
  // Many tiles ask for the broken picture, but the log must hold a single line about it.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "resources",
                                          "picture 'Transition2': " + (art / "Transition2.png").string() +
                                              " is too short to be a PNG file; shown as no picture"),
            1);
}
