// The title screen on the shipped scene: the title picture and texts in the start language, the music, the
// start controls and the start animation's end, the promotion panel and its links, the maker's link, and what
// the exit confirmation's pause holds back.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/game_links.hpp"
#include "flow/image_bg_script.hpp"
#include "flow/title_manager_script.hpp"
#include "platform/animator.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/resources.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using nail::TitleManagerScript;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A headless run with the device language `language` (as --lang gives it).
class TitleRun {
 public:
  // The device language goes into the host description before the host is built, so a test that
  // needs another language builds another TitleRun. `content` defaults to the build's assets; a
  // test with a scene of its own passes its own folder.
  explicit TitleRun(const std::string& language, std::string content = testing_support::assetsDir()) {
    engine::HostDesc desc = testing_support::testHostDesc(std::move(content), 1, {});
    desc.app.language = language;
    host_ = std::make_unique<engine::Host>(testing_support::fullRegistry(), desc);
    // The log is one instance shared by every test in the process. Clearing it here makes a later
    // error count cover this run alone.
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
    // The queries below read the trace back after the frames have run, so its lines have to be
    // kept.
    runtime().trace().setKeepLines(true);
  }
  engine::Runtime& runtime() { return host_->runtime(); }
  // Frames count from 0, so the first n calls to step cover frames 0 to n-1. An input written for
  // frame 10 has been handled after frames(11), and a tap, which clicks on its release one frame
  // later, after frames(12).
  void frames(int n) {
    for (int i = 0; i < n; ++i)
      runtime().step();
  }
  // The host receives a bare pointer, so the parsed script is held in `script_` to stay alive
  // while the frames read it. Each script line is a frame number, an action and, for a tap, the
  // object's name.
  void play(const std::string& script) {
    script_ = std::make_unique<engine::ScriptInput>(engine::ScriptInput::parse(script, "title.input"));
    host_->setInputSource(script_.get());
  }
  // Looked up anew on each call and dereferenced unchecked: use it while the loaded scene has an
  // object named TitleManager.
  TitleManagerScript& title() {
    return runtime().find("TitleManager")->requireComponent<TitleManagerScript>();
  }
  // The trace's events named `event`, parsed.
  std::vector<json> events(const std::string& event) {
    return testing_support::TraceQuery(runtime().trace()).named(event);
  }

  // The clips of the trace's "sound" events, in order.
  std::vector<std::string> sounds() {
    // Music is traced as a "sound" event too, which is why the lists expected below begin with
    // "titlebgm".
    std::vector<std::string> out;
    for (const json& j : events("sound"))
      out.push_back(j["clip"]);
    return out;
  }
  std::vector<std::string> links() {
    std::vector<std::string> out;
    for (const json& j : events("link"))
      out.push_back(j["url"]);
    return out;
  }
  // "object:state" of every animator state played, in order.
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const json& j : events("anim"))
      out.push_back(j["object"].get<std::string>() + ":" + j["state"].get<std::string>());
    return out;
  }

 private:
  std::unique_ptr<engine::Host> host_;
  std::unique_ptr<engine::ScriptInput> script_;
};

// An image without a sprite gives an empty string, so a missing picture fails the comparison
// instead of crashing. The object itself must exist.
std::string picturePathOf(engine::Runtime& runtime, const std::string& object) {
  const engine::UIImage& image = runtime.find(object)->requireComponent<engine::UIImage>();
  return image.sprite ? image.sprite->path() : std::string();
}

}  // namespace

