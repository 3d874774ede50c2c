// Polish painting in the shipped salon: choosing polishes and the eraser, the brush size's steps, the brush
// cursor, and strokes that land on the open nail 60 px left of and 55 px above the finger.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "salon/touch_manicure_script.hpp"
#include "work_fixture.hpp"

namespace {

using salon_test::WorkTest;

// The shortest decimal that reads back as `v`.
std::string text(float v) {
  char buf[32];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
    if (std::strtof(buf, nullptr) == v) break;
  }
  return buf;
}

std::uint8_t byteOf(float v) {
  return static_cast<std::uint8_t>(std::lround(v * 255.0f));
}

class PaintingTest : public WorkTest {
 protected:
  engine::PaintSurface& nail(int n) {
    return node("Nail" + std::to_string(n)).requireComponent<engine::PaintSurface>();
  }
  // The paint layer's pixel of nail 3 under the screen point `p`.
  engine::Rgba8 paintAt(engine::Vec2 p) {
    std::optional<engine::Vec2> s = nail(3).surfacePointAt(p);
    EXPECT_TRUE(s.has_value());
    return nail(3).paintLayer().pixel(static_cast<int>(s->x), static_cast<int>(s->y));
  }
  // A stroke from `from` to `to` in `steps` moves: down, moves, up.
  void stroke(engine::Vec2 from, engine::Vec2 to, int steps = 8) {
    std::string lines = "0 down " + std::to_string(from.x) + " " + std::to_string(from.y) + "\n";
    for (int i = 1; i <= steps; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(steps);
      lines += std::to_string(i) + " move " + std::to_string(from.x + (to.x - from.x) * t) + " " +
               std::to_string(from.y + (to.y - from.y) * t) + "\n";
    }
    lines += std::to_string(steps + 1) + " up " + std::to_string(to.x) + " " + std::to_string(to.y) + "\n";
    pointer(lines);
  }
};

TEST_F(PaintingTest, ThePolishColoursAreTheArtsOwn) {
  std::ifstream file(std::string(NAILSALON_SOURCE_DIR) + "/content/art/MainGame/Manicure/colors.json");
  ASSERT_TRUE(file.good());
  const nlohmann::json art = nlohmann::json::parse(file);
  ASSERT_EQ(mg().Colors.size(), 5u);
  for (std::size_t s = 0; s < 5; ++s) {
    const auto& colors = art.at("stages").at(s).at("colors");
    ASSERT_EQ(mg().Colors[s].colors.size(), 10u) << "stage " << s;
    for (std::size_t i = 0; i < 10; ++i) {
      const engine::Color c = mg().Colors[s].colors[i];
      EXPECT_EQ((std::vector<float>{c.r, c.g, c.b, c.a}), colors.at(i).get<std::vector<float>>())
          << "stage " << s << " polish " << i;
    }
  }
}

TEST_F(PaintingTest, CreationSetsTheTipTheFirstColourAndTheBrushWithTheInputOff) {
  EXPECT_EQ(paint().brush().tip(), run->runtime().resources().picture("MainGame/BrushTip"));
  const engine::Color first = mg().Colors[0].colors[0];
  EXPECT_EQ(paint().brush().color(), (engine::Color{first.r, first.g, first.b, 1}));
  EXPECT_EQ(paint().tool(), engine::PaintTool::Brush);
  EXPECT_FALSE(relay().enabled());
  EXPECT_EQ(mg().PaintContainer.get(), &node("PaintContainer"));
  EXPECT_EQ(errorEvents(), (std::vector<std::pair<std::string, std::string>>{}));
}

TEST_F(PaintingTest, TheFirstOpeningClearsTheChoiceAndSetsTheSize) {
  openPolishTray();
  EXPECT_EQ(mg().polish().choice(), nail::PolishTray::kNoColor);
  EXPECT_EQ(mg().polish().openBottle(), nail::PolishTray::kNoColor);
  EXPECT_FALSE(mg().polish().firstOpening());
  EXPECT_EQ(slider(mg().BrushSizeSlider).value(), 0.7f);
  EXPECT_EQ(paint().brush().size(), 0.7f);
  // Nothing chosen: the input stays off and the size panel hidden.
  EXPECT_FALSE(relay().enabled());
  EXPECT_FALSE(node("BrushSizeObject").activeSelf());
  EXPECT_TRUE(node("PopupManicure").findInSubtree("ImgEraser")->activeSelf());
  // The cursor's brush has no picture until a polish is chosen.
  EXPECT_EQ(
      node("TouchManicure").findInSubtree("ImgBrush")->requireComponent<engine::SpriteRenderer>().sprite,
      nullptr);
}

