// Buttons on real scene files with scripted pointer input: what counts as a click, which button a press
// reaches, how bindings call operations, and how bad bindings are reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/scene_file.hpp"
#include "platform/ui.hpp"
#include "support/scene_render.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using testing_support::SceneRender;

namespace {

// Global because the scene loader creates the components that write here, so a test has no
// instance to hand a list to. It must be cleared before each scenario.
std::vector<std::string> g_calls;

// The receiving end of the bindings.
class Counter : public Component {
 public:
  // The three operations differ in what they take (a number, nothing, text), so bindings can be
  // tried with each kind of argument and with none.
  void hit(int value) { g_calls.push_back("hit " + std::to_string(value)); }
  void ping() { g_calls.push_back("ping"); }
  void say(const std::string& text) { g_calls.push_back("say " + text); }
};

// Built on first use and shared by the tests. The inner static keeps the registry alive after the
// lambda returns a reference to it.
const ComponentRegistry& uiRegistry() {
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    registerEngineTypes(r);
    // These strings are the names that "op" in a binding refers to; renaming one breaks the scene
    // texts below.
    r.define<Counter>("Counter").op("hit", &Counter::hit).op("ping", &Counter::ping).op("say", &Counter::say);
    return r;
  }();
  return registry;
}

// A 200 x 100 button at the screen centre calling Receiver's Counter; `extra` adds objects to the canvas
// after it.
std::string buttonScene(const std::string& buttonFields = "", const std::string& bindings = "",
                        const std::string& extra = "") {
  // The default has one binding that names its component and one that leaves it out, so both ways
  // of finding an operation are used on each click. kClicked lists the calls they make.
  const std::string onClick = bindings.empty()
                                  ? R"([{"target":"receiver","component":"Counter","op":"hit","arg":7},
                                                    {"target":"receiver","op":"ping"}])"
                                  : bindings;
  // The pieces are joined as plain text: buttonFields lands right behind the onClick list and
  // extra right behind the Btn object. Each must therefore begin with its own comma, or the JSON
  // is broken.
  return R"({"objects":[
    {"name":"Receiver","id":"receiver","components":[{"type":"Counter"}]},
    {"name":"UI","components":[{"type":"Canvas"}],"children":[
      {"name":"Btn","components":[{"type":"UIRect","size":[200,100]},{"type":"Image","color":[1,1,1,1]},
                                  {"type":"Button","onClick":)" +
         onClick + buttonFields + R"(}],
       "children":[{"name":"Label","components":[{"type":"UIRect","size":[40,20]},{"type":"Image"}]}]})" +
         extra + "]}]}";
}

using Kind = RawInputEvent::Kind;

struct ButtonTest : ::testing::Test {
  SceneRender r;
  void SetUp() override { g_calls.clear(); }
  // Writes the scene and starts it with the registry that knows Counter; the returned runtime
  // belongs to the fixture's SceneRender.
  Runtime& start(const std::string& json) {
    r.scene("S", json);
    return r.start("S", uiRegistry());
  }
  // Presses at `down` in frame 2 and releases at `up` in frame 2 + `later`, then runs a few frames more.
  void press(Vec2 down, Vec2 up, int later = 2) {
    // Counted from the current frame, so a test can press more than once in the same scene.
    const std::int64_t first = r.runtime().frame() + 2;
    r.input.at(first, {Kind::PointerDown, down.x, down.y});
    // The pointer passes the midpoint one frame before the release. With later = 1 that is the
    // frame of the press itself; with 0 it would come before the press, so the move is left out.
    if (later > 0)
      r.input.at(first + later - 1, {Kind::PointerMove, (down.x + up.x) / 2, (down.y + up.y) / 2});
    r.input.at(first + later, {Kind::PointerUp, up.x, up.y});
    // The release is at current + 2 + later, so running later + 4 frames leaves two more for its
    // effects to show.
    r.frames(static_cast<int>(later) + 4);
  }
};

// The order matters: bindings run in the order they are listed, and the lists are compared whole,
// so a second click or a swapped call fails the test.
const std::vector<std::string> kClicked{"hit 7", "ping"};

}  // namespace

