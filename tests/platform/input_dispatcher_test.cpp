// The input dispatcher on real scene files with scripted pointers: which listener hears a press in which
// order, what consuming and capturing change, listeners that come and go during a dispatch, and pointers
// other than the first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/backends/finger_slots.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"
#include "support/scene_render.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using testing_support::SceneRender;

namespace {

std::vector<std::string> g_heard;

// Writes what it hears to g_heard ("Name Down 0 on Target"; hovers are left out) and answers with `reply`.
class Ear : public Component, public PointerListener {
 public:
  std::string reach = "canvas";  // "canvas", "world", "screen", or "none" (not listening)
  std::string reply = "pass";    // "pass", "consume", "capture"
  std::function<void(const PointerEvent&)> onHear;

  PointerReply onPointer(const PointerEvent& e) override {
    if (e.kind == PointerEvent::Kind::Hover) return PointerReply::Pass;
    static const char* const kinds[] = {"Hover", "Down", "Held", "Up"};
    std::string line =
        object().name() + " " + kinds[static_cast<int>(e.kind)] + " " + std::to_string(e.pointer);
    if (!e.primary) line += " (not primary)";
    if (e.target) line += " on " + e.target->name();
    g_heard.push_back(line);
    if (onHear) onHear(e);
    if (reply == "consume") return PointerReply::Consume;
    if (reply == "capture") return PointerReply::Capture;
    return PointerReply::Pass;
  }
  void listenNow() {
    if (reach == "canvas") runtime().pointers().listen(*this, PointerReach::Canvas);
    if (reach == "world") runtime().pointers().listen(*this, PointerReach::World);
    if (reach == "screen") runtime().pointers().listen(*this, PointerReach::Screen);
  }

 protected:
  void onCreate() override { listenNow(); }
};

const ComponentRegistry& earRegistry() {
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    registerEngineTypes(r);
    r.define<Ear>("Ear").field("reach", &Ear::reach).field("reply", &Ear::reply);
    return r;
  }();
  return registry;
}

std::string ear(const std::string& reach, const std::string& reply = "pass") {
  return R"({"type":"Ear","reach":")" + reach + R"(","reply":")" + reply + R"("})";
}

// A 200 x 200 square at the screen centre on a canvas: its components, then `children`.
std::string square(const std::string& name, const std::string& components, const std::string& children = "") {
  return R"({"name":")" + name + R"(","components":[{"type":"UIRect","size":[200,200]},{"type":"Image"})" +
         (components.empty() ? "" : "," + components) + R"(],"children":[)" + children + "]}";
}

// A world square of 200 units at the origin (the screen centre) drawn at `order`.
std::string block(const std::string& name, int order, const std::string& components = "") {
  return R"({"name":")" + name + R"(","components":[{"type":"SpriteRenderer","sortingOrder":)" +
         std::to_string(order) + R"(},{"type":"BoxCollider2D","size":[200,200]})" +
         (components.empty() ? "" : "," + components) + "]}";
}

const std::string kCamera =
    R"({"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera"}]})";

using Kind = RawInputEvent::Kind;

struct Dispatch : ::testing::Test {
  SceneRender r;
  void SetUp() override { g_heard.clear(); }
  Runtime& start(const std::string& objects) {
    r.scene("S", R"({"objects":[)" + kCamera + "," + objects + "]}");
    Runtime& rt = r.start("S", earRegistry());
    r.frames(1);  // every listener has started
    g_heard.clear();
    return rt;
  }
  Ear& earOn(const std::string& name) { return r.runtime().find(name)->requireComponent<Ear>(); }
  // A press at the screen centre in the next frame and its release in the one after.
  void tap(int pointer = 0, float x = 960, float y = 540) {
    const std::int64_t next = r.runtime().frame() + 1;
    r.input.at(next, {Kind::PointerDown, x, y, pointer});
    r.input.at(next + 1, {Kind::PointerUp, x, y, pointer});
    r.frames(2);
  }
};

}  // namespace

TEST_F(Dispatch, APressGoesTopmostFirstCanvasesBySortingOrderThenSiblingsThenTheWorld) {
  // The first canvas sorts above the second although it comes first; in the second, the later sibling is on
  // top. The world lies below every canvas, its colliders by their sprites' order.
  start(R"({"name":"High","components":[{"type":"Canvas","sortingOrder":5}],"children":[)" +
        square("OnHigh", ear("canvas")) + R"(]},
        {"name":"Low","components":[{"type":"Canvas"}],"children":[)" +
        square("Below", ear("canvas")) + "," + square("Above", ear("canvas")) + "]}," +
        block("Back", 1, ear("world")) + "," + block("Front", 3, ear("world")) + "," +
        R"({"name":"Anywhere","components":[)" + ear("screen") + "]}");
  tap();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"OnHigh Down 0 on OnHigh", "Front Down 0 on Front",
                                               "Back Down 0 on Back", "Anywhere Down 0", "Anywhere Held 0",
                                               "OnHigh Up 0 on OnHigh", "Front Up 0 on Front",
                                               "Back Up 0 on Back", "Anywhere Up 0"}));

  // Without the high canvas, the later sibling of the low one is the hit.
  r.runtime().find("High")->setActive(false);
  g_heard.clear();
  tap();
  EXPECT_EQ(g_heard[0], "Above Down 0 on Above");
  EXPECT_EQ(r.runtime().pointers().hitTests(), 4u);  // one a press and one a release, however many listen
}

