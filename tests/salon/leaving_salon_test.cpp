// The end of a stage on the shipped content: the result laid out behind the tiles, the exit confirmation that
// stops game time, and the two ways out of the salon (stage selection, or the guest's room and then stage
// selection with the next stage).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <memory>
#include <string>
#include <vector>

#include "app/run_program.hpp"
#include "core/game_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/animator.hpp"
#include "platform/renderer.hpp"
#include "platform/script_input.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "salon/guest_satisfaction_script.hpp"
#include "salon/main_game_script.hpp"
#include "support/headless.hpp"
#include "support/shipped_salon.hpp"

namespace {

using nail::GAME_STATE;
using nlohmann::json;

using testing_support::ShippedSalon;

// The salon with its result laid out: the "result" record sent at once, the fill and the reveal run.
void reachResult(ShippedSalon& g) {
  g.frames(1);
  g.mg().setAniAction("result");
  g.frames(300);
  ASSERT_EQ(g.mg().gameState(), GAME_STATE::RESULT);
  ASSERT_EQ(g.transition().getTransition(), false);
}

TEST(LeavingTheSalon, TheResultIsLaidOutBehindTheTilesAndRevealed) {
  // The care steps, finger 3 (the back key closes it from its polish work), Next, and the result.
  ShippedSalon g;
  {
    engine::ScriptInput input =
        engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_result.input");
    g.runtime().setInputSource(&input);
    g.runTo(3500);
    g.runtime().setInputSource(nullptr);
  }
  EXPECT_EQ(g.errors(), 0);
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::RESULT);
  const int result = g.trace().indexOf({{"event", "state"}, {"name", "RESULT"}});
  const int fill = g.trace().indexOf({{"event", "transition"}, {"phase", "fill"}}, result);
  const int covered = g.trace().indexOf({{"event", "transition"}, {"phase", "covered"}}, fill);
  const int panel =
      g.trace().indexOf({{"event", "active"}, {"object", "PopupResult"}, {"value", true}}, covered);
  const int effect = g.trace().indexOf({{"event", "sound"}, {"clip", "snd_46"}, {"kind", "effect"}}, panel);
  const int music = g.trace().indexOf({{"event", "sound"}, {"clip", "ending"}, {"kind", "music"}}, effect);
  const int hand = g.trace().indexOf({{"event", "anim"}, {"object", "Hand"}, {"state", "resultPos"}}, music);
  const int reveal = g.trace().indexOf({{"event", "transition"}, {"phase", "reveal"}}, hand);
  const int clear = g.trace().indexOf({{"event", "transition"}, {"phase", "clear"}}, reveal);
  EXPECT_GE(result, 0);
  for (int step : {fill, covered, panel, effect, music, hand, reveal, clear})
    EXPECT_GT(step, 0);
  // The layout and the reveal's start come in the frame the fill covered the screen.
  const std::vector<json> all = g.trace().events();
  EXPECT_EQ(all[static_cast<std::size_t>(covered)]["frame"], all[static_cast<std::size_t>(reveal)]["frame"]);
  // Only the hand stays of the salon; the back button goes, the close-up background comes.
  EXPECT_EQ(g.runtime().find("FoamStep"), nullptr);
  EXPECT_EQ(g.runtime().find("Cushion"), nullptr);
  EXPECT_EQ(g.runtime().find("ButtonBack"), nullptr);
  EXPECT_NE(g.runtime().find("Hand"), nullptr);
  EXPECT_NE(g.runtime().find("EffectObject"), nullptr);
  EXPECT_NE(g.runtime().find("ButtonMenu"), nullptr);
  EXPECT_NE(g.runtime().find("ButtonCamera"), nullptr);
}

