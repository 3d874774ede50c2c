// The shipped main menu, headless: the menu music, the exit confirmation on the back key and its buttons, the
// start button, and the settings popup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/run_program.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "flow/main_menu_script.hpp"
#include "flow/menu_fixture.hpp"
#include "flow/popup_game_exit.hpp"
#include "platform/audio.hpp"
#include "platform/audio_source.hpp"
#include "platform/slider.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using menu_test::Events;
using menu_test::MenuRun;
using nail::MainMenuScript;

namespace {

MainMenuScript& menu(MenuRun& run) {
  return run.controller<MainMenuScript>("MainMenuManager");
}

bool shown(MenuRun& run, const std::string& name) {
  for (const auto& root : run.runtime().roots())
    if (root->name() == name) return root->activeSelf();
  throw std::runtime_error("no top-level object '" + name + "'");
}

TEST(MainMenu, OpensWithTheMenuMusic) {
  MenuRun run("MainMenuScene");
  run.frames(2);
  EXPECT_EQ(run.at(0), (Events{{"sound-stop", "music"}, {"sound", "shopbgm"}, {"scene", "MainMenuScene"}}));
  EXPECT_FALSE(menu(run).isPause);
  EXPECT_FALSE(shown(run, "PopupExit"));
  EXPECT_FALSE(shown(run, "PopupSet"));
  EXPECT_EQ(run.errors(), 0);
}

TEST(MainMenu, TheBackKeyAsksAndTheNextPressOnlyCloses) {
  // The popup comes before the menu's controller in the scene, so its frame step runs first: without the
  // press being consumed the controller would open it again in the same frame.
  MenuRun run("MainMenuScene", "30 back\n40 back\n");
  run.through(30);
  EXPECT_EQ(run.at(30), (Events{{"sound", "button"}, {"timescale", "0"}, {"active", "PopupExit=true"}}));
  EXPECT_TRUE(menu(run).isPause);
  EXPECT_EQ(run.runtime().clock().timeScale(), 0.0f);
  run.through(50);
  EXPECT_EQ(run.at(40), (Events{{"timescale", "1"}, {"active", "PopupExit=false"}}));
  for (int f = 31; f <= 50; ++f)
    if (f != 40) {
      EXPECT_EQ(run.at(f), Events{}) << "frame " << f;
    }
  EXPECT_FALSE(menu(run).isPause);
  EXPECT_FALSE(shown(run, "PopupExit"));
  EXPECT_EQ(run.runtime().clock().timeScale(), 1.0f);
  EXPECT_EQ(run.errors(), 0);
}

TEST(MainMenu, AskingTwiceNeverOpensASecondConfirmation) {
  MenuRun run("MainMenuScene", "30 back\n");
  run.through(31);
  menu(run).openPopupExit();
  menu(run).openPopupExit();
  run.frames(1);
  EXPECT_EQ(run.named("sound").size(), 2u);  // the music and one click
  EXPECT_EQ(run.named("active").size(), 1u);
  EXPECT_EQ(run.named("timescale").size(), 1u);
}

TEST(MainMenu, TheCancelButtonClosesLikeTheBackKey) {
  MenuRun run("MainMenuScene", "30 back\n40 tap-object BtnNo\n");
  run.through(45);
  // The button acts when the pointer goes up on it, the frame after the tap's press.
  EXPECT_EQ(run.at(41), (Events{{"timescale", "1"}, {"active", "PopupExit=false"}}));
  EXPECT_FALSE(menu(run).isPause);
}

TEST(MainMenu, ConfirmingQuitsWithoutTellingTheMenu) {
  MenuRun run("MainMenuScene", "30 back\n40 tap-object BtnYes\n");
  run.frames(600);
  EXPECT_EQ(run.at(41), (Events{{"quit", ""}}));
  EXPECT_EQ(run.runtime().frame(), 41);
  EXPECT_TRUE(menu(run).isPause);
  EXPECT_EQ(run.runtime().clock().timeScale(), 0.0f);
  EXPECT_EQ(run.errors(), 0);
}

TEST(MainMenu, ConfirmingEndsTheProgramWithStatusZeroAtThatFrame) {
  testing_support::TempDir dir;
  dir.write("exit.input", "30 back\n40 tap-object BtnYes\n");
  const testing_support::ProgramResult result =
      testing_support::runProgram(NAILSALON_EXE,
                                  {"--headless", "--scene", "MainMenuScene", "--frames", "600", "--input",
                                   "exit.input", "--trace", "t.jsonl", "--assets", NAILSALON_TEST_ASSETS},
                                  dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const testing_support::TraceQuery trace = testing_support::TraceQuery::file(dir.path() / "t.jsonl");
  ASSERT_GT(trace.size(), 0u);
  EXPECT_EQ(trace.events().back(), nlohmann::json::parse(R"({"frame":41,"event":"quit"})"));
}

TEST(MainMenu, TheStartButtonFillsTowardsTheStageSelectionWithoutAClick) {
  MenuRun run("MainMenuScene", "30 tap-object BtnStart\n40 back\n");
  run.through(31);
  auto& transition = run.transition();
  EXPECT_TRUE(transition.getTransition());
  EXPECT_EQ(transition.sceneName, "MainMenu2Scene");
  EXPECT_EQ(run.named("sound").size(), 1u);  // the music only
  // While the tiles fall the back key does nothing and the start button is not taken again.
  run.through(41);
  EXPECT_FALSE(menu(run).isPause);
  EXPECT_FALSE(shown(run, "PopupExit"));
  EXPECT_EQ(run.named("sound").size(), 1u);
}

TEST(MainMenu, TheStartButtonWaitsWhileTheConfirmationIsOpen) {
  MenuRun run("MainMenuScene", "30 back\n40 tap-object BtnStart\n");
  run.through(45);
  // The dimmed screen shields the button, and the operation itself refuses too.
  EXPECT_EQ(run.at(41), Events{});
  menu(run).OnStartBtn();
  EXPECT_FALSE(run.transition().getTransition());
}

TEST(MainMenu, TheSettingsPopupDoesNotPauseTheMenu) {
  MenuRun run("MainMenuScene", "30 tap-object BtnSettings\n40 back\n50 back\n60 tap-object BtnClose\n");
  run.through(31);
  EXPECT_EQ(run.at(31), (Events{{"sound", "button"}, {"active", "PopupSet=true"}}));
  EXPECT_FALSE(menu(run).isPause);
  run.through(40);
  EXPECT_EQ(run.at(40), (Events{{"sound", "button"}, {"timescale", "0"}, {"active", "PopupExit=true"}}));
  run.through(61);
  EXPECT_EQ(run.at(61), (Events{{"sound", "button"}, {"active", "PopupSet=false"}}));
  EXPECT_EQ(run.errors(), 0);
}

TEST(MainMenu, TheSettingsPopupClosesWithAClickEvenWhileAsking) {
  MenuRun run("MainMenuScene", "30 tap-object BtnSettings\n40 back\n");
  run.through(41);
  const std::size_t sounds = run.named("sound").size();
  menu(run).startPopupSet();  // refused while asking: no click
  EXPECT_EQ(run.named("sound").size(), sounds);
  menu(run).cancelPopupSet();
  EXPECT_EQ(run.named("sound").size(), sounds + 1);
  EXPECT_FALSE(shown(run, "PopupSet"));
  menu(run).cancelPopupSet();  // closing a closed popup still clicks
  EXPECT_EQ(run.named("sound").size(), sounds + 2);
}

TEST(ExitPopup, CancelledWithoutAnOwnerStillRestartsTheClock) {
  MenuRun run("MainMenuScene", "30 back\n");
  run.through(31);
  auto& popup = run.controller<nail::PopupGameExit>("PopupExit");
  popup.SetCallback(nullptr);
  popup.onCancel();
  EXPECT_EQ(run.runtime().clock().timeScale(), 1.0f);
  EXPECT_FALSE(shown(run, "PopupExit"));
  EXPECT_TRUE(menu(run).isPause);  // nobody told the menu
}

TEST(ExitPopup, AnOwnerWithoutAPopupFailsBeforeAnythingHappens) {
  MenuRun run("MainMenuScene");
  run.frames(1);
  menu(run).PopupExit = {};
  const std::size_t events = run.trace().size();
  EXPECT_THROW(menu(run).openPopupExit(), engine::AccessError);
  EXPECT_EQ(run.trace().size(), events);
  EXPECT_FALSE(menu(run).isPause);
}

}  // namespace

namespace {

engine::SceneObject& inPopup(MenuRun& run, const std::string& path) {
  for (const auto& root : run.runtime().roots())
    if (root->name() == "PopupSet" && !root->isDestroyPending())
      if (engine::SceneObject* o = root->findPath(path)) return *o;
  throw std::runtime_error("no '" + path + "' in PopupSet");
}

float channelVolume(MenuRun& run, bool music) {
  nail::SoundManager& sound = nail::Singleton<nail::SoundManager>::Instance(run.runtime());
  return (music ? sound.bgmSource : sound.effectSource)->channel().volume();
}

// The effect slider's track runs from x 790 to 1250 at y 600 on the screen, the music slider's at y 420.
TEST(SettingsPopup, TheSlidersShowAndSetTheServiceVolumes) {
  MenuRun run("MainMenuScene",
              "10 tap-object BtnSettings\n"
              "20 down 905 600\n21 up 905 600\n"                     // a quarter of the effect track
              "30 down 800 420\n31 move 700 420\n32 up 700 420\n");  // dragged past the music track's start
  run.through(12);
  auto& effect = inPopup(run, "Panel/EffectVolume/Slider").requireComponent<engine::Slider>();
  auto& music = inPopup(run, "Panel/MusicVolume/Slider").requireComponent<engine::Slider>();
  EXPECT_FLOAT_EQ(effect.value(), 1.0f);
  EXPECT_FLOAT_EQ(music.value(), 0.8f);  // the music source's authored volume
  EXPECT_FLOAT_EQ(inPopup(run, "Panel/MusicVolume/Slider/Fill").localScale().x, 0.8f);

  run.through(25);
  EXPECT_FLOAT_EQ(effect.value(), 0.25f);
  EXPECT_FLOAT_EQ(channelVolume(run, false), 0.25f);
  EXPECT_FLOAT_EQ(inPopup(run, "Panel/EffectVolume/Slider/Fill").localScale().x, 0.25f);
  EXPECT_EQ(run.named("pref"), (std::vector<std::pair<std::int64_t, menu_test::Short>>{
                                   {20, {"pref", "EffectMuted=0"}}, {20, {"pref", "EffectVolume=250"}}}));
  // Letting go of the effects slider plays the click at the level chosen.
  EXPECT_EQ(run.at(21), (Events{{"sound", "button"}}));

  run.through(35);
  EXPECT_FLOAT_EQ(music.value(), 0.0f);
  EXPECT_FLOAT_EQ(channelVolume(run, true), 0.0f);
  EXPECT_TRUE(inPopup(run, "Panel/MusicVolume/Icon/MusicMuted").activeSelf());
  EXPECT_FALSE(inPopup(run, "Panel/EffectVolume/Icon/EffectMuted").activeSelf());
  // The press on the track's start set a little volume, the drag past it silence.
  EXPECT_EQ(run.at(30), (Events{{"pref", "BGMMuted=0"}, {"pref", "BGMVolume=22"}}));
  EXPECT_EQ(run.at(31),
            (Events{{"pref", "BGMMuted=1"}, {"pref", "BGMVolume=0"}, {"active", "MusicMuted=true"}}));
  // The music slider clicks nothing: the music is heard as it moves.
  EXPECT_EQ(run.at(32), (Events{}));
  EXPECT_EQ(run.errors(), 0);
}

TEST(SettingsPopup, TheSlidersReachTheServiceThatSurvivedTheLoads) {
  // Back in the menu a second time, the scene's own copy of the service is gone: the sliders still reach the
  // one that came through the loads, and show its volume.
  MenuRun run("MainMenuScene");
  run.frames(1);
  nail::Singleton<nail::SoundManager>::Instance(run.runtime()).SetEffectVolume(0.5f);
  run.runtime().requestSceneLoad("MainMenuScene");
  run.frames(3);
  ASSERT_EQ(run.named("scene").size(), 2u);
  menu(run).startPopupSet();
  run.frames(1);
  auto& effect = inPopup(run, "Panel/EffectVolume/Slider").requireComponent<engine::Slider>();
  EXPECT_FLOAT_EQ(effect.value(), 0.5f);
  effect.setValue(0.75f);
  EXPECT_FLOAT_EQ(channelVolume(run, false), 0.75f);
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace

namespace {

TEST(SettingsPopup, AVolumeControlOfAnUnknownKindIsAContentError) {
  testing_support::TempDir dir;
  dir.write("scenes/Loud.json", R"({"objects": [{"name": "Knob", "components": [
      {"type": "UIRect", "size": [460, 44]}, {"type": "Slider"},
      {"type": "SoundVolumeControl", "kind": "loud"}]}]})");
  testing_support::Headless run(dir.path().string());
  run.runtime.loadSceneNow("Loud");
  const std::vector<nlohmann::json> events = testing_support::TraceQuery(run.runtime.trace()).events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], nlohmann::json::parse(
                           R"({"frame":0,"event":"error","handler":"SoundVolumeControl.onCreate on 'Knob'",
              "message":"SoundVolumeControl on 'Knob': kind 'loud' is neither \"effect\" nor \"music\""})"));
  EXPECT_EQ(events[1], nlohmann::json::parse(R"({"frame":0,"event":"scene","name":"Loud"})"));
}

}  // namespace