TEST_F(ButtonTest, PressAndReleaseOnTheButtonClicks) {
  // The button is 200 x 100 around (960, 540), so it covers x 860 to 1060 and y 490 to 590. (870,
  // 500) is near a corner but inside; x 1061 is one pixel too far. The case with later = 0 puts
  // press and release in one frame, so the events must be handled one by one: the pointer's state
  // at the end of the frame would show no press.
  struct Case {
    const char* what;
    Vec2 down, up;
    int later;
    bool clicks;
  } cases[] = {
      {"down and up inside", {960, 540}, {1000, 560}, 3, true},
      {"down and up in the same frame", {870, 500}, {870, 500}, 0, true},
      {"down inside, up outside", {960, 540}, {1300, 540}, 2, false},
      {"down outside, up inside", {1300, 540}, {960, 540}, 2, false},
      {"on the label, a child of the button", {960, 540}, {965, 545}, 1, true},
      {"just outside the rectangle", {1061, 540}, {1061, 540}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    // A new scene for each case, so a press left open by one, such as the release outside, cannot
    // affect the next.
    SceneRender run;
    run.scene("S", buttonScene());
    run.start("S", uiRegistry());
    const std::int64_t first = run.runtime().frame() + 2;
    run.input.at(first, {Kind::PointerDown, c.down.x, c.down.y});
    run.input.at(first + c.later, {Kind::PointerUp, c.up.x, c.up.y});
    run.frames(c.later + 4);
    EXPECT_EQ(g_calls, c.clicks ? kClicked : std::vector<std::string>{});
  }
}

TEST_F(ButtonTest, ButtonsThatCannotBePressedIgnoreThePointer) {
  // Each case alters the plain scene either in its text or through change, which runs after the
  // scene has started and before the press. The plain case proves that this press does click when
  // nothing is in the way.
  struct Case {
    const char* what;
    std::string scene;
    std::function<void(Runtime&)> change;
    bool clicks;
  } cases[] = {
      {"plain", buttonScene(), [](Runtime&) {}, true},
      {"not interactable", buttonScene(R"(,"interactable":false)"), [](Runtime&) {}, false},
      {"inactive object", buttonScene(), [](Runtime& rt) { rt.find("Btn")->setActive(false); }, false},
      {"disabled button", buttonScene(),
       [](Runtime& rt) { rt.find("Btn")->getComponent<Button>()->setEnabled(false); }, false},
      {"covered by a later panel",
       buttonScene(
           "", "",
           R"(,{"name":"Panel","components":[{"type":"UIRect","size":[1920,1080]},{"type":"Image","color":[0,0,0,0.5]}]})"),
       [](Runtime&) {}, false},
      {"under a panel that lets the pointer through",
       buttonScene(
           "", "",
           R"(,{"name":"Panel","components":[{"type":"UIRect","size":[1920,1080]},{"type":"Image","raycastTarget":false}]})"),
       [](Runtime&) {}, true},
      {"covered by a canvas that sorts higher, earlier in the scene", buttonScene(),
       [](Runtime& rt) {
         SceneObject& top = rt.createObject("Top");
         // The button's canvas leaves its order unset, and this one is put above it.
         top.addComponent<Canvas>().sortingOrder = 1;
         SceneObject& shield = rt.createObject("Shield", &top);
         // The shield is 400 x 400 with no position given, so it covers the button at the centre.
         // The image is what catches the pointer: a UIRect alone is no pointer target.
         shield.addComponent<UIRect>().size = {400, 400};
         shield.addComponent<UIImage>();
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    g_calls.clear();
    SceneRender run;
    run.scene("S", c.scene);
    Runtime& rt = run.start("S", uiRegistry());
    c.change(rt);
    const std::int64_t first = rt.frame() + 2;
    // The same press at the button's centre for each case, released one frame later.
    run.input.at(first, {Kind::PointerDown, 960, 540});
    run.input.at(first + 1, {Kind::PointerUp, 960, 540});
    run.frames(5);
    EXPECT_EQ(g_calls, c.clicks ? kClicked : std::vector<std::string>{});
  }
}

TEST_F(ButtonTest, BindingsPassTheirArgumentsAndCodeListenersRunAfter) {
  // One target is given by id and the other by object name; both reach the same object. The first
  // binding leaves out the component, so the operation is looked for on the target's components.
  Runtime& rt = start(buttonScene("", R"([{"target":"receiver","op":"say","arg":"hello"},
                                          {"target":"Receiver","component":"Counter","op":"hit","arg":-3}])"));
  Button& button = *rt.find("Btn")->getComponent<Button>();
  // Added after the scene has loaded, yet it is heard last: listeners come after the bindings
  // however many there are.
  button.listeners.push_back([] { g_calls.push_back("listener"); });
  press({960, 540}, {960, 540});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"say hello", "hit -3", "listener"}));
  g_calls.clear();
  button.click();  // code may click too
  // No frame is run in between, so click() makes its calls before it returns.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"say hello", "hit -3", "listener"}));
}