TEST(LeavingTheSalon, TheBackKeyInAStepStopsItsAnimationUntilCancelled) {
  // Frame 45 starts the foam's "ani1"; the back key at 70 opens the confirmation, at 200 cancels it.
  ShippedSalon g("45 tap-object FoamObject\n70 back\n200 back\n");
  g.runTo(70);
  ASSERT_EQ(g.mg().gameState(), GAME_STATE::POPUPEXIT);
  EXPECT_EQ(g.mg().pregameState(), GAME_STATE::ANIMATIONING);
  EXPECT_EQ(g.mg().exit().popupKind(), nail::kExitToStageSelection);
  EXPECT_EQ(g.trace().count({{"event", "timescale"}, {"value", 0.0}}), 1);
  EXPECT_NE(g.runtime().find("PopupExit"), nullptr);
  engine::SceneObject& foam = *g.runtime().find("FoamObject");
  auto& animator = g.runtime().find("FoamStep")->requireComponent<engine::Animator>();
  const engine::Vec3 before = foam.position();
  const double stateTime = animator.stateTime();
  ASSERT_GT(stateTime, 0.0);
  g.frames(60);  // a second of real time
  EXPECT_EQ(foam.position().x, before.x);
  EXPECT_EQ(foam.position().y, before.y);
  EXPECT_EQ(animator.stateTime(), stateTime);
  EXPECT_EQ(animator.currentState(), "ani1");

  const int clicksBefore = g.trace().count({{"event", "sound"}, {"clip", "button"}});
  g.runTo(200);
  EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "button"}}), clicksBefore + 1);
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::ANIMATIONING);
  EXPECT_EQ(g.runtime().clock().timeScale(), 1.0f);
  EXPECT_EQ(g.trace().count({{"event", "timescale"}, {"value", 1.0}}), 1);
  EXPECT_EQ(g.runtime().find("PopupExit"), nullptr);
  // The animation goes on from where it stood: one frame of game time later, not from its start.
  g.frames(1);
  EXPECT_EQ(animator.currentState(), "ani1");
  EXPECT_NEAR(animator.stateTime(), stateTime + 1.0 / 60, 1e-6);
  EXPECT_EQ(g.errors(), 0);
}

TEST(LeavingTheSalon, TheStepStandsStillFromTheFrameTheBackKeyOpensTheConfirmation) {
  // Found by the monkey: the frame that opened the confirmation still ran its game time, so an event of the
  // step falling in it moved the controller on behind the panel. Back at 70 opens, at 80 cancels, at 81
  // opens.
  ShippedSalon g("45 tap-object FoamObject\n70 back\n80 back\n81 back\n");
  g.runTo(69);
  auto& animator = g.runtime().find("FoamStep")->requireComponent<engine::Animator>();
  ASSERT_EQ(animator.currentState(), "ani1");
  const double stateTime = animator.stateTime();
  ASSERT_GT(stateTime, 0.0);
  for (std::int64_t frame : {70, 80, 81}) {
    SCOPED_TRACE(frame);
    g.runTo(frame);
    EXPECT_EQ(animator.stateTime(), stateTime);
    EXPECT_EQ(g.mg().gameState(), frame == 80 ? GAME_STATE::ANIMATIONING : GAME_STATE::POPUPEXIT);
    EXPECT_EQ(g.runtime().find("PopupExit") != nullptr, frame != 80);
    EXPECT_EQ(g.runtime().clock().deltaTime(), 0.0f);
  }
  g.runTo(90);
  EXPECT_EQ(animator.stateTime(), stateTime);
  EXPECT_EQ(g.errors(), 0);
}

TEST(LeavingTheSalon, TheStoppedStepDrawsTheSameFramesUntilCancelled) {
  // The game itself, drawing: frames 80 and 140 lie a second apart behind the open confirmation.
  testing_support::TempDir dir;
  const auto input = dir.path() / "pause.input";
  std::ofstream(input) << "45 tap-object FoamObject\n70 back\n200 back\n";
  const testing_support::ProgramResult result = testing_support::runProgram(
      NAILSALON_EXE,
      {"--headless", "--prefs", "-", "--scene", "MainGameScene", "--input", input.string(), "--frames", "232",
       "--screenshot", "80:" + (dir.path() / "a.png").string(), "--screenshot",
       "140:" + (dir.path() / "b.png").string(), "--screenshot", "230:" + (dir.path() / "c.png").string()},
      dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  auto bytes = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string a = bytes(dir.path() / "a.png");
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(a, bytes(dir.path() / "b.png"));
  EXPECT_NE(a, bytes(dir.path() / "c.png"));  // cancelled: the panel has gone and the step moved on
}

TEST(LeavingTheSalon, BackFromTheResultLeavesForStageSelectionWithTheStageUnchanged) {
  ShippedSalon g;
  g.gameManager().GameStage = 2;
  reachResult(g);
  g.mg().backButton();
  EXPECT_EQ(g.mg().exit().popupKind(), nail::kExitToStageSelection);
  EXPECT_EQ(g.runtime().find("EffectObject"), nullptr);
  g.runtime().trace().clear();
  g.mg().exitGame();
  // Straight away: the music, then the load, without tiles.
  EXPECT_EQ(g.trace().count({{"event", "timescale"}, {"value", 1.0}}), 1);
  EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "shopbgm"}, {"kind", "music"}}), 1);
  g.frames(2);  // the load is asynchronous: it completes at the end of the next frame after its request
  EXPECT_EQ(g.runtime().sceneName(), "MainMenu2Scene");
  EXPECT_EQ(g.trace().count({{"event", "transition"}, {"phase", "fill"}}), 0);
  EXPECT_EQ(g.gameManager().GameStage, 2);
  EXPECT_EQ(g.trace().count({{"event", "stage"}}), 0);
}