TEST(TitleScreen, TheTitlePictureAndTextsFollowTheLocaleTheDeviceLanguageStartsIn) {
  struct Case {
    const char* language;  // as --lang gives it
    const char* locale;    // the locale the game starts in
    const char* title;     // the title picture's code
  };
  // The texts use the locale, the title picture a code of its own: "de_DE" starts in "de" and
  // shows German texts, but the "en" picture. "zh" without a region matches neither Chinese locale
  // and starts in English.
  const std::vector<Case> cases = {
      {"ko", "ko", "ko"}, {"zh_TW", "zh-hant", "tw"}, {"zh_CN", "zh-hans", "cn"}, {"ja_JP", "ja", "ja"},
      {"vi", "vi", "vi"}, {"th_TH", "th", "th"},      {"de_DE", "de", "en"},      {"id", "id", "en"},
      {"es", "es", "en"}, {"en_US", "en", "en"},      {"fr_CA", "fr", "en"},      {"zh", "en", "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TitleRun run(c.language);
    run.runtime().loadSceneNow("TitleScene");
    run.frames(2);
    const std::string title = std::string("Title/") + c.title + "/T_1";
    EXPECT_EQ(picturePathOf(run.runtime(), "Image_1"), title);
    // The size is the same for every language, so changing the picture must not resize its
    // rectangle.
    const engine::UIRect& rect = run.runtime().find("Image_1")->requireComponent<engine::UIRect>();
    EXPECT_EQ(rect.size.x, 1100.0f);
    EXPECT_EQ(rect.size.y, 460.0f);
    EXPECT_EQ(picturePathOf(run.runtime(), "StartLabel"), std::string("Text/") + c.locale + "/menu.start");
    EXPECT_EQ(picturePathOf(run.runtime(), "MakerLabel"),
              std::string("Text/") + c.locale + "/title.moreGames");
    // The title picture is set once; found, and only once.
    std::vector<json> titles;
    // Other images trace "picture" events as well, so the list is narrowed to the title's own
    // before counting.
    for (const json& j : run.events("picture"))
      if (j["object"] == "Image_1") titles.push_back(j);
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0]["path"], title);
    EXPECT_EQ(titles[0]["found"], true);
  }
}

TEST(TitleScreen, OpensWithTheTitleMusicAndTheBottlesDance) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.frames(1);
  const std::vector<json> sounds = run.events("sound");
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0]["clip"], "titlebgm");
  EXPECT_EQ(sounds[0]["kind"], "music");
  EXPECT_EQ(sounds[0]["speed"], 1.0);
  // The order matters: the background's state is played before the sky's.
  const std::vector<std::string> states = {"ImageBG:TitleAni", "Sky:drift"};
  EXPECT_EQ(run.states(), states);
}

TEST(TitleScreen, TheStartButtonPlaysStartAniWhoseEndClicksAndLoadsTheMainMenu) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 tap-object BtnStart\n");
  // Frames 0 to 11: the press falls in frame 10 and the click in frame 11, which plays StartAni
  // and the first "button" sound.
  run.frames(12);
  EXPECT_EQ(run.states().back(), "ImageBG:StartAni");
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  // The state began in frame 11 (the tap's release) with that frame's advance; its end event at 1.5 s fires
  // with the 90th advance, in frame 100, and the load it asks for completes at the end of the next frame.
  run.frames(88);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  run.frames(1);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button", "button"}));
  run.frames(1);
  // The first scene event is the title's own load, so the main menu's is the second.
  const std::vector<json> scenes = run.events("scene");
  ASSERT_EQ(scenes.size(), 2u);
  EXPECT_EQ(scenes[1]["frame"], 101);
  EXPECT_EQ(scenes[1]["name"], "MainMenuScene");
}

TEST(TitleScreen, TheRoundStartControlPlaysTitleAniWithAClickAndStaysOnTheTitle) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 tap-object BtnStart2\n");
  // Far longer than the 90 advances after which StartAni's end would load the menu, so a single
  // scene event shows that this control starts no load.
  run.frames(200);
  EXPECT_EQ(run.states(), (std::vector<std::string>{"ImageBG:TitleAni", "Sky:drift", "ImageBG:TitleAni"}));
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  EXPECT_EQ(run.events("scene").size(), 1u);
}

TEST(TitleScreen, ThePromotionPanelOpensAndClosesInTurnWithoutAClick) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 tap-object Tab\n40 tap-object Tab\n70 tap-object Tab\n");
  // Stops at frame 39, before the second tap. The first one clicked in frame 11, which leaves the
  // opening animation time to bring the panel to rest at x 870, 180 units left of its closed
  // place.
  run.frames(40);
  engine::SceneObject& panel = *run.runtime().find("AdScrollView");
  EXPECT_EQ(run.title().scrollVal, 1);
  EXPECT_EQ(panel.localPosition().x, 870.0f);
  EXPECT_FALSE(panel.findPath("Tab/TabOpen")->activeSelf());
  EXPECT_TRUE(panel.findPath("Tab/TabClose")->activeSelf());
  // Up to frame 69: the second tap clicked in frame 41 and the panel is back at 1050.
  run.frames(30);
  EXPECT_EQ(run.title().scrollVal, 0);
  EXPECT_EQ(panel.localPosition().x, 1050.0f);
  EXPECT_TRUE(panel.findPath("Tab/TabOpen")->activeSelf());
  // Frame 71 holds the third click. The value flips at once while the panel has barely begun to
  // move, so its position is not checked here.
  run.frames(2);
  EXPECT_EQ(run.title().scrollVal, 1);
  const std::vector<std::string> states = {"ImageBG:TitleAni", "Sky:drift", "AdScrollView:ScrollOpen",
                                           "AdScrollView:ScrollClose", "AdScrollView:ScrollOpen"};
  EXPECT_EQ(run.states(), states);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm"}));
}

