// Sliders on real scene files with scripted pointer input: the range clamps every value, listeners and
// bindings hear changes, the handle follows the value and can be dragged, and a SliderClicker hands its
// presses to its slider.
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine_types.hpp"
#include "platform/slider.hpp"
#include "support/scene_render.hpp"

using namespace engine;
using testing_support::SceneRender;
using Kind = RawInputEvent::Kind;

namespace {

std::vector<float> g_heard;

class Listener : public Component {
 public:
  void OnValue(float v) { g_heard.push_back(v); }
  void OnStep(int step) { g_heard.push_back(static_cast<float>(step) * 100); }
};

const ComponentRegistry& sliderRegistry() {
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    registerEngineTypes(r);
    r.define<Listener>("Listener").op("OnValue", &Listener::OnValue).op("OnStep", &Listener::OnStep);
    return r;
  }();
  return registry;
}

// A 400-pixel track from screen x 760 to 1160 at y 540 (range 0.2 .. 1.2), its handle, and a clicker area
// below it at y 300.
struct SliderTest : ::testing::Test {
  SceneRender r;
  Slider* slider = nullptr;
  void SetUp() override { g_heard.clear(); }
  void start(const std::string& sliderFields = R"("value":0.7,"minValue":0.2,"maxValue":1.2)",
             const std::string& bindings = R"([{"target":"receiver","op":"OnValue"}])") {
    r.scene("S", R"({"objects":[
      {"name":"Receiver","id":"receiver","components":[{"type":"Listener"}]},
      {"name":"UI","components":[{"type":"Canvas"}],"children":[
        {"name":"Track","components":[{"type":"UIRect","size":[400,20]},{"type":"Image"},
          {"type":"Slider",)" +
                     sliderFields + R"(,"handleRect":"Handle",
           "onValueChanged":)" +
                     bindings + R"(}],
         "children":[{"name":"Handle","id":"Handle","components":[{"type":"UIRect","size":[30,30]},{"type":"Image"}]}]},
        {"name":"Area","position":[0,-240],"components":[{"type":"UIRect","size":[400,60]},{"type":"Image"},
          {"type":"SliderClicker","Slider":"UI/Track"}]}]}]})");
    r.start("S", sliderRegistry());
    slider = &r.runtime().find("Track")->requireComponent<Slider>();
  }
  float handleX() { return r.runtime().find("Handle")->position().x; }
};

}  // namespace

TEST_F(SliderTest, EveryValueIsClampedToTheRange) {
  start();
  struct Case {
    float set, want;
  } cases[] = {
      {0.5f, 0.5f}, {5, 1.2f}, {-1, 0.2f}, {1.2f, 1.2f}, {std::numeric_limits<float>::infinity(), 1.2f}};
  for (const Case& c : cases) {
    slider->setValue(c.set);
    EXPECT_EQ(slider->value(), c.want) << c.set;
  }
  EXPECT_THROW(slider->setValue(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
  EXPECT_THROW(slider->setMinValue(std::numeric_limits<float>::quiet_NaN()), std::invalid_argument);
  EXPECT_EQ(slider->value(), 1.2f);
  // A minimum above the maximum: the range is between the two, whichever is which.
  slider->setMinValue(2);
  EXPECT_EQ(slider->value(), 1.2f);
  slider->setValue(3);
  EXPECT_EQ(slider->value(), 2.0f);
  slider->setValue(0);
  EXPECT_EQ(slider->value(), 1.2f);
}

TEST_F(SliderTest, AnAuthoredValueOutsideTheRangeIsClampedAtCreation) {
  start(R"("value":9,"minValue":0,"maxValue":1)");
  EXPECT_EQ(slider->value(), 1.0f);
  EXPECT_TRUE(g_heard.empty());
}

TEST_F(SliderTest, ListenersHearEachChangeAfterTheBindings) {
  start();
  std::vector<std::string> order;
  slider->addListener([&](float v) { order.push_back("code " + std::to_string(v)); });
  slider->setValue(0.9f);
  slider->setValue(0.9f);  // unchanged: nobody hears it
  slider->setValue(7);     // clamped to 1.2
  slider->setValueWithoutNotify(0.4f);
  slider->setMaxValue(0.3f);  // the value is clamped again, and that is a change
  EXPECT_EQ(g_heard, (std::vector<float>{0.9f, 1.2f, 0.3f}));
  EXPECT_EQ(order, (std::vector<std::string>{"code 0.900000", "code 1.200000", "code 0.300000"}));
}

TEST_F(SliderTest, TheHandleFollowsTheValueAndCanBeDragged) {
  start();
  r.frames(1);
  EXPECT_FLOAT_EQ(handleX(), 760 + 0.5f * 400);
  slider->setValue(1.2f);
  EXPECT_FLOAT_EQ(handleX(), 1160);
  g_heard.clear();
  // Press on the handle at the track's right end, drag to a quarter, let go, move on.
  const std::int64_t f = r.runtime().frame() + 1;
  r.input.at(f, {Kind::PointerDown, 1160, 540});
  r.input.at(f + 1, {Kind::PointerMove, 860, 545});
  r.input.at(f + 2, {Kind::PointerUp, 860, 545});
  r.input.at(f + 3, {Kind::PointerMove, 1000, 540});
  r.frames(5);
  EXPECT_FLOAT_EQ(slider->value(), 0.45f);
  EXPECT_FLOAT_EQ(handleX(), 860);
  EXPECT_FALSE(slider->dragging());
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_FLOAT_EQ(g_heard[0], 0.45f);
}

TEST_F(SliderTest, APressOnTheTrackJumpsThere) {
  start();
  r.frames(1);
  r.input.at(r.runtime().frame() + 1, {Kind::PointerDown, 760, 540});
  r.frames(1);
  EXPECT_EQ(slider->value(), 0.2f);
  EXPECT_TRUE(slider->dragging());
}

TEST_F(SliderTest, ASliderClickerHandsItsPressToTheSlider) {
  start();
  r.frames(1);
  const std::int64_t f = r.runtime().frame() + 1;
  r.input.at(f, {Kind::PointerDown, 1060, 300});  // three quarters along, on the clicker area
  r.input.at(f + 1, {Kind::PointerMove, 760, 310});
  r.frames(1);
  EXPECT_FLOAT_EQ(slider->value(), 0.95f);
  ASSERT_EQ(g_heard.size(), 1u);
  EXPECT_FLOAT_EQ(g_heard[0], 0.95f);
  r.frames(1);  // still held: the drag goes on
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);
  // A press elsewhere changes nothing.
  r.input.at(r.runtime().frame() + 1, {Kind::PointerUp, 760, 310});
  r.input.at(r.runtime().frame() + 2, {Kind::PointerDown, 300, 900});
  r.frames(3);
  EXPECT_FLOAT_EQ(slider->value(), 0.2f);
}

TEST_F(SliderTest, IntOperationsGetTheirOwnArgumentAndNeedOne) {
  start(
      R"("value":0.7,"minValue":0.2,"maxValue":1.2)",
      R"([{"target":"receiver","op":"OnStep","arg":3},{"target":"receiver","component":"Listener","op":"OnValue"}])");
  slider->setValue(1);
  EXPECT_EQ(g_heard, (std::vector<float>{300, 1}));
}

TEST_F(SliderTest, AnIntOperationWithoutItsArgumentIsAContentError) {
  try {
    start(R"("value":0.7)", R"([{"target":"receiver","op":"OnStep"}])");
    FAIL() << "loaded";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find(
                  R"(onValueChanged[0].target: Listener.OnStep takes an int: give the binding an "arg")"),
              std::string::npos)
        << e.what();
  }
}