TEST(LeavingTheSalon, CancellingInTheResultShowsTheEffectAgain) {
  ShippedSalon g;
  reachResult(g);
  g.mg().backButton();
  g.mg().backButton();  // the back key while the confirmation is open cancels it
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::RESULT);
  EXPECT_NE(g.runtime().find("EffectObject"), nullptr);
  EXPECT_EQ(g.runtime().find("PopupExit"), nullptr);
  EXPECT_EQ(g.runtime().clock().timeScale(), 1.0f);
}

TEST(LeavingTheSalon, APhotoHidesTheResultButtonsAndTheEffectAndClosingItShowsThemAgain) {
  ShippedSalon g;
  reachResult(g);
  g.mg().hideResult();
  EXPECT_EQ(g.runtime().find("ButtonCamera"), nullptr);
  EXPECT_EQ(g.runtime().find("ButtonMenu"), nullptr);
  EXPECT_EQ(g.runtime().find("EffectObject"), nullptr);
  EXPECT_NE(g.runtime().find("PopupResult"), nullptr);
  g.mg().showResult();
  EXPECT_NE(g.runtime().find("ButtonCamera"), nullptr);
  EXPECT_NE(g.runtime().find("ButtonMenu"), nullptr);
  EXPECT_NE(g.runtime().find("EffectObject"), nullptr);
}

TEST(LeavingTheSalon, TheCameraButtonTakesAPhotoAndClosingItRestoresTheResult) {
  ShippedSalon g("", {.host = {.draw = true}});  // with a renderer, as a photo needs one
  reachResult(g);
  const std::int64_t at = g.runtime().frame() + 1;
  engine::ScriptInput input =
      engine::ScriptInput::parse(std::to_string(at) + " tap-object ButtonCamera\n" + std::to_string(at + 60) +
                                     " tap-object ButtonClose\n",
                                 "photo");
  g.runtime().setInputSource(&input);
  g.runTo(at + 2);
  EXPECT_EQ(g.runtime().find("ButtonCamera"), nullptr);
  EXPECT_EQ(g.runtime().find("ButtonMenu"), nullptr);
  EXPECT_EQ(g.runtime().find("EffectObject"), nullptr);
  EXPECT_NE(g.runtime().find("PhotoPanel"), nullptr);
  EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "camera"}}), 1);
  g.runTo(at + 62);
  g.runtime().setInputSource(nullptr);
  EXPECT_EQ(g.runtime().find("PhotoPanel"), nullptr);
  EXPECT_NE(g.runtime().find("ButtonCamera"), nullptr);
  EXPECT_NE(g.runtime().find("ButtonMenu"), nullptr);
  EXPECT_NE(g.runtime().find("EffectObject"), nullptr);
  EXPECT_EQ(g.mg().gameState(), GAME_STATE::RESULT);
  EXPECT_EQ(g.errors(), 0);
}

// The result's onward button, then confirm, from each stage: the guest of that stage, then the next stage
// (never past the last) and the tiles towards stage selection, which offers the first guest not yet finished
// from there on: after the last one, the first.
TEST(LeavingTheSalon, TheOnwardButtonLeadsToTheGuestAndTheNextStage) {
  struct Case {
    int stage;
    int next;
    int offered;
  };
  for (const Case c : {Case{0, 1, 1}, Case{2, 3, 3}, Case{3, 4, 4}, Case{4, 4, 0}}) {
    SCOPED_TRACE("stage " + std::to_string(c.stage));
    ShippedSalon g;
    g.gameManager().GameStage = c.stage;
    reachResult(g);
    g.mg().btnResult(2);
    EXPECT_EQ(g.mg().gameState(), GAME_STATE::POPUPEXIT);
    EXPECT_EQ(g.mg().exit().popupKind(), nail::kExitToGuest);
    EXPECT_EQ(g.runtime().clock().timeScale(), 0.0f);
    g.mg().exitGame();
    EXPECT_EQ(g.runtime().clock().timeScale(), 1.0f);
    g.frames(2);
    ASSERT_EQ(g.runtime().sceneName(), "GuestsatisfactionScene");
    g.runtime().trace().clear();
    g.frames(1);  // the guest's first frame
    auto& guest = g.runtime().find("Guest")->requireComponent<engine::SkeletonView>();
    EXPECT_EQ(guest.currentSkin(), "guest" + std::to_string(c.stage + 1));
    EXPECT_EQ(guest.current().animation, "ending");
    EXPECT_EQ(guest.current().loop, true);
    // The salon's music goes on: nothing stops or starts it here; the only sound is her cheer.
    EXPECT_EQ(g.trace().count({{"event", "sound-stop"}}), 0);
    EXPECT_EQ(g.trace().count({{"event", "sound"}}), 1);
    EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "cheer"}, {"kind", "effect"}}), 1);

    g.frames(178);  // 2.98 s of the visit
    EXPECT_EQ(g.gameManager().GameStage, c.stage);
    g.frames(2);
    EXPECT_EQ(g.gameManager().GameStage, c.next);
    EXPECT_EQ(g.trace().count({{"event", "stage"}}), c.next != c.stage ? 1 : 0);
    EXPECT_EQ(g.trace().count({{"event", "transition"}, {"phase", "fill"}}), 1);
    EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "shopbgm"}, {"kind", "music"}}), 1);
    g.frames(200);
    EXPECT_EQ(g.runtime().sceneName(), "MainMenu2Scene");
    EXPECT_EQ(g.gameManager().GameStage, c.offered);
    EXPECT_TRUE(g.runtime().find("Btn" + std::to_string(c.stage + 1))->findPath("Done")->activeSelf());
    EXPECT_EQ(g.errors(), 0);
  }
}

