// Bead decoration in the shipped salon: adding up to ten beads a finger, recolouring, turning and resizing
// the selected bead, deleting and restacking, and picking, dragging and dropping beads with the pointer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime.hpp"
#include "work_fixture.hpp"

namespace {

using salon_test::WorkTest;

class BeadsTest : public WorkTest {
 protected:
  void SetUp() override {
    WorkTest::SetUp();
    openPolishTray();
    openBeadTray();
    // The message popup belongs to the salon's popups; a stand-in shows whether it was asked for.
    engine::SceneObject& message = run->runtime().createObject("PopupMessage");
    // Starts hidden, so a later activeSelf() of true can only come from the code under test
    // showing it.
    message.setActive(false);
    mg().PopupMessage = message.handle();
  }

  const std::vector<nail::Bead>& finger(int n) { return mg().beads().finger(n); }
  engine::SceneObject& bead(int n, std::size_t k) { return *finger(n)[k].node; }
  int clicks() { return count({{"event", "sound"}, {"clip", "button"}}); }
  std::vector<std::string> names(int n) {
    std::vector<std::string> out;
    for (const nail::Bead& b : finger(n))
      out.push_back(b.node ? b.node->name() : "(none)");
    return out;
  }
  std::vector<float> turns(int n) {
    std::vector<float> out;
    for (const nail::Bead& b : finger(n))
      out.push_back(b.turn);
    return out;
  }
  std::vector<int> colours(int n) {
    std::vector<int> out;
    for (const nail::Bead& b : finger(n))
      out.push_back(b.colour);
    return out;
  }
  bool markShown(int colour) {
    return node("Color" + std::to_string(colour + 1)).findInSubtree("Image")->activeSelf();
  }
};

TEST_F(BeadsTest, TheBeadTrayTurnsTheCursorAndThePaintingInputOff) {
  EXPECT_FALSE(node("TouchManicure").activeSelf());
  EXPECT_FALSE(relay().enabled());
  EXPECT_EQ(mg().curWork(), nail::kWorkBeads);
  EXPECT_FALSE(node("ButtonBack").activeSelf());
  // The shape buttons show the stage's six beads in white.
  for (int i = 0; i < 6; ++i) {
    auto& image = mg().ImageBeads[static_cast<std::size_t>(i)]->requireComponent<engine::UIImage>();
    EXPECT_EQ(image.sprite,
              run->runtime().resources().picture("MainGame/Beads/Thema_Biz_1_" + std::to_string(i + 1)));
    EXPECT_EQ(image.color, (engine::Color{1, 1, 1, 1}));
  }
}

TEST_F(BeadsTest, ANewBeadSitsAtTheOriginOnTheOpenNailSelectedInColourZero) {
  const int before = clicks();
  tap("BeadShape3");
  EXPECT_EQ(clicks(), before + 2);  // the add and the colour
  ASSERT_EQ(finger(3).size(), 1u);
  engine::SceneObject& b = bead(3, 0);
  EXPECT_EQ(b.name(), "ImgBeads6");
  EXPECT_EQ(b.tag(), "Beads");
  EXPECT_EQ(b.parent(), mg().ImageNails[2].get());
  EXPECT_EQ(b.parent()->name(), "Nail3");
  EXPECT_NEAR(b.position().x, 0, 1e-4);
  EXPECT_NEAR(b.position().y, 0, 1e-4);
  auto& sprite = b.requireComponent<engine::SpriteRenderer>();
  EXPECT_EQ(sprite.sprite, run->runtime().resources().picture("MainGame/Beads/Thema_Biz_1_3"));
  EXPECT_EQ(sprite.color, mg().BeadsColors[0]);
  EXPECT_EQ(sprite.sortingOrder, 6);
  EXPECT_EQ(mg().beads().selected(), &b);
  EXPECT_EQ(slider(mg().BeadsRotationSlider).value(), 0);
  EXPECT_EQ(slider(mg().BeadsSizeSlider).value(), 1);
  EXPECT_EQ(turns(3), std::vector<float>{0});
  EXPECT_EQ(colours(3), std::vector<int>{0});
  EXPECT_TRUE(markShown(0));
  // The panels follow the selection.
  EXPECT_TRUE(node("Rotation").activeSelf());
  EXPECT_TRUE(node("Size").activeSelf());
  EXPECT_TRUE(node("Garbage").activeSelf());
  EXPECT_TRUE(node("PopupColor").activeSelf());

  tap("Color5");
  EXPECT_EQ(sprite.color, mg().BeadsColors[4]);
  EXPECT_EQ(colours(3), std::vector<int>{4});
  EXPECT_FALSE(markShown(0));
  EXPECT_TRUE(markShown(4));
}

TEST_F(BeadsTest, TenBeadsAFingerTheEleventhShowsTheMessageAndNothingElse) {
  for (int i = 0; i < 10; ++i)
    mg().selectBeads(i % 6);
  EXPECT_EQ(names(3),
            (std::vector<std::string>{"ImgBeads6", "ImgBeads7", "ImgBeads8", "ImgBeads9", "ImgBeads10",
                                      "ImgBeads11", "ImgBeads12", "ImgBeads13", "ImgBeads14", "ImgBeads15"}));
  const int before = clicks();
  const std::size_t lines = trace().lines().size();
  engine::SceneObject* selected = mg().beads().selected();
  mg().selectBeads(0);
  EXPECT_EQ(finger(3).size(), 10u);
  EXPECT_EQ(clicks(), before);
  EXPECT_TRUE(mg().PopupMessage->activeSelf());
  EXPECT_EQ(mg().beads().selected(), selected);
  // The only effect written is the message showing.
  ASSERT_EQ(trace().lines().size(), lines + 1);
  EXPECT_EQ(testing_support::TraceQuery(trace()).events().back().at("object"), "PopupMessage");

  // Another finger still takes ten.
  mg().onMoveMaincureSelect();
  run->frames(120);  // the finger closes and the finger choice follows
  openPolishTray(4);
  openBeadTray();
  for (int i = 0; i < 10; ++i)
    mg().selectBeads(1);
  EXPECT_EQ(finger(4).size(), 10u);
  EXPECT_EQ(bead(4, 0).parent(), mg().ImageNails[3].get());
  EXPECT_EQ(finger(3).size(), 10u);
}

TEST_F(BeadsTest, ABadShapeOrPaletteIndexIsRefusedWithALoggedError) {
  mg().selectBeads(0);
  const int before = clicks();
  run->runtime().guard("shape 6", [&] { mg().selectBeads(6); });
  run->runtime().guard("colour 12", [&] { mg().selectBeadsColor(12); });
  run->runtime().guard("colour -1", [&] { mg().selectBeadsColor(-1); });
  EXPECT_EQ(errorEvents(),
            (std::vector<std::pair<std::string, std::string>>{
                {"shape 6", "selectBeads: shape 6 is not 0 to 5"},
                {"colour 12", "selectBeadsColor: colour 12 is not one of the 12 of BeadsColors"},
                {"colour -1", "selectBeadsColor: colour -1 is not one of the 12 of BeadsColors"}}));
  EXPECT_EQ(clicks(), before);
  EXPECT_EQ(finger(3).size(), 1u);
  EXPECT_EQ(colours(3), std::vector<int>{0});
  EXPECT_EQ(bead(3, 0).requireComponent<engine::SpriteRenderer>().color, mg().BeadsColors[0]);
}

TEST_F(BeadsTest, TheRotationButtonsTurnInQuartersAndWrap) {
  mg().selectBeads(0);
  struct Case {
    float from;
    int val;
    std::vector<float> values;
  };
  const std::vector<Case> cases{{0, 1, {90, 180, -90, 0}}, {0, -1, {-90, -180, 90, 0}}, {-175, -1, {90}}};
  for (const Case& c : cases) {
    slider(mg().BeadsRotationSlider).setValue(c.from);
    std::vector<float> seen;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      mg().rotationbeads(c.val);
      const float r = slider(mg().BeadsRotationSlider).value();
      seen.push_back(r);
      EXPECT_EQ(finger(3)[0].turn, r);
      // The bead turns clockwise on screen by r.
      const float turned = bead(3, 0).rotation().eulerZ();
      EXPECT_NEAR(std::remainder(turned + r, 360.0f), 0, 1e-3) << "r " << r << " bead " << turned;
    }
    EXPECT_EQ(seen, c.values) << "from " << c.from << " val " << c.val;
  }
}