TEST(TitleScreen, EachPromotedItemOpensItsLinkAndOtherIndexesOpenNothing) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  // Through the panel: open it, then tap the third item.
  run.play("5 tap-object Tab\n40 tap-object Item3\n");
  // The panel's tap clicks in frame 6 and the item's in frame 41. The wait between them lets the
  // panel slide out before the item is tapped. Item3 stands for index 2, as the indexes count from
  // 0.
  run.frames(45);
  EXPECT_EQ(run.links(), (std::vector<std::string>{std::string(nail::kPromotedLinks[2])}));
  for (int idx : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 100})
    run.title().onAdClick(idx);
  // The tapped link comes first, then each link once in index order. An index outside the list,
  // such as -1, would show up here as an extra entry if it opened something.
  std::vector<std::string> expected = {std::string(nail::kPromotedLinks[2])};
  for (std::string_view link : nail::kPromotedLinks)
    expected.push_back(std::string(link));
  EXPECT_EQ(run.links(), expected);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm"}));
}

TEST(TitleScreen, TheMakersButtonClicksAndOpensTheMakersPage) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 tap-object BtnMaker\n");
  // The click falls in frame 11, the last of these twelve, and both the sound and the link are
  // traced in it.
  run.frames(12);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  EXPECT_EQ(run.links(), (std::vector<std::string>{std::string(nail::kStoreLink)}));
}

TEST(TitleScreen, WhilePausedTheStartControlsTheMakersLinkAndTheEndEventDoNothingButThePanelWorks) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.frames(2);
  TitleManagerScript& title = run.title();
  // The flag is set by hand, with no question open, so the handlers called next are tested against
  // the flag alone.
  title.isPause = true;
  title.OnStartBtn();
  title.OnStartBtn2();
  title.BtnYoutube();
  title.StartAniEnd2();
  // A load asked for by the end event would complete at the end of the next frame, so two frames
  // are enough to reveal one.
  run.frames(2);
  EXPECT_EQ(run.states(), (std::vector<std::string>{"ImageBG:TitleAni", "Sky:drift"}));
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm"}));
  EXPECT_TRUE(run.links().empty());
  // The panel's handlers act despite the flag, and their state and link are traced during the
  // call, with no frame in between.
  title.OnAdScroll();
  title.onAdClick(6);
  EXPECT_EQ(run.states().back(), "AdScrollView:ScrollOpen");
  EXPECT_EQ(run.links(), (std::vector<std::string>{std::string(nail::kPromotedLinks[6])}));
  // Longer than StartAni's 90 advances, so an animation started in spite of the pause would have
  // reached its end and loaded the menu by now.
  run.frames(120);
  EXPECT_EQ(run.events("scene").size(), 1u);
}

TEST(TitleScreen, ATitleWithoutImage1StaysAsAuthored) {
  // Declared before the run, so it is destroyed after it and the content folder outlasts the host
  // reading it.
  testing_support::TempDir dir;
  const fs::path assets = testing_support::assetsDir();
  // The large folders are linked, while "scenes" is a real folder, so the test's scene can be
  // written there without touching the build's assets.
  for (const char* folder : {"art", "sounds", "locale", "animations"})
    fs::create_directory_symlink(assets / folder, dir.path() / folder);
  fs::create_directories(dir.path() / "scenes");
  fs::copy_file(assets / "scenes" / "_services.json", dir.path() / "scenes" / "_services.json");
  fs::copy_file(assets / "stages.json", dir.path() / "stages.json");
  // A locale whose title picture the build does not draw (its picture code names no folder).
  const std::string scene = R"({"include": ["_services"], "objects": [
      {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"name": "Logo", "id": "logo", "children": [
          {"name": "Picture", "components": [{"type": "Image", "sprite": "Title/ko/T_1"}]}]}]},
      {"name": "TitleManager", "components": [{"type": "TitleManagerScript", "TitleObject": "logo"}]}]})";
  dir.write("scenes/NoImage.json", scene);
  // The picture is authored as the Korean one and the run starts in Japanese, which has its own
  // title. Had the script replaced it, the path would read "Title/ja/T_1".
  TitleRun run("ja", dir.path().string());
  run.runtime().loadSceneNow("NoImage");
  run.frames(2);
  EXPECT_EQ(picturePathOf(run.runtime(), "Picture"), "Title/ko/T_1");
  EXPECT_TRUE(run.events("picture").empty());
  // A title object with no Image_1 under it is accepted quietly, not reported as an error.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

