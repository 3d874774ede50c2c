// The content linter: one bad action message at a time in a small salon, a clean message, broken scenes, and
// the shipped content passing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "salon/lint_fixture.hpp"

namespace {

namespace fs = std::filesystem;
using salon_test::LintContent;

}  // namespace

TEST(ContentCheck, EachBadRecordIsOneFindingNamingFileClipTimeAndRecord) {
  struct Case {
    const char* message;
    const char* problem;
  } cases[] = {
      {"nope/1", "unknown keyword 'nope'"},
      {"nextani/1", "too few fields: 'nextani' needs 3, the record has 2"},
      {"nextani/x//ani1", "field 1 'x' is not a whole number"},
      {"nextani/12//ani1", "object index 12 is outside mainObjects (11 entries)"},
      {"nextani/4//ani1", "object index 4 is an empty entry of mainObjects"},
      {"nextani/1//missing", "the animator of 'StepA' has no state 'missing'"},
      {"exeani/1/FoamObject/ani1", "'FoamObject' has no animator to play 'ani1'"},
      {"hide/1/NoSuchChild", "no node named 'NoSuchChild' under object 1 ('StepA')"},
      {"show/30/NoPanel", "no node named 'NoPanel' under the main canvas"},
      {"show/-1/Nobody", "no node named 'Nobody' in the scene"},
      {"show/2/0/0/0/0/missing", "the animator of 'StepB' has no state 'missing'"},
      {"guide/1/0/FoamObject/NoHint/nextani/1//ani1", "the animator of 'StepA' has no state 'NoHint'"},
      {"guide/1/0/Nothing/FoamShake/nextani/1//ani1", "no node named 'Nothing' with a 2D collider"},
      {"guide/1/0/Anchor1/FoamShake/nextani/1//ani1", "no node named 'Anchor1' with a 2D collider"},
      {"guide/2/1/T2/NoAnchor/nextani/2//ani1", "the hint anchor 'NoAnchor' is not under object 2"},
      {"guide/6/2/MPos/6/nextani/6//close", "finger count 6 is outside 0 to 5"},
      {"guide/7/2/XPos/1/nextani/6//close", "the finger anchor 'XPos_1' is not under object 7"},
      {"guide/1/0/FoamObject/FoamShake/nextani/10//ani1", "'Dryer' has no BaseObjectScript"},
      {"guide/1/0/FoamObject/FoamShake/nextani/2", "too few fields: 'guide' needs 9, the record has 7"},
      {"guide/1/3/FoamObject/FoamShake/none", "guide kind 3 shows no hint"},
      {"func/Nope", "unknown func operation 'Nope'"},
      {"func/PopupAni", "too few fields: 'func' needs 3, the record has 2"},
      {"changeBG/1", "background picture 'MainGame/bg_zoom' has no asset"},
      {"snd/nosuch/1/1/0", "sound 'nosuch' is not in the sound table"},
      {"snd/foam/1/on/0", "field 3 'on' is not a whole number"},
      {"delay/x/nextani/1/StepA/ani1", "delay time 'x' is not a number"},
      {"delay/5/exeani/1/StepA/ani1", "the deferred action 'exeani' does nothing"},
      {"delay/5/nextani/1//ani1",
       "a deferred action always looks its child name up: an empty one finds nothing"},
      {"delay/5/nextani/1/StepA", "too few fields: the deferred action needs 6, the record has 5"},
      {"delay/5/nextani/-1/StepC/missing", "the animator of 'StepC' has no state 'missing'"},
  };
  for (const Case& c : cases) {
    LintContent content(std::string("nextani/1//ani1||") + c.message);
    EXPECT_EQ(content.check(), 1) << c.message;
    const std::string line =
        std::string(
            "animations/Fx.json: controller 'Actor': clip 'bad' at 0.5 s (object 'Actor', "
            "scenes/Salon.json): "
            "record '") +
        c.message + "': " + c.problem;
    EXPECT_NE(content.output.find(line), std::string::npos) << "expected: " << line << "\ngot:\n"
                                                            << content.output;
    EXPECT_NE(content.output.find(", 1 finding\n"), std::string::npos) << content.output;
  }
}

