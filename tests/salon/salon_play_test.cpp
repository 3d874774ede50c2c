// The shipped salon as a player meets it: pointing fingers only where a touch is awaited and only on fingers
// that can be chosen, and paint only on the open finger's nail.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/runtime.hpp"
#include "platform/slider.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "salon/touch_effect.hpp"
#include "support/shipped_salon.hpp"

namespace {

std::string demoInput(const std::string& name) {
  std::ifstream in(testing_support::assetsDir() + "/demo/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pointing fingers showing now.
int fingersShowing(engine::Runtime& rt) {
  int n = 0;
  rt.forEachActiveObject([&n](engine::SceneObject& o) {
    if (o.getComponent<nail::TouchEffect>()) ++n;
    return true;
  });
  return n;
}

TEST(SalonPlay, NoPointingFingerAfterNextNorOnAnOpenFinger) {
  // The demo stage: fingers 3 and 2 done, Next at 3590, then the dryer and the result.
  testing_support::ShippedSalon salon(demoInput("salon_stage.input"));
  int beforeNext = 0;
  while (salon.runtime().frame() < 3590) {
    salon.frames(1);
    const int showing = fingersShowing(salon.runtime());
    // Fingers show only while a guide waits for its touch (opening a finger takes them away).
    if (showing > 0) {
      EXPECT_EQ(salon.mg().gameState(), nail::GAME_STATE::STAY) << "frame " << salon.runtime().frame();
      EXPECT_NE(salon.mg().guide().guideKind(), nail::kGuideNone) << "frame " << salon.runtime().frame();
    }
    // After finger 2 closes (its bead tray's finish at 3450).
    if (salon.runtime().frame() > 3450) beforeNext = std::max(beforeNext, showing);
  }
  // The choice points at the three fingers not begun.
  EXPECT_EQ(beforeNext, 3);
  int afterNext = 0;
  while (salon.runtime().frame() < 4150) {
    salon.frames(1);
    afterNext = std::max(afterNext, fingersShowing(salon.runtime()));
  }
  EXPECT_EQ(afterNext, 0);
  EXPECT_EQ(salon.errors(), 0);
}

TEST(SalonPlay, AStrokeAcrossTheHandPaintsOnlyTheOpenNail) {
  // Finger 3 open, the first polish chosen, then one stroke from one side of the screen to the other.
  testing_support::ShippedSalon salon(
      "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n"
      "450 tap-object MPos_3\n560 tap-object MObject_1\n"
      "600 down 200 525\n604 move 600 525\n608 move 1000 525\n612 move 1400 525\n616 move 1800 525\n"
      "620 up 1800 525\n");
  salon.runTo(640);
  const testing_support::TraceQuery trace = salon.trace();
  EXPECT_EQ(trace.count({{"event", "paint"}}), 1);
  EXPECT_EQ(trace.count({{"event", "paint"}, {"object", "Nail3"}}), 1);
  EXPECT_EQ(salon.errors(), 0);
}

}  // namespace

namespace {

engine::SceneObject& canvasNode(testing_support::ShippedSalon& salon, const std::string& name) {
  engine::SceneObject* o = salon.runtime().find("MainCanvas")->findInSubtree(name);
  if (!o) throw std::runtime_error("no " + name + " under MainCanvas");
  return *o;
}

bool inside(const engine::Rect& inner, const engine::Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

TEST(SalonPlay, LabelsShowWithTheirControlsAndTheEraserStaysInItsSlot) {
  // Finger 3 open: its polish tray, a polish, the brush through its sizes, then the bead tray and a bead.
  testing_support::ShippedSalon salon(
      "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n"
      "450 tap-object MPos_3\n560 tap-object MObject_1\n820 tap-object BtnBeads\n880 tap-object BeadShape1\n",
      {.host = {.draw = true}});

  auto shown = [&salon](const char* name) { return canvasNode(salon, name).activeInHierarchy(); };
  salon.runTo(550);
  EXPECT_FALSE(shown("BrushSizeLabel"));  // no polish chosen yet
  EXPECT_TRUE(shown("EraserLabel"));
  salon.runTo(600);
  EXPECT_TRUE(shown("BrushSizeObject"));
  EXPECT_TRUE(shown("BrushSizeLabel"));
  engine::Slider& size = *salon.mg().BrushSizeSlider.get();
  // The slider's ends and the buttons' (0.2 to 1.2).
  for (float v : {size.minValue(), 0.2f, 0.7f, 1.2f, size.maxValue()}) {
    size.setValue(v);
    salon.frames(1);
    engine::SceneObject& eraser = canvasNode(salon, "ImgEraser");
    EXPECT_FLOAT_EQ(eraser.localScale().x, v * 1.5f);
    const engine::Rect icon = eraser.requireComponent<engine::UIRect>().screenRect();
    const engine::Rect slot = canvasNode(salon, "EraserSlot").requireComponent<engine::UIRect>().screenRect();
    EXPECT_TRUE(inside(icon, slot)) << "brush size " << v << ": icon " << icon.w << " px in a slot of "
                                    << slot.w;
  }

  salon.runTo(870);
  EXPECT_FALSE(shown("DeleteLabel"));  // no bead selected: no bin, no label
  salon.runTo(910);
  EXPECT_TRUE(shown("Garbage"));
  EXPECT_TRUE(shown("DeleteLabel"));
  EXPECT_EQ(salon.errors(), 0);
}

}  // namespace

namespace {

// Finger 3 open, its bead tray, a red bead on the nail's middle, then `then`.
const std::string kABead =
    "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n"
    "450 tap-object MPos_3\n560 tap-object BtnBeads\n620 tap-object BeadShape1\n640 tap-object Color3\n";

TEST(SalonPlay, ADraggedBeadDrawsAboveTheTraysAndFadesWhenItLeavesTheNail) {
  struct Case {
    const char* name;
    const char* then;  // from frame 660
    int leaves;        // the frame it leaves the nail, or -1
    bool dragged;
  } cases[] = {
      {"dropped on the tray", "660 down 960 540\n668 move 600 580\n676 move 260 620\n680 up 260 620\n", 680,
       true},
      {"thrown in the bin", "660 tap-object Garbage\n", 661, false},
      {"dropped on the nail", "660 down 960 540\n664 move 970 560\n668 up 970 560\n", -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::ShippedSalon salon(kABead + c.then, {.host = {.draw = true}});
    salon.runTo(665);
    nail::BeadTray& beads = salon.mg().beads();
    engine::SceneObject* picture = beads.dragPicture();
    ASSERT_NE(picture, nullptr);
    // Its canvas draws after the trays'.
    EXPECT_GT(picture->parent()->requireComponent<engine::Canvas>().sortingOrder,
              salon.runtime().find("MainCanvas")->requireComponent<engine::Canvas>().sortingOrder);
    if (c.dragged) {
      EXPECT_TRUE(picture->activeInHierarchy()) << "while dragged";
    }
    salon.runTo(c.leaves < 0 ? 670 : c.leaves + 1);
    const testing_support::TraceQuery trace = salon.trace();
    if (c.leaves < 0) {
      EXPECT_FALSE(picture->activeInHierarchy());
      EXPECT_EQ(beads.openFinger().size(), 1u);
      EXPECT_EQ(trace.count({{"event", "sound"}, {"clip", "trash"}}), 0);
      continue;
    }
    // Gone from the nail at once, heard, and seen going.
    EXPECT_EQ(beads.openFinger().size(), 0u);
    EXPECT_EQ(trace.count({{"event", "sound"}, {"clip", "trash"}, {"frame", c.leaves}}), 1);
    EXPECT_EQ(trace.count({{"event", "sound"}, {"clip", "button"}, {"frame", c.leaves}}), 0);
    ASSERT_TRUE(picture->activeInHierarchy());
    const float early = picture->requireComponent<engine::UIImage>().color.a;
    salon.frames(6);
    ASSERT_TRUE(picture->activeInHierarchy());
    EXPECT_LT(picture->requireComponent<engine::UIImage>().color.a, early);
    salon.frames(12);
    EXPECT_FALSE(picture->activeInHierarchy());
    EXPECT_EQ(salon.errors(), 0);
  }
}

}  // namespace