TEST_F(Dispatch, AListenerThatConsumesStopsTheRestOfItsLayerOnly) {
  struct Case {
    const char* what;
    std::string childReply, frontReply;
    std::vector<std::string> heard;
  } cases[] = {
      {"everyone passes",
       "pass",
       "pass",
       {"Label Down 0 on Label", "Panel Down 0 on Label", "Front Down 0 on Front", "Back Down 0 on Back",
        "Anywhere Down 0", "Anywhere Held 0"}},
      {"the label consumes: its panel hears nothing, the world still does",
       "consume",
       "pass",
       {"Label Down 0 on Label", "Front Down 0 on Front", "Back Down 0 on Back", "Anywhere Down 0",
        "Anywhere Held 0"}},
      {"the front block consumes: the one behind hears nothing",
       "pass",
       "consume",
       {"Label Down 0 on Label", "Panel Down 0 on Label", "Front Down 0 on Front", "Anywhere Down 0",
        "Anywhere Held 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_heard.clear();
    SceneRender run;
    run.scene("S", R"({"objects":[)" + kCamera +
                       R"(,{"name":"UI","components":[{"type":"Canvas"}],"children":[)" +
                       square("Panel", ear("canvas"), square("Label", ear("canvas", c.childReply))) + "]}," +
                       block("Back", 1, ear("world")) + "," + block("Front", 3, ear("world", c.frontReply)) +
                       R"(,{"name":"Anywhere","components":[)" + ear("screen") + "]}]}");
    run.start("S", earRegistry());
    run.input.at(2, {Kind::PointerDown, 960, 540});
    run.frames(3);
    EXPECT_EQ(g_heard, c.heard);
  }
}

TEST_F(Dispatch, ACaptureFollowsThePointerOffItsTargetAndHearsTheReleaseOnce) {
  start(R"({"name":"UI","components":[{"type":"Canvas"}],"children":[)" +
        square("Knob", ear("canvas", "capture")) + "]}");
  const std::int64_t next = r.runtime().frame() + 1;
  r.input.at(next, {Kind::PointerDown, 960, 540});
  r.input.at(next + 1, {Kind::PointerMove, 1500, 540});  // off the knob
  r.input.at(next + 2, {Kind::PointerMove, 960, 540});   // back on it
  r.input.at(next + 2, {Kind::PointerUp, 960, 540});
  r.frames(4);
  EXPECT_EQ(g_heard,
            (std::vector<std::string>{"Knob Down 0 on Knob", "Knob Held 0", "Knob Held 0", "Knob Up 0"}));
}

TEST_F(Dispatch, ListenersAddedOrRemovedDuringADispatchTakePartFromTheNext) {
  start(R"({"name":"First","components":[)" + ear("screen") + R"(]},
           {"name":"Late","components":[)" +
        ear("none") + R"(]},
           {"name":"Leaving","components":[)" +
        ear("screen") + "]}");
  Runtime& rt = r.runtime();
  earOn("First").onHear = [&](const PointerEvent& e) {
    if (e.kind != PointerEvent::Kind::Down) return;
    Ear& late = earOn("Late");
    late.reach = "screen";
    late.listenNow();
    rt.pointers().unlisten(earOn("Leaving"));
  };
  tap();
  // Both changes wait for the press's dispatch to end, its Held included.
  EXPECT_EQ(g_heard, (std::vector<std::string>{"First Down 0", "Leaving Down 0", "First Held 0",
                                               "Leaving Held 0", "First Up 0", "Late Up 0"}));
}

TEST_F(Dispatch, ADestroyedListenerReadsAsNoneAndADisabledOneHearsNothing) {
  start(R"({"name":"Gone","components":[)" + ear("screen") + R"(]},
           {"name":"Resting","components":[)" +
        ear("screen") + R"(]},
           {"name":"Staying","components":[)" +
        ear("screen") + "]}");
  Runtime& rt = r.runtime();
  ASSERT_EQ(rt.pointers().listenerCount(), 3u);
  const Handle<Component> gone = rt.pointers().listener(0);
  ASSERT_EQ(gone.get(), &earOn("Gone"));
  rt.destroy(*rt.find("Gone"));
  earOn("Resting").setEnabled(false);
  r.frames(1);  // the destroy is carried out at the end of the frame
  EXPECT_EQ(rt.pointers().listener(0).get(), nullptr);
  tap();
  EXPECT_EQ(g_heard, (std::vector<std::string>{"Staying Down 0", "Staying Held 0", "Staying Up 0"}));
  EXPECT_EQ(rt.pointers().listenerCount(), 2u);  // the destroyed one is dropped
  EXPECT_THROW(rt.pointers().listener(2), AccessError);
}

TEST_F(Dispatch, OtherPointersCarryTheirIdsAndCaptureOnTheirOwn) {
  start(R"({"name":"UI","components":[{"type":"Canvas"}],"children":[)" +
        square("Knob", ear("canvas", "capture")) + R"(]},{"name":"Anywhere","components":[)" + ear("screen") +
        "]}");
  const std::int64_t next = r.runtime().frame() + 1;
  r.input.at(next, {Kind::PointerDown, 100, 100, 0});      // the first finger, off the knob
  r.input.at(next + 1, {Kind::PointerDown, 960, 540, 3});  // a second one on it
  r.input.at(next + 2, {Kind::PointerUp, 960, 540, 3});
  r.input.at(next + 3, {Kind::PointerUp, 100, 100, 0});
  r.frames(4);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"Anywhere Down 0", "Anywhere Held 0",
                                               // the second finger goes down on the knob, which captures it
                                               "Anywhere Held 0", "Knob Down 3 (not primary) on Knob",
                                               "Anywhere Down 3 (not primary)", "Knob Held 3 (not primary)",
                                               "Anywhere Held 3 (not primary)",
                                               // it lifts: the knob hears it once
                                               "Anywhere Held 0", "Knob Up 3 (not primary)",
                                               "Anywhere Up 3 (not primary)", "Anywhere Up 0"}));

  // With multi-touch off, a second finger is not reported at all.
  r.runtime().input().setMultiTouchEnabled(false);
  g_heard.clear();
  const std::int64_t later = r.runtime().frame() + 1;
  r.input.at(later, {Kind::PointerDown, 100, 100, 0});
  r.input.at(later + 1, {Kind::PointerDown, 960, 540, 3});
  r.input.at(later + 2, {Kind::PointerUp, 960, 540, 3});
  r.input.at(later + 2, {Kind::PointerUp, 100, 100, 0});
  r.frames(3);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"Anywhere Down 0", "Anywhere Held 0", "Anywhere Held 0",
                                               "Anywhere Up 0"}));
}