TEST(ContentCheck, CleanMessagesAndOtherProblems) {
  LintContent clean(
      "nextani/1//ani1|show/30/Panel|changeBG/2|snd/foam/1/1/0|snd/playbgm/0/0/0|func/FingerEnd|aniend|paint|"
      "guide/6/2/MPos/5/nextani/6//close|delay/5/nextani/-1/StepC/end|show/2/0/0/0/0/ani1|result");
  EXPECT_EQ(clean.check(), 0) << clean.output;
  EXPECT_NE(clean.output.find("content check: 2 scenes, "), std::string::npos) << clean.output;
  EXPECT_NE(clean.output.find(", 0 findings\n"), std::string::npos) << clean.output;

  LintContent unreceived("", "noSuchOperation");
  EXPECT_EQ(unreceived.check(), 1);
  EXPECT_NE(unreceived.output.find("calls 'noSuchOperation', which no component of 'Actor' has"),
            std::string::npos)
      << unreceived.output;

  // A scene that cannot be built is a finding naming its file; fragments alone are not scenes.
  LintContent broken("aniend");
  broken.dir.write("scenes/Broken.json", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})");
  EXPECT_EQ(broken.check(), 1);
  EXPECT_NE(broken.output.find("scenes/Broken.json: objects[0].components[0]: unknown component type 'Nope'"),
            std::string::npos)
      << broken.output;
  fs::remove(broken.dir.path() / "scenes" / "Salon.json");
  fs::remove(broken.dir.path() / "scenes" / "Broken.json");
  fs::remove(broken.dir.path() / "scenes" / "StartScene.json");
  EXPECT_EQ(broken.check(), 1);
  EXPECT_NE(broken.output.find("content check: no scenes in"), std::string::npos) << broken.output;
}

TEST(ContentCheck, ASalonWithoutItsControllerIsOneFindingForAllItsMessages) {
  LintContent content("nextani/1//ani1");
  std::ifstream file(content.dir.path() / "scenes" / "Salon.json");
  std::string scene{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::string manager = R"({"name": "MainGameManager", "components")";
  scene.replace(scene.find(manager), manager.size(), R"({"name": "Somebody", "components")");
  content.dir.write("scenes/Salon.json", scene);
  EXPECT_EQ(content.check(), 1);
  // Every message still counts; the finding is said once, at the first message the scene's relays drop.
  EXPECT_EQ(content.output,
            "animations/Fx.json: controller 'Hand': clip 'finger1Close' at 0.1 s (object 'Hand', "
            "scenes/Salon.json): the scene has no active 'MainGameManager' with a MainGameScript; its relays "
            "drop every message\ncontent check: 2 scenes, 9 action messages, 1 finding\n");
}

TEST(ContentCheck, TrayButtonsNameIndicesOfTheControllersTables) {
  LintContent content("nextani/1//ani1");
  // The small salon has one stage of one polish and no bead colours.
  const auto bound = [](const std::string& name, const std::string& op, int arg) {
    return R"({"name": ")" + name +
           R"(", "components": [{"type": "UIRect"}, {"type": "Button", "onClick": [{"target": "MainGameManager", )"
           R"("component": "MainGameScript", "op": ")" +
           op + R"(", "arg": )" + std::to_string(arg) + "}]}]}";
  };
  std::string scene = salon_test::salonScene();
  const std::string panel = R"({"name": "Panel"})";
  scene.replace(scene.find(panel), panel.size(),
                R"({"name": "Panel", "active": false, "children": [)" +
                    bound("Polish0", "selectManicure", 0) + ", " + bound("Polish1", "selectManicure", 1) +
                    ", " + bound("Shape5", "selectBeads", 5) + ", " + bound("Shape6", "selectBeads", 6) +
                    ", " + bound("ShapeMinus", "selectBeads", -1) + ", " +
                    bound("Colour0", "selectBeadsColor", 0) + ", " + bound("Skip", "onBtnSkip", 9) + "]}");
  content.dir.write("scenes/Salon.json", scene);
  EXPECT_EQ(content.check(), 1);
  const std::vector<std::string> lines{
      "scenes/Salon.json: object 'Polish1': its button calls selectManicure(1), outside the 1 polish of "
      "stage 1",
      "scenes/Salon.json: object 'Shape6': its button calls selectBeads(6), outside the 6 bead shapes of "
      "stage 1",
      "scenes/Salon.json: object 'ShapeMinus': its button calls selectBeads(-1), outside the 6 bead shapes "
      "of stage 1",
      "scenes/Salon.json: object 'Colour0': its button calls selectBeadsColor(0), outside the 0 colours of "
      "BeadsColors",
      "content check: 2 scenes, 8 action messages, 4 findings"};
  std::istringstream out(content.output);
  std::vector<std::string> got;
  for (std::string line; std::getline(out, line);)
    got.push_back(line);
  EXPECT_EQ(got, lines);
}

TEST(ContentCheck, TheShippedContentPasses) {
  std::ostringstream out;
  EXPECT_EQ(nail::runContentCheck(testing_support::fullRegistry(), testing_support::assetsDir(), out), 0)
      << out.str();
  EXPECT_NE(out.str().find(", 0 findings\n"), std::string::npos) << out.str();
}