TEST_F(PaintingTest, ChoosingAPolishClicksTwiceInItsFrameAndASecondTapDoesNothing) {
  openPolishTray();
  tap("MObject_4");
  const long long chosen = lastFrameOf({{"event", "anim"}, {"object", "MObject_4"}, {"state", "mopen"}});
  ASSERT_GT(chosen, 0);
  EXPECT_EQ(clicksIn(chosen), 2);
  EXPECT_EQ(count({{"event", "sound"}, {"clip", "button"}}), 2);
  EXPECT_EQ(mg().polish().choice(), 3);
  EXPECT_EQ(mg().polish().openBottle(), 3);
  const engine::Color c = mg().Colors[0].colors[3];
  EXPECT_EQ(paint().brush().color(), (engine::Color{c.r, c.g, c.b, 1}));
  EXPECT_EQ(paint().tool(), engine::PaintTool::Brush);
  EXPECT_TRUE(relay().enabled());
  EXPECT_EQ(node("ImageBrush").requireComponent<engine::UIImage>().color, c);
  EXPECT_EQ(
      node("TouchManicure").findInSubtree("ImgBrush")->requireComponent<engine::SpriteRenderer>().sprite,
      run->runtime().resources().picture("MainGame/Manicure/nailpolish_brush_1_4"));
  run->frames(1);
  EXPECT_TRUE(node("BrushSizeObject").activeSelf());

  // The open polish again: no sound, no animation, no change of tool or state (the tap only shows and hides
  // the cursor, as every press with a tool chosen does).
  paint().setTool(engine::PaintTool::Erase);
  const int sounds = count({{"event", "sound"}}), states = count({{"event", "state"}});
  tap("MObject_4");
  EXPECT_EQ(count({{"event", "sound"}}), sounds);
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_4"}}), 1);
  EXPECT_EQ(count({{"event", "state"}}), states);
  EXPECT_EQ(paint().tool(), engine::PaintTool::Erase);
  paint().setTool(engine::PaintTool::Brush);

  // Another polish closes the first bottle.
  tap("MObject_7");
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_4"}, {"state", "mclose"}}), 1);
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_7"}, {"state", "mopen"}}), 1);
  EXPECT_EQ(mg().polish().openBottle(), 6);
}

TEST_F(PaintingTest, TheEraserClicksOnceClosesTheBottleAndThePolishCanBeChosenAgain) {
  openPolishTray();
  tap("MObject_2");
  tap("EraserSlot");
  const long long erased = lastFrameOf({{"event", "anim"}, {"object", "MObject_2"}, {"state", "mclose"}});
  ASSERT_GT(erased, 0);
  EXPECT_EQ(clicksIn(erased), 1);
  EXPECT_EQ(mg().polish().choice(), nail::PolishTray::kEraser);
  EXPECT_EQ(mg().polish().openBottle(), nail::PolishTray::kEraser);
  EXPECT_EQ(paint().tool(), engine::PaintTool::Erase);
  const engine::Color c = mg().Colors[0].colors[1];
  EXPECT_EQ(paint().brush().color(), (engine::Color{1, 1, 1, 1})) << c.r;
  EXPECT_EQ(node("ImageBrush").requireComponent<engine::UIImage>().color, (engine::Color{1, 1, 1, 1}));
  EXPECT_FALSE(node("PopupManicure").findInSubtree("ImgEraser")->activeSelf());
  auto& cursor = node("TouchManicure").requireComponent<nail::TouchManicureScript>();
  EXPECT_FALSE(cursor.ImgBrush->activeSelf());
  EXPECT_FALSE(cursor.ImgCap->activeSelf());
  EXPECT_TRUE(cursor.ImgEraser->activeSelf());
  EXPECT_EQ(mg().gameState(), nail::GAME_STATE::PAINTING);

  tap("MObject_2");
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_2"}, {"state", "mopen"}}), 2);
  EXPECT_EQ(paint().tool(), engine::PaintTool::Brush);
  EXPECT_TRUE(node("PopupManicure").findInSubtree("ImgEraser")->activeSelf());
}

TEST_F(PaintingTest, APolishOutsideTheStagesColoursIsRefusedAndChangesNothing) {
  openPolishTray();
  tap("MObject_1");
  const std::size_t sounds = static_cast<std::size_t>(count({{"event", "sound"}}));
  mg().selectManicure(-1);
  EXPECT_EQ(mg().polish().choice(), 0);
  // A control bound to polish 10 of a ten-polish stage: thrown to the engine's boundary, which logs it.
  run->runtime().guard("selectManicure(10)", [&] { mg().selectManicure(10); });
  EXPECT_EQ(errorEvents(), (std::vector<std::pair<std::string, std::string>>{
                               {"selectManicure(10)",
                                "selectManicure: polish 10 is not one of the stage's 10 "
                                "polishes"}}));
  EXPECT_EQ(static_cast<std::size_t>(count({{"event", "sound"}})), sounds);
  EXPECT_EQ(mg().polish().choice(), 0);
  EXPECT_EQ(mg().polish().openBottle(), 0);
  const engine::Color c = mg().Colors[0].colors[0];
  EXPECT_EQ(paint().brush().color(), (engine::Color{c.r, c.g, c.b, 1}));
}