TEST_F(Dispatch, AButtonAnswersOnlyTheFirstFinger) {
  int clicks = 0;
  start(R"({"name":"UI","components":[{"type":"Canvas"}],"children":[)" +
        square("Btn", R"({"type":"Button"})") + "]}");
  r.runtime().find("Btn")->requireComponent<Button>().listeners.push_back([&clicks] { ++clicks; });
  const std::int64_t next = r.runtime().frame() + 1;
  r.input.at(next, {Kind::PointerDown, 100, 100, 0});
  r.input.at(next + 1, {Kind::PointerDown, 960, 540, 1});
  r.input.at(next + 2, {Kind::PointerUp, 960, 540, 1});
  r.input.at(next + 3, {Kind::PointerUp, 100, 100, 0});
  r.frames(4);
  EXPECT_EQ(clicks, 0);
  tap();
  EXPECT_EQ(clicks, 1);
}

TEST(DispatchInTheSalon, OneTapOnTheFoamIsOneHitTestForThePressAndOneForTheRelease) {
  testing_support::Headless run;
  engine::ScriptInput input = engine::ScriptInput::parse("150 tap-object FoamObject\n", "tap");
  run.host->setInputSource(&input);
  run.runtime.loadSceneNow("MainGameScene");
  run.frames(149);
  const std::uint64_t before = run.runtime.pointers().hitTests();
  EXPECT_EQ(before, 0u);
  run.frames(3);
  // Six relays listen to the world and every button to the canvas; the tap is still tested twice.
  EXPECT_EQ(run.runtime.pointers().hitTests(), 2u);
  EXPECT_EQ(
      testing_support::TraceQuery(run.runtime.trace()).count({{"event", "state"}, {"name", "ANIMATIONING"}}),
      1);
}

TEST(FingerSlots, EachFingerKeepsTheLowestIdFreeWhenItWentDown) {
  FingerSlots fingers;
  EXPECT_EQ(fingers.down(900), 0);
  EXPECT_EQ(fingers.down(901), 1);
  EXPECT_EQ(fingers.down(900), 0);  // a repeated down keeps its id
  EXPECT_EQ(fingers.up(900), 0);
  EXPECT_EQ(fingers.find(900), std::nullopt);
  EXPECT_EQ(fingers.find(901), 1);
  EXPECT_EQ(fingers.down(902), 0);  // the first id is free again
  EXPECT_EQ(fingers.down(903), 2);
  EXPECT_EQ(fingers.up(904), std::nullopt);
}
