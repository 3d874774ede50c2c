// The dropdown list on a real scene with scripted pointer input: opening, choosing a row, closing without a
// choice, and the value-changed notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dropdown.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/ui.hpp"
#include "support/scene_render.hpp"

using namespace engine;
using testing_support::SceneRender;
using testing_support::screenPixel;
using Kind = RawInputEvent::Kind;

namespace {

// A 360 x 72 dropdown at the screen centre with three options, the second selected; rows are 72 high, so row
// i is centred at y = 468 - 72 i.
constexpr const char* kScene =
    R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
    {"name": "List", "components": [{"type": "UIRect", "size": [360, 72]}, {"type": "Image", "color": "#202020"},
      {"type": "Dropdown", "options": ["Korean", "English", "Thai"], "value": 1,
       "itemColor": "#ffffff", "selectedColor": "#ff0000"}]}]}]})";

struct DropdownTest : ::testing::Test {
  SceneRender r;
  std::vector<int> heard;
  Dropdown* list = nullptr;
  void SetUp() override {
    Log::instance().setQuiet(true);
    Log::instance().clear();
    r.scene("S", kScene);
    r.start("S");
    list = r.runtime().find("List")->getComponent<Dropdown>();
    list->listeners.push_back([this](int index) { heard.push_back(index); });
    r.frames(1);
  }
  // A click at `at`: down in the next frame, up in the one after, then one frame more.
  void click(Vec2 at) {
    const std::int64_t next = r.runtime().frame() + 1;
    r.input.at(next, {Kind::PointerDown, at.x, at.y});
    r.input.at(next + 1, {Kind::PointerUp, at.x, at.y});
    r.frames(3);
  }
};

}  // namespace

TEST_F(DropdownTest, AClickOpensTheRowsWithTheSelectedOneHighlighted) {
  EXPECT_FALSE(list->isOpen());
  click({960, 540});
  ASSERT_TRUE(list->isOpen());
  const Image frame = r.frame();
  const Rgba8 white{255, 255, 255, 255}, red{255, 0, 0, 255};
  EXPECT_EQ(screenPixel(frame, 960, 468), white);
  EXPECT_EQ(screenPixel(frame, 960, 396), red);
  EXPECT_EQ(screenPixel(frame, 960, 324), white);
  EXPECT_EQ(r.runtime().find("Item 2")->parent(), r.runtime().find("List"));
  EXPECT_EQ(list->rowAt({960, 324}), 2);
  EXPECT_EQ(list->rowAt({960, 540}), -1);
  EXPECT_TRUE(heard.empty());
}

TEST_F(DropdownTest, AClickOnARowChoosesItAndCloses) {
  click({960, 540});
  click({1000, 324});
  EXPECT_EQ(list->value, 2);
  EXPECT_EQ(heard, (std::vector<int>{2}));
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(r.runtime().find("Item 0"), nullptr);
  // Choosing the selected option again changes nothing and calls nobody.
  click({960, 540});
  click({960, 324});
  EXPECT_EQ(heard, (std::vector<int>{2}));
}

TEST_F(DropdownTest, AReleaseElsewhereClosesWithoutAChoice) {
  click({960, 540});
  click({200, 200});
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(list->value, 1);
  EXPECT_TRUE(heard.empty());
  // A press that starts outside the box and ends on it does not open it.
  const std::int64_t next = r.runtime().frame() + 1;
  r.input.at(next, {Kind::PointerDown, 200, 200});
  r.input.at(next + 1, {Kind::PointerUp, 960, 540});
  r.frames(3);
  EXPECT_FALSE(list->isOpen());
}

TEST_F(DropdownTest, ValuesOutsideTheOptionsAreRefusedAndNewOptionsKeepAValidValue) {
  try {
    list->setValue(3);
    ADD_FAILURE() << "accepted";
  } catch (const AccessError& e) {
    EXPECT_EQ(std::string(e.what()), "dropdown 'List' has no option 3 (it has 3)");
  }
  EXPECT_THROW(list->setValueWithoutNotify(-1), AccessError);
  list->setValueWithoutNotify(2);
  EXPECT_TRUE(heard.empty());
  list->setOptions({"A", "B"});
  EXPECT_EQ(list->value, 0);
  list->setValue(1);
  EXPECT_EQ(heard, (std::vector<int>{1}));
  // A listener that fails is logged; the others still hear the change.
  list->listeners.insert(list->listeners.begin(), [](int) { throw AccessError("listener broke"); });
  list->setValue(0);
  EXPECT_EQ(heard, (std::vector<int>{1, 0}));
  EXPECT_EQ(Log::instance().count(LogLevel::Error, "Dropdown.onValueChanged on 'List'", "listener broke"), 1);
}