TEST_F(BeadsTest, TheSizeButtonsStepByHalvesAndStop) {
  mg().selectBeads(0);
  struct Case {
    int val;
    std::vector<float> values;
  };
  // The second press of each case checks the stop: 1 goes to 1.5 and stays there, or to 0.5 and
  // stays there. Halves are exact in a float, so plain equality works.
  for (const Case& c : std::vector<Case>{{1, {1.5f, 1.5f}}, {-1, {0.5f, 0.5f}}}) {
    slider(mg().BeadsSizeSlider).setValue(1);
    std::vector<float> seen;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      mg().scalebeads(c.val);
      seen.push_back(slider(mg().BeadsSizeSlider).value());
      // Only x and y take the slider's value; z stays 1.
      EXPECT_EQ(bead(3, 0).localScale(), (engine::Vec3{seen.back(), seen.back(), 1}));
    }
    EXPECT_EQ(seen, c.values) << "val " << c.val;
  }
}

TEST_F(BeadsTest, DeletingABeadRenamesAndRestacksTheOthers) {
  for (int i = 0; i < 3; ++i)
    mg().selectBeads(i);
  engine::ObjectHandle bottom = finger(3)[0].node, middle = finger(3)[1].node, top = finger(3)[2].node;
  bottom->setPosition({30, 60, 0});
  run->frames(1);  // the delete control shows with the selection (the new bead, on top)
  tap("Garbage");
  EXPECT_FALSE(top);
  EXPECT_FALSE(mg().beads().selected());
  EXPECT_EQ(names(3), (std::vector<std::string>{"ImgBeads6", "ImgBeads7"}));
  run->frames(1);
  EXPECT_FALSE(node("Garbage").activeSelf());
  EXPECT_FALSE(node("Rotation").activeSelf());
  // Without a selection the controls change nothing.
  mg().rotationbeads(1);
  mg().scalebeads(1);
  mg().OnGarbage();
  EXPECT_EQ(finger(3).size(), 2u);
  EXPECT_EQ(middle->localScale().x, 1);

  // The bottom bead picked goes on top; deleted from there, the other one is the bottom again.
  const engine::Vec2 at = screenOf({30, 60, 0});
  pointer("0 down " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n1 up " + std::to_string(at.x) +
          " " + std::to_string(at.y) + "\n");
  ASSERT_EQ(mg().beads().selected(), bottom.get());
  EXPECT_EQ(names(3), (std::vector<std::string>{"ImgBeads6", "ImgBeads7"}));
  EXPECT_EQ(bottom->name(), "ImgBeads7");
  EXPECT_NEAR(bottom->position().z, -0.1, 1e-6);
  EXPECT_EQ(bottom->requireComponent<engine::SpriteRenderer>().sortingOrder, 7);
  mg().OnGarbage();
  run->frames(1);
  EXPECT_FALSE(bottom);
  EXPECT_EQ(finger(3).size(), 1u);
  EXPECT_EQ(middle->name(), "ImgBeads6");
  EXPECT_NEAR(middle->position().z, 0, 1e-6);
  EXPECT_EQ(middle->requireComponent<engine::SpriteRenderer>().sortingOrder, 6);
}