TEST(TitleScreen, TheLocaleListGivesEveryLocaleATitlePictureByTheLocaleItself) {
  // Traditional Chinese "tw", Simplified "cn", Korean, Vietnamese, Thai and Japanese their own, every other
  // locale the English title: by the locale, not by its position in the list.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"ko", "ko"},      {"en", "en"},      {"id", "en"}, {"vi", "vi"}, {"th", "th"},
      {"zh-hant", "tw"}, {"zh-hans", "cn"}, {"es", "en"}, {"pt", "en"}, {"ja", "ja"},
      {"nl", "en"},      {"fr", "en"},      {"de", "en"}};
  TitleRun run("en");
  engine::Localization& locales = run.runtime().localization();
  // No scene is loaded here, so the locale list is set up directly before it is read.
  locales.initializeNow();
  // Equal sizes are required first: the loop walks `expected`, and a locale added to the list
  // would otherwise go unchecked.
  ASSERT_EQ(locales.availableLocales().size(), expected.size());
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) {
    locales.select(i);
    EXPECT_EQ(locales.selectedCode(), expected[static_cast<std::size_t>(i)].first);
    // The placeholder takes the picture code, not the locale: with "zh-hant" selected the path is
    // "Title/tw/T_1", with "id" it is "Title/en/T_1".
    const std::string path = locales.localizedPath("Title/{code}/T_1");
    EXPECT_EQ(path, "Title/" + expected[static_cast<std::size_t>(i)].second + "/T_1");
    // A path can be well formed and still name no picture, so it is also looked up in the
    // resources.
    EXPECT_TRUE(run.runtime().resources().picture(path)) << path;
  }
}

TEST(TitleScreen, TheBackKeyAsksBeforeQuittingAndTheNextPressClosesTheQuestionOnly) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 back\n20 back\n30 back\n");
  // A back key acts in its own frame, unlike a tap, so frame 10, the eleventh, already opens the
  // question.
  run.frames(11);
  const engine::SceneObject* asking = run.runtime().find("PopupExit");
  ASSERT_NE(asking, nullptr);
  EXPECT_TRUE(run.title().isPause);
  // The time scale stops the game's clock, not the frames: input is still read, which is how the
  // next press can close the question.
  EXPECT_EQ(run.runtime().clock().timeScale(), 0.0f);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  // The second press closes it: the clock runs again, and the same press does not ask again.
  run.frames(10);
  EXPECT_FALSE(run.title().isPause);
  EXPECT_EQ(run.runtime().find("PopupExit"), nullptr);
  EXPECT_EQ(run.runtime().clock().timeScale(), 1.0f);
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  // A third press asks again.
  run.frames(10);
  EXPECT_TRUE(run.title().isPause);
  EXPECT_NE(run.runtime().find("PopupExit"), nullptr);
  std::vector<float> scales;
  for (const json& j : run.events("timescale"))
    scales.push_back(j["value"]);
  // One entry per change: stopped by the first press, running after the second, stopped again by
  // the third. A press that closed and reopened the question would add entries.
  EXPECT_EQ(scales, (std::vector<float>{0, 1, 0}));
}

TEST(TitleScreen, WhileTheQuestionIsOpenTheStartAnimationsEndDoesNothingAndConfirmingQuits) {
  TitleRun run("en");
  run.runtime().loadSceneNow("TitleScene");
  run.play("10 back\n30 tap-object BtnYes\n");
  run.frames(12);
  ASSERT_TRUE(run.title().isPause);
  // Called directly, since the animation is not playing and the question has stopped the clock.
  run.runtime().find("ImageBG")->requireComponent<nail::ImageBGScript>().StartAniEnd2();
  run.frames(5);
  EXPECT_EQ(run.events("scene").size(), 1u);
  // The one "button" sound came from opening the question; the end event must not add its own
  // click.
  EXPECT_EQ(run.sounds(), (std::vector<std::string>{"titlebgm", "button"}));
  // Runs to frame 36, past the confirming click in frame 31.
  run.frames(20);
  EXPECT_TRUE(run.runtime().quitRequested());
  EXPECT_EQ(run.events("quit").size(), 1u);
  EXPECT_TRUE(run.title().isPause);  // confirming calls back nobody
}
