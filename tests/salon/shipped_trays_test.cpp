// The work trays of the shipped salon, on a screen wider than 16:9 (2400 x 1080, drawn as 1920 x 864 with
// bars left and right): a closed tray's slide only takes it out of the 16:9 view, so the bars would show it,
// and a press there must not choose a polish with no finger open. And each opening's sound, the first
// included.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "support/headless.hpp"
#include "support/shipped_salon.hpp"

namespace {

using nail::GAME_STATE;

// The care steps skipped and finger 3 opened (its polish tray open from frame 515), then `then` played.
const std::string kToThePolishTray =
    "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n"
    "450 tap-object MPos_3\n";

class WideSalon : public testing_support::ShippedSalon {
 public:
  explicit WideSalon(const std::string& then)
      : ShippedSalon(kToThePolishTray + then,
                     {.host = {.draw = true, .frameWidth = 2400, .frameHeight = 1080}}) {}
  engine::SceneObject& node(const std::string& name) {
    engine::SceneObject* o = runtime().find("MainCanvas")->findInSubtree(name);
    if (!o) throw std::runtime_error("no " + name + " under MainCanvas");
    return *o;
  }
  // The centre of the object's rectangle on the screen, where it stands now (shown or not).
  engine::Vec2 centreOf(const std::string& name) {
    const engine::Rect r = node(name).requireComponent<engine::UIRect>().screenRect();
    return {r.x + r.w / 2, r.y + r.h / 2};
  }
  // The frame of the only event holding `match`, or -1 when there is none or more than one.
  int frameOfOnly(const nlohmann::json& match) {
    const std::vector<nlohmann::json> found = trace().where(match);
    return found.size() == 1 ? found[0].at("frame").get<int>() : -1;
  }
};

TEST(ShippedTrays, APressOnAClosingOrClosedPolishTrayChoosesNothing) {
  struct Case {
    const char* close;  // how the polish tray closes, at frame 560
    int pressFrame;     // where its second bottle stands then is pressed
    GAME_STATE state;   // the salon's state after the press
    int putAway;        // the frame the closed tray is hidden in
  } cases[] = {
      {"560 back\n", 563, GAME_STATE::STAY, 578},                     // sliding out with the finger
      {"560 back\n", 640, GAME_STATE::STAY, 578},                     // closed, its bottle in the bar
      {"560 tap-object BtnBeads\n", 563, GAME_STATE::BEADSING, 579},  // sliding out for the bead tray
      {"560 tap-object BtnBeads\n", 640, GAME_STATE::BEADSING, 579},  // closed behind the bead tray
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.close) + " pressed at " + std::to_string(c.pressFrame));
    WideSalon g(c.close);
    g.runTo(c.pressFrame - 1);
    ASSERT_EQ(g.runtime().screen().width(), 1920);
    ASSERT_EQ(g.runtime().screen().height(), 864);
    // The bottle is where a press reaches it: inside the screen, in the view or in the left bar.
    const engine::Vec2 bottle = g.centreOf("MObject_2");
    ASSERT_GT(bottle.x, 0);
    ASSERT_LT(bottle.x, 1920);
    ASSERT_GT(bottle.y, 0);
    ASSERT_LT(bottle.y, 864);
    const int clicks = g.trace().count({{"event", "sound"}, {"clip", "button"}});
    const int colour = g.mg().polish().choice();
    g.play(std::to_string(c.pressFrame) + " tap " + std::to_string(static_cast<int>(bottle.x)) + " " +
           std::to_string(static_cast<int>(bottle.y)) + "\n");
    g.runTo(700);

    EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "button"}}), clicks);
    EXPECT_EQ(g.trace().count({{"event", "anim"}, {"object", "MObject_2"}, {"state", "mopen"}}), 0);
    EXPECT_EQ(g.mg().polish().choice(), colour);
    EXPECT_EQ(g.mg().gameState(), c.state);
    // Once its close has played the tray is hidden, and stays so.
    EXPECT_FALSE(g.node("PopupManicure").activeSelf());
    EXPECT_EQ(g.frameOfOnly({{"event", "active"}, {"object", "PopupManicure"}, {"value", false}}), c.putAway);
  }
}

TEST(ShippedTrays, AReopenedTrayAnswersAgain) {
  // To the bead tray and back: the polish tray closes, is put away and opens again; the bead tray closes.
  WideSalon g("560 tap-object BtnBeads\n660 tap-object BtnPolish\n740 tap-object MObject_2\n");
  g.runTo(760);
  EXPECT_TRUE(g.node("PopupManicure").activeSelf());
  EXPECT_FALSE(g.node("PopupBeads").activeSelf());
  EXPECT_EQ(g.frameOfOnly({{"event", "active"}, {"object", "PopupManicure"}, {"value", false}}), 579);
  EXPECT_EQ(g.frameOfOnly({{"event", "active"}, {"object", "PopupBeads"}, {"value", false}}), 679);
  // Its second bottle chooses the second polish.
  EXPECT_EQ(g.frameOfOnly({{"event", "anim"}, {"object", "MObject_2"}, {"state", "mopen"}}), 741);
  EXPECT_EQ(g.mg().polish().choice(), 1);
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::PAINTING);
  EXPECT_TRUE(g.trace().named("error").empty());
}

TEST(ShippedTrays, EveryOpeningPopsOnceTheFirstOfEachTrayIncluded) {
  // The bead tray's relay is shown by the press that opens it, and its opening's first event comes in that
  // same frame, before the relay has started.
  WideSalon g("560 tap-object BtnBeads\n660 tap-object BtnPolish\n760 tap-object BtnBeads\n");
  g.runTo(800);
  std::vector<int> pops;
  for (const nlohmann::json& e : g.trace().named("sound"))
    if (e["clip"] == "pop" && e["frame"].get<int>() >= 500) pops.push_back(e["frame"].get<int>());
  EXPECT_EQ(pops, (std::vector<int>{516, 561, 661, 761}));
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::BEADSING);
}

}  // namespace