TEST_F(BeadsTest, PickingABeadPutsItOnTopWithItsColourRotationAndSize) {
  mg().selectBeads(0);
  mg().selectBeadsColor(7);
  mg().rotationbeads(1);
  mg().scalebeads(1);
  engine::ObjectHandle first = finger(3)[0].node;
  first->setPosition({30, 60, 0});
  mg().selectBeads(1);
  ASSERT_EQ(names(3), (std::vector<std::string>{"ImgBeads6", "ImgBeads7"}));
  const int before = clicks();
  const engine::Vec2 at = screenOf({30, 60, 0});
  pointer("0 down " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n");
  EXPECT_EQ(clicks(), before + 1);
  EXPECT_EQ(mg().beads().selected(), first.get());
  EXPECT_EQ(finger(3).back().node, first);
  EXPECT_EQ(first->name(), "ImgBeads7");
  EXPECT_EQ(colours(3), (std::vector<int>{0, 7}));
  EXPECT_EQ(turns(3), (std::vector<float>{0, 90}));
  EXPECT_EQ(slider(mg().BeadsRotationSlider).value(), 90);
  EXPECT_EQ(slider(mg().BeadsSizeSlider).value(), 1.5f);
  EXPECT_TRUE(markShown(7));
  EXPECT_FALSE(markShown(0));
  EXPECT_TRUE(mg().beads().dragging());
  pointer("0 up " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n");
}

TEST_F(BeadsTest, ABeadDroppedOnTheNailStaysWhereItWasDroppedAndOneDroppedOffIsDeleted) {
  mg().selectBeads(2);
  engine::ObjectHandle b = finger(3)[0].node;
  const engine::Vec2 at = screenOf(b->position());
  pointer("0 down " + std::to_string(at.x) + " " + std::to_string(at.y) + "\n1 move " +
          std::to_string(at.x + 20) + " " + std::to_string(at.y + 30) + "\n2 up " +
          std::to_string(at.x + 20) + " " + std::to_string(at.y + 30) + "\n");
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->position().x, 20, 1e-3);
  EXPECT_NEAR(b->position().y, 30, 1e-3);
  EXPECT_EQ(finger(3).size(), 1u);
  EXPECT_EQ(mg().beads().selected(), b.get());
  EXPECT_FALSE(mg().beads().dragging());

  // Off the nail, over the empty table: deleted on release.
  pointer("0 down " + std::to_string(at.x + 20) + " " + std::to_string(at.y + 30) +
          "\n1 move 1200 420\n2 move 1300 300\n3 up 1300 300\n");
  EXPECT_FALSE(b);
  EXPECT_TRUE(finger(3).empty());
  EXPECT_FALSE(mg().beads().selected());
  EXPECT_EQ(errorEvents(), (std::vector<std::pair<std::string, std::string>>{}));
}

TEST_F(BeadsTest, BackToThePolishTrayAndFinishingTheFingerClearTheSelection) {
  mg().selectBeads(0);
  mg().onMoveManicure();
  EXPECT_FALSE(mg().beads().selected());
  EXPECT_EQ(mg().curWork(), nail::kWorkPolish);
  EXPECT_TRUE(node("ButtonBack").activeSelf());
  // The bead stays on its nail for the rest of the stage.
  EXPECT_EQ(finger(3).size(), 1u);

  mg().selectBeads(1);
  mg().onMoveMaincureSelect();
  EXPECT_FALSE(mg().beads().selected());
  EXPECT_EQ(mg().curWork(), nail::kWorkPolish);
  EXPECT_EQ(mg().gameState(), nail::GAME_STATE::ANIMATIONING);
  EXPECT_EQ(count({{"event", "anim"}, {"object", "Hand"}, {"state", "finger3Close"}}), 1);
  EXPECT_FALSE(node("TouchManicure").activeSelf());
  EXPECT_FALSE(node("BrushSizeObject").activeSelf());
  EXPECT_EQ(finger(3).size(), 2u);
}

}  // namespace