TEST_F(PaintingTest, TheSizeButtonsStepInSinglePrecisionAndStop) {
  openPolishTray();
  tap("MObject_1");
  struct Case {
    int val;
    std::vector<std::string> sizes;  // after each of six presses
  };
  // What single-precision sums give: five presses reach 1.2 (which is not below 1.2) or 0.19999999 (not
  // above 0.2), and the sixth changes nothing.
  const std::vector<Case> cases{
      {1, {"0.8", "0.90000004", "1", "1.1", "1.2", "1.2"}},
      {-1, {"0.59999996", "0.49999997", "0.39999998", "0.29999998", "0.19999999", "0.19999999"}}};
  for (const Case& c : cases) {
    slider(mg().BrushSizeSlider).setValue(0.7f);
    std::vector<std::string> seen;
    for (int i = 0; i < 6; ++i) {
      mg().onBrushSize(c.val);
      const float v = slider(mg().BrushSizeSlider).value();
      seen.push_back(text(v));
      EXPECT_EQ(paint().brush().size(), v);
      EXPECT_EQ(node("ImageBrush").localScale().x, v * 15.0f / 10.0f);
      EXPECT_EQ(node("PopupManicure").findInSubtree("ImgEraser")->localScale().y, v * 15.0f / 10.0f);
      EXPECT_EQ(node("TouchManicure").findInSubtree("ImgEraser")->localScale().x, v);
    }
    EXPECT_EQ(seen, c.sizes) << "val " << c.val;
  }
  // The eraser keeps the size.
  mg().setEraser();
  EXPECT_EQ(text(paint().brush().size()), "0.19999999");
}

TEST_F(PaintingTest, APressWithNothingChosenShowsNoCursorAndPaintsNothing) {
  openPolishTray();
  stroke({1000, 560}, {1010, 600});
  EXPECT_FALSE(node("TouchManicure").activeSelf());
  EXPECT_FALSE(node("BrushSizeObject").activeSelf());
  EXPECT_EQ(count({{"event", "paint"}}), 0);
  const engine::Image& layer = nail(3).paintLayer();
  for (int y = 0; y < layer.height(); ++y)
    for (int x = 0; x < layer.width(); ++x)
      ASSERT_EQ(layer.pixel(x, y).a, 0) << x << "," << y;
}

TEST_F(PaintingTest, AStrokeLaysThePolishOnNail3AwayFromTheFingerAndTheEraserBringsTheNailBack) {
  openPolishTray();
  tap("MObject_6");
  const engine::Color polish = mg().Colors[0].colors[5];
  const engine::Rgba8 expected{byteOf(polish.r), byteOf(polish.g), byteOf(polish.b), 255};
  // The finger moves along the right of the nail and past its edge; paint lands 60 px left and 55 px up.
  const engine::Vec2 from{1015, 490}, to{1015, 580};
  pointer("0 down 1015 490\n1 move 1015 520\n2 move 1015 550\n3 move 1015 580\n");
  // While the finger is down the cursor follows it.
  EXPECT_TRUE(node("TouchManicure").activeSelf());
  EXPECT_EQ(node("TouchManicure").position(), (engine::Vec3{1015 - 960, 580 - 540, 0}));
  pointer("0 up 1015 580\n");
  EXPECT_FALSE(node("TouchManicure").activeSelf());
  EXPECT_EQ(count({{"event", "paint"}, {"object", "Nail3"}, {"tool", "brush"}}), 1);

  for (float y = from.y; y <= to.y; y += 10) {
    EXPECT_EQ(paintAt({from.x - 60, y + 55}), expected) << "finger y " << y;
    // Under the finger itself the nail is bare.
    EXPECT_EQ(paintAt({from.x, y}).a, 0) << "finger y " << y;
  }
  // Paint stays inside the nail picture, and the other nails have none.
  const engine::Image& layer = nail(3).paintLayer();
  const engine::Image& bare = nail(3).bare()->image();
  int painted = 0;
  for (int y = 0; y < layer.height(); ++y)
    for (int x = 0; x < layer.width(); ++x) {
      if (bare.pixel(x, y).a == 0) {
        EXPECT_EQ(layer.pixel(x, y).a, 0) << x << "," << y;
      }
      painted += layer.pixel(x, y).a > 0;
    }
  EXPECT_GT(painted, 100);
  for (int n : {1, 2, 4, 5})
    EXPECT_EQ(count({{"event", "paint"}, {"object", "Nail" + std::to_string(n)}}), 0);

  // The eraser across the middle of the stroke gives the bare nail back there.
  tap("EraserSlot");
  pointer("0 down 1015 520\n1 move 1015 525\n2 move 1015 530\n3 up 1015 530\n");
  EXPECT_EQ(count({{"event", "paint"}, {"object", "Nail3"}, {"tool", "erase"}}), 1);
  const engine::Vec2 erased{955, 580};
  EXPECT_EQ(paintAt(erased).a, 0);
  std::optional<engine::Vec2> s = nail(3).surfacePointAt(erased);
  EXPECT_EQ(nail(3).composite()->image().pixel(static_cast<int>(s->x), static_cast<int>(s->y)),
            bare.pixel(static_cast<int>(s->x), static_cast<int>(s->y)));
  // The paint away from the eraser stays.
  EXPECT_EQ(paintAt({955, 545}), expected);
  EXPECT_EQ(paintAt({955, 635}), expected);
}