TEST_F(ButtonTest, AFailingBindingIsLoggedAndTheRestStillRun) {
  Runtime& rt = start(buttonScene("", R"([{"target":"receiver","op":"ping"}])"));
  // Bindings made in code are not checked at load: each failing one is logged and the others still run.
  auto& button = rt.find("UI")->findInSubtree("Btn")->requireComponent<Button>();
  const ObjectHandle receiver = rt.find("Receiver")->handle();
  // Four bindings that each fail in another way go in front of the authored ping, so that ping is
  // reached only if no failure ends the click. In order: no argument for an int, an unknown
  // operation with no component named, an unknown component, and a target whose components lack
  // the operation.
  button.onClick.insert(button.onClick.begin(), {{receiver, "Counter", "hit", {}},
                                                 {receiver, "", "nothere", {}},
                                                 {receiver, "Ghost", "ping", {}},
                                                 {rt.find("UI")->handle(), "", "ping", {}}});
  press({960, 540}, {960, 540});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"ping"}));
  // Counts over the whole trace since the start, not just the latest press.
  auto errors = [&rt](const std::string& message) {
    return testing_support::TraceQuery(rt.trace())
        .count({{"event", "error"}, {"handler", "Button.onClick on 'Btn'"}, {"message", message}});
  };
  EXPECT_EQ(errors("Counter.hit takes an int"), 1);
  EXPECT_EQ(errors("no component of 'Receiver' has an operation 'nothere'"), 1);
  EXPECT_EQ(errors("'Receiver' has no Ghost"), 1);
  EXPECT_EQ(errors("no component of 'UI' has an operation 'ping'"), 1);
  // A destroyed target reads as none.
  g_calls.clear();
  // One frame is run after the destruction, before the next press, so the click meets a target
  // that is already gone.
  rt.destroy(*rt.find("Receiver"));
  r.frames(1);
  press({960, 540}, {960, 540});
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(errors("the target of 'hit' is missing or destroyed"), 1);
  EXPECT_EQ(errors("the target of 'nothere' is missing or destroyed"), 1);
  // Two bindings ask Receiver for ping: the one naming Ghost and the authored one. The target is
  // checked before the component, so both now give this message. The binding to UI does not count
  // here, as UI still exists.
  EXPECT_EQ(errors("the target of 'ping' is missing or destroyed"), 2);
}