// A sound file that cannot be read is a finding where the check opens the sound tables' files: the full
// check, and a run's check of the scene it starts on (a run itself opens each file only when it first plays
// it). The finding names the scene's table field, the table, the entry and the reason. The other scenes a run
// checks need their sound files only to be there.
TEST(ContentCheck, ASoundFileThatCannotBeReadIsAFindingWhereverTheSoundsAreOpened) {
  LintContent content("nextani/1//ani1");
  const fs::path dir = content.dir.path();
  const std::string assets = dir.string();
  fs::remove(dir / "sounds");
  fs::copy(fs::path(testing_support::assetsDir()) / "sounds", dir / "sounds", fs::copy_options::recursive);
  const std::string table =
      "scenes/_services.json: objects[1].components[0](SoundManager).soundContainer: "
      "sounds/clips.json: audios[0].clip: ";
  const auto& registry = testing_support::fullRegistry();
  struct Case {
    const char* what;
    std::function<int(std::ostream&)> check;
  };
  const Case full{"--check", [&](std::ostream& out) { return nail::runContentCheck(registry, assets, out); }};
  const Case startsInSalon{"a run starting in the salon", [&](std::ostream& out) {
                             return nail::checkBeforeRun(registry, assets, "Salon", out);
                           }};
  const Case startsElsewhere{"a run starting on the empty start scene", [&](std::ostream& out) {
                               return nail::checkBeforeRun(registry, assets, "StartScene", out);
                             }};
  // The lines of the check's output that start with `start`.
  auto linesOf = [](const Case& c, const std::string& start, int& status) {
    std::ostringstream out;
    status = c.check(out);
    std::istringstream in(out.str());
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);)
      if (line.rfind(start, 0) == 0) found.push_back(line);
    return found;
  };

  content.dir.write("sounds/button.ogg", "RIFF....WAVEnot a sound");
  const std::string unreadable =
      table + "cannot load sound '" + fs::canonical(dir / "sounds").string() + "/button.ogg': ";
  for (const auto& [c, found] : {std::pair{full, true}, {startsInSalon, true}, {startsElsewhere, false}}) {
    int status = -1;
    EXPECT_EQ(linesOf(c, unreadable, status).size(), found ? 1u : 0u) << c.what;
    EXPECT_EQ(status, found ? 1 : 0) << c.what;
  }

  // A file that is not there is a finding of every check.
  fs::remove(dir / "sounds" / "button.ogg");
  for (const Case& c : {full, startsInSalon, startsElsewhere}) {
    int status = -1;
    EXPECT_EQ(linesOf(c, table + "no sound file 'sounds/button.ogg'", status).size(), 1u) << c.what;
    EXPECT_EQ(status, 1) << c.what;
  }
}

// The browser's first package leaves out every language's texts but the fallback's and names the left-out
// ones in locale/texts-fetched.json: a run's check leaves those to the build; without the file they are
// findings.
TEST(ContentCheck, TextsTheBrowserFetchesLaterAreLeftToTheBuild) {
  testing_support::TempDir dir;
  const fs::path assets = dir.path() / "assets";
  fs::copy(testing_support::assetsDir(), assets, fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(assets / "art" / "Text" / "ko"))
    if (entry.path().filename().string().rfind("settings.languageName", 0) != 0) fs::remove(entry.path());
  const auto& registry = testing_support::fullRegistry();
  struct Case {
    const char* what;
    const char* file;  // locale/texts-fetched.json, or nullptr for none
    int status;
    const char* output;  // a part of what the check writes
  };
  for (const Case& c :
       {Case{"no list", nullptr, 1, "has no picture Text/ko/"},
        Case{"Korean fetched later", R"({"codes": ["ko"]})", 0, ""},
        Case{"another language fetched later", R"({"codes": ["de"]})", 1, "has no picture Text/ko/"},
        Case{"not a list", R"({"codes": "ko"})", 1, "texts-fetched.json: expected {\"codes\""}}) {
    if (c.file)
      std::ofstream(assets / "locale" / "texts-fetched.json") << c.file;
    else
      fs::remove(assets / "locale" / "texts-fetched.json");
    std::ostringstream out;
    EXPECT_EQ(nail::checkBeforeRun(registry, assets.string(), "MainMenuScene", out), c.status)
        << c.what << out.str();
    EXPECT_NE(out.str().find(c.output), std::string::npos) << c.what << ": " << out.str();
  }
}

// A run's check reads the start scene and the other scenes side by side, and tells their findings as one
// reading after the other would: the start scene's first, then the others in name order, a line said by
// several scenes once (the exit panel is included by the stage selection and both menus).
TEST(ContentCheck, ARunsCheckTellsTheStartSceneFirstThenTheOthersInOrderEachLineOnce) {
  testing_support::TempDir dir;
  const fs::path assets = dir.path() / "assets";
  fs::copy(testing_support::assetsDir(), assets, fs::copy_options::recursive);
  for (const char* picture : {"Guest/Room", "UI/IconLeave"})
    fs::remove(assets / "art" / (std::string(picture) + ".png"));
  std::ostringstream out;
  EXPECT_EQ(nail::checkBeforeRun(testing_support::fullRegistry(), assets.string(), "MainMenu2Scene", out), 1);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  ASSERT_GE(lines.size(), 2u) << out.str();
  EXPECT_EQ(lines[0].rfind("scenes/_exit_popup.json: ", 0), 0u) << out.str();
  EXPECT_NE(lines[0].find("no picture 'UI/IconLeave'"), std::string::npos) << out.str();
  EXPECT_EQ(lines[1].rfind("scenes/GuestsatisfactionScene.json: ", 0), 0u) << out.str();
  EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << out.str();
}