TEST(LeavingTheSalon, AGuestVisitEnteredCoveredFinishesOnce) {
  ShippedSalon g;
  g.gameManager().GameStage = 1;
  g.frames(1);
  // Cover the screen towards the guest, as a fill with a scene name does.
  g.transition().startTransition(nail::TransitionKind::Fill, "GuestsatisfactionScene");
  g.frames(200);
  ASSERT_EQ(g.runtime().sceneName(), "GuestsatisfactionScene");
  // The reveal runs and its end starts a second wait; only one finish advances the stage.
  g.frames(60 * 6);
  EXPECT_EQ(g.gameManager().GameStage, 2);
  EXPECT_EQ(g.trace().count({{"event", "stage"}}), 1);
  EXPECT_EQ(g.trace().count({{"event", "sound"}, {"clip", "shopbgm"}}), 1);
  EXPECT_EQ(g.runtime().sceneName(), "MainMenu2Scene");
}

}  // namespace

namespace {

// The result keeps what it drew of the finished hand, and the guest's room shows that picture on her card;
// a run that draws nothing keeps nothing and the card stays hidden.
TEST(LeavingTheSalon, TheGuestsRoomShowsTheResultsPictureOfTheHand) {
  ShippedSalon g("", {.host = {.draw = true}});
  reachResult(g);
  const engine::PictureRef& hand = g.gameManager().FinishedHand;
  ASSERT_TRUE(hand);
  EXPECT_EQ(hand->width(), 1000);
  EXPECT_EQ(hand->height(), 740);
  // It was kept once the tiles had gone: its middle (the still palm; the window lies 20 + 30 px below the
  // screen's) is what the result shows now, and the window is not one plain colour.
  const engine::Image& pixels = hand->image();
  const engine::Image now = g.runtime().renderer()->capture();
  for (const auto& [x, y] : {std::pair{500, 370}, std::pair{450, 420}}) {
    const engine::Rgba8 kept = pixels.pixel(x, y), shown = now.pixel(460 + x, 220 + y);
    EXPECT_TRUE(kept.r == shown.r && kept.g == shown.g && kept.b == shown.b) << x << ", " << y;
  }
  const engine::Rgba8 corner = pixels.pixel(0, 0), middle = pixels.pixel(500, 370);
  EXPECT_FALSE(corner.r == middle.r && corner.g == middle.g && corner.b == middle.b);

  g.mg().btnResult(2);
  g.mg().exitGame();
  g.frames(3);
  ASSERT_EQ(g.runtime().sceneName(), "GuestsatisfactionScene");
  engine::SceneObject* card = g.runtime().find("HandCard");
  ASSERT_TRUE(card);
  auto& look = card->findPath("Hand")->requireComponent<engine::SpriteRenderer>();
  EXPECT_EQ(look.sprite.get(), hand.get());
  // Fitted into the card's window.
  EXPECT_LE(hand->width() * look.object().localScale().x, 400.5f);
  EXPECT_LE(hand->height() * look.object().localScale().y, 296.5f);
  EXPECT_EQ(g.errors(), 0);
}

TEST(LeavingTheSalon, WithoutDrawingTheGuestsCardStaysHidden) {
  ShippedSalon g;
  reachResult(g);
  EXPECT_FALSE(g.gameManager().FinishedHand);
  g.mg().btnResult(2);
  g.mg().exitGame();
  g.frames(3);
  ASSERT_EQ(g.runtime().sceneName(), "GuestsatisfactionScene");
  EXPECT_EQ(g.runtime().find("HandCard"), nullptr);  // inactive
  EXPECT_EQ(g.errors(), 0);
}

}  // namespace