TEST_F(PaintingTest, TheBeadTrayAndBackKeepTheChoiceTheSizeAndTheOpenBottle) {
  openPolishTray();
  tap("MObject_4");
  mg().onBrushSize(1);
  openBeadTray();
  EXPECT_FALSE(relay().enabled());
  EXPECT_FALSE(node("BrushSizeObject").activeSelf());
  // Back from the bead tray: the tray opens again with firstManicure false.
  mg().onMoveManicure();
  if (mg().gameState() != nail::GAME_STATE::PAINTING) mg().polish().opened();
  EXPECT_EQ(mg().gameState(), nail::GAME_STATE::PAINTING);
  EXPECT_EQ(mg().polish().choice(), 3);
  EXPECT_EQ(mg().polish().openBottle(), 3);
  EXPECT_EQ(text(slider(mg().BrushSizeSlider).value()), "0.8");
  EXPECT_TRUE(relay().enabled());
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_4"}, {"state", "mclose"}}), 0);
}

TEST_F(PaintingTest, TheNextFingersFirstOpeningClosesTheBottleAndStartsAfresh) {
  openPolishTray();
  tap("MObject_4");
  mg().onBrushSize(1);
  mg().onBrushSize(1);
  // The finger closes, the finger choice comes back and finger 5 opens.
  mg().closeManicure(3);
  run->frames(80);
  EXPECT_EQ(mg().gameState(), nail::GAME_STATE::STAY);
  EXPECT_FALSE(relay().enabled());
  openPolishTray(5);
  EXPECT_EQ(count({{"event", "anim"}, {"object", "MObject_4"}, {"state", "mclose"}}), 1);
  EXPECT_EQ(mg().polish().choice(), nail::PolishTray::kNoColor);
  EXPECT_EQ(mg().polish().openBottle(), nail::PolishTray::kNoColor);
  EXPECT_EQ(slider(mg().BrushSizeSlider).value(), 0.7f);
  EXPECT_EQ(paint().brush().size(), 0.7f);
  EXPECT_FALSE(relay().enabled());
  // A press paints nothing and shows no cursor until a polish is chosen.
  pointer("0 down 1000 560\n1 move 1000 600\n");
  EXPECT_FALSE(node("TouchManicure").activeSelf());
  pointer("0 up 1000 600\n");
  EXPECT_EQ(count({{"event", "paint"}}), 0);
}

TEST_F(PaintingTest, TheCursorShowsTheBrushAndCapOrTheEraserAndTheStagesBrushPicture) {
  auto& cursor = node("TouchManicure").requireComponent<nail::TouchManicureScript>();
  struct Case {
    int mode;
    bool brush, eraser;
  };
  // Modes other than 0 and 1 leave the pictures as they were.
  for (const Case& c :
       std::vector<Case>{{1, false, true}, {7, false, true}, {0, true, false}, {-1, true, false}}) {
    cursor.setMode(c.mode);
    EXPECT_EQ(cursor.ImgBrush->activeSelf(), c.brush) << "mode " << c.mode;
    EXPECT_EQ(cursor.ImgCap->activeSelf(), c.brush) << "mode " << c.mode;
    EXPECT_EQ(cursor.ImgEraser->activeSelf(), c.eraser) << "mode " << c.mode;
  }
  auto& brush = cursor.ImgBrush->requireComponent<engine::SpriteRenderer>();
  run->gameManager().GameStage = 3;
  cursor.setColor(9);
  EXPECT_EQ(brush.sprite, run->runtime().resources().picture("MainGame/Manicure/nailpolish_brush_4_10"));
  cursor.setColor(-2);
  EXPECT_EQ(brush.sprite, nullptr);
}

}  // namespace