TEST_F(ButtonTest, BadBindingsNameTheirPlace) {
  // The expected text is a fragment of the message. Where it has an index it counts from 0, so a
  // mistake in the second binding reads onClick[1]. A misspelt field such as args is an error of
  // its own, not something skipped.
  struct Case {
    const char* bindings;
    const char* expected;
  } cases[] = {
      {R"([{"target":"receiver"}])", "(Button).onClick[0]: 'op' is missing"},
      {R"([{"op":"ping"}])", "(Button).onClick[0]: 'target' is missing"},
      {R"([{"target":"receiver","op":"ping"},{"target":"receiver","op":"ping","args":1}])",
       "(Button).onClick[1]: unknown field 'args' (expected: target, component, op, arg)"},
      {R"([{"target":"nobody","op":"ping"}])", "dangling reference 'nobody'"},
      {R"([{"target":"receiver","op":"hit","arg":[1]}])",
       "(Button).onClick[0].arg: expected an int, a number"},
      {R"([{"target":"receiver","op":""}])", "(Button).onClick[0].op: empty operation name"},
      // Bindings nothing can answer are found at load.
      {R"([{"target":"receiver","component":"Counter","op":"hit"}])",
       "(Button).onClick[0].target: Counter.hit takes a number"},
      {R"([{"target":"receiver","op":"nothere"}])",
       "onClick[0].target: object 'receiver' has no component with an operation 'nothere'"},
      {R"([{"target":"receiver","component":"Ghost","op":"ping"}])", "has no Ghost with an operation 'ping'"},
      {R"([{"target":"UI","op":"ping"}])", "object 'UI' has no component with an operation 'ping'"},
      {R"({"target":"receiver","op":"ping"})", "(Button).onClick: expected a list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bindings);
    SceneRender run;
    run.scene("S", buttonScene("", c.bindings));
    try {
      // Loading has to throw by itself: no pointer input is given, so these mistakes are found
      // before anyone clicks.
      run.start("S", uiRegistry());
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
      // The message must also name the scene file, since the place inside it alone would not tell
      // an author which file to open.
      EXPECT_NE(std::string(e.what()).find("scenes/S.json"), std::string::npos) << e.what();
    }
  }
}

TEST_F(ButtonTest, ClonedButtonsCallIntoTheirOwnCopy) {
  // The button's target is the root of its own template, so the reference has to be redirected for
  // each copy.
  Runtime& rt = start(R"({"objects":[{"name":"UI","components":[{"type":"Canvas"}]}],
    "templates":{"Row":{"name":"Row","components":[{"type":"Counter"}],"children":[
      {"name":"Btn","components":[{"type":"UIRect","size":[100,100]},
                                  {"type":"Button","onClick":[{"target":"Row","op":"hit","arg":1}]}]}]}}})");
  SceneBuilder builder(uiRegistry(), r.dir.path().string());
  // The build result is a temporary that ends with this statement, so the template reference is
  // copied out of it.
  TemplateRef row = builder.build("S").templates.at("Row");
  // Placed under UI so that it has a canvas above it and can be pressed. Its button is 100 x 100
  // around (300, 300), where the press lands.
  SceneObject& copy = rt.instantiate(*row, {300, 300, 0}, rt.find("UI"));
  // The target is the new object itself; a reference left on the template would have a different
  // address.
  EXPECT_EQ(copy.findPath("Btn")->getComponent<Button>()->onClick[0].target.get(), &copy);
  press({300, 300}, {300, 300});
  EXPECT_EQ(g_calls, (std::vector<std::string>{"hit 1"}));
}

TEST(UIGeometry, RectanglesFollowPivotScaleAndRotation) {
  SceneRender r;
  // The picture's 200 x 100 pixels are the size expected for C, which has no UIRect of its own.
  r.picture("Tile", 200, 100, {255, 255, 255, 255});
  r.scene("S", R"({"objects":[{"name":"UI","components":[{"type":"Canvas"}],"children":[
    {"name":"A","position":[-460,-240],"scale":[2,0.5],"components":[{"type":"UIRect","size":[100,100],"pivot":[0,1]}]},
    {"name":"B","rotation":90,"components":[{"type":"UIRect","size":[200,20]}]},
    {"name":"C","position":[100,0],"components":[{"type":"Image","sprite":"Tile"}]}]}]})");
  Runtime& rt = r.start("S");
  // Positions count from the screen centre (960, 540), so A's pivot is at (500, 300). Scaling
  // makes 100 x 100 into 200 x 50. Pivot (0, 1) is the top left corner and y grows upwards, so the
  // rectangle reaches right to 700 and down to 250.
  EXPECT_EQ(rt.find("A")->getComponent<UIRect>()->screenRect(), (Rect{500, 250, 200, 50}));
  const UIRect& b = *rt.find("B")->getComponent<UIRect>();
  EXPECT_TRUE(b.containsScreenPoint({960, 620}));  // turned upright: 20 wide, 200 tall
  // This point lies inside the rectangle as it was before turning, x 860 to 1060, but outside the
  // 20 pixels it is wide now.
  EXPECT_FALSE(b.containsScreenPoint({1020, 540}));
  UIImage& c = *rt.find("C")->getComponent<UIImage>();
  // C's centre is at (1060, 540), and half of 200 x 100 back from there gives (960, 490).
  EXPECT_EQ(c.screenRect(), (Rect{960, 490, 200, 100}));  // no UIRect: the picture's own size
  // There is no UIRect to resize, so the call has to add one.
  c.setNativeSize();
  ASSERT_NE(rt.find("C")->getComponent<UIRect>(), nullptr);
  EXPECT_EQ(rt.find("C")->getComponent<UIRect>()->size, (Vec2{200, 100}));
  // Only images and buttons are pointer targets; A and B have neither.
  EXPECT_EQ(uiObjectAt(rt, {1000, 500}), rt.find("C"));
  // The point is inside A's rectangle, yet nothing is found, because A has only a UIRect.
  EXPECT_EQ(uiObjectAt(rt, {550, 260}), nullptr);
}
