// Command lines and content that cannot make a good run are refused before it starts, with exit status 2
// (options, input) or 1 (content, a run that could not be written), a message naming the file and the place,
// and never a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <zlib.h>

#include "app/run_program.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"

using testing_support::copyContent;
using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::replaceIn;
using testing_support::runGame;
using testing_support::TempDir;
using testing_support::unlinkFolder;

namespace {

namespace fs = std::filesystem;

}  // namespace

TEST(CliRefusal, OptionsAndInputFilesThatCannotWorkExitWith2) {
  TempDir dir;
  dir.write("in.txt", "0 tap 10 10\n");
  dir.write("long.txt", "0 tap 10 10\n1 tap-object " + std::string(5000, 'x') + "\n");
  fs::create_directories(dir.path() / "folder");
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      // Positive as a double but 0 as the float the frame clock keeps: it would become a wall-clock run.
      {{"--headless", "--dt", "1e-50"}, "--dt: expected seconds per frame above 0 and at most 1"},
      {{"--headless", "--dt", "1e-46"}, "--dt: expected seconds per frame above 0 and at most 1"},
      {{"--headless", "--input", "folder"}, "--input: folder: cannot read input file: it is a folder"},
      {{"--headless", "--input", "/dev/zero"},
       "--input: /dev/zero: cannot read input file: not a regular file"},
      {{"--headless", "--input", "long.txt"},
       "--input: long.txt:2: line of 5013 characters is over the limit of 4096"},
      {{"--headless", "--input", "in.txt", "--trace", "in.txt"},
       "--trace: 'in.txt' is the file --input reads"},
      {{"--headless", "--input", "in.txt", "--log", "./in.txt"},
       "--log: './in.txt' is the file --input reads"},
      {{"--headless", "--trace", "t.jsonl", "--log", "t.jsonl"},
       "--log: 't.jsonl' is the file --trace writes"},
      {{"--headless", "--trace", "--frames", "3"}, "--trace: needs a value, got the option '--frames'"},
      {{"--headless", "--input", "--headless"}, "--input: needs a value, got the option '--headless'"},
      {{"--headless", "--log", "-h"}, "--log: needs a value, got the option '-h'"},
  };
  for (const auto& [args, expected] : cases) {
    ProgramResult r = runGame(args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << args[1] << " " << args[2] << ": " << r.err;
    EXPECT_NE(r.err.find(expected), std::string::npos) << "expected: " << expected << "\ngot: " << r.err;
  }
  // The script was not overwritten, and a value that starts with "--" can still be given after "=".
  EXPECT_EQ(readFile(dir.path() / "in.txt"), "0 tap 10 10\n");
  ProgramResult odd = runGame({"--headless", "--frames", "2", "--trace=--odd.jsonl"}, dir.path());
  EXPECT_EQ(odd.exitCode, 0) << odd.err;
  EXPECT_TRUE(fs::exists(dir.path() / "--odd.jsonl"));
}

TEST(CliRefusal, ATraceOrLogThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  // /dev/full opens and then refuses every write with ENOSPC, as a full disk does.
  ProgramResult trace = runGame({"--headless", "--frames", "3", "--trace", "/dev/full"}, dir.path());
  EXPECT_EQ(trace.exitCode, 1) << trace.err;
  EXPECT_NE(
      trace.err.find("nailsalon: --trace: cannot write trace file '/dev/full': No space left on device"),
      std::string::npos)
      << trace.err;
  ProgramResult log = runGame({"--headless", "--frames", "3", "--log", "/dev/full"}, dir.path());
  EXPECT_EQ(log.exitCode, 1) << log.err;
  EXPECT_NE(log.err.find("nailsalon: --log: cannot write log file '/dev/full': No space left on device"),
            std::string::npos)
      << log.err;
}

TEST(CliRefusal, BrokenContentStopsTheRunAndTheCheckWithTheSameMessage) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> breakIt;
    const char* expected;
  };
  const std::string start = "scenes/StartScene.json";
  const std::vector<Case> cases = {
      {"a missing picture",
       [&](const fs::path& a) { replaceIn(a / start, "\"Start/BG\"", "\"Start/NoSuchBG\""); },
       "scenes/StartScene.json: objects[1].components[0](SpriteRenderer).sprite: no picture 'Start/NoSuchBG' "
       "(art/Start/NoSuchBG.png)"},
      {"an unreadable picture",
       [&](const fs::path& a) {
         unlinkFolder(a, "art");
         std::ofstream(a / "art/Start/BG.png", std::ios::binary) << "not a picture";
       },
       "(SpriteRenderer).sprite: picture 'Start/BG': assets/art/Start/BG.png is too short to be a PNG file"},
      {"an undecodable sound",
       [&](const fs::path& a) {
         unlinkFolder(a, "sounds");
         std::ofstream(a / "sounds/button.ogg", std::ios::binary) << "RIFF....WAVEnot a sound";
       },
       "(SoundManager).soundContainer: sounds/clips.json: audios[0].clip: cannot load sound '"},
      {"a picture too large by its header",
       [&](const fs::path& a) {
         unlinkFolder(a, "art");
         // A PNG signature and a whole IHDR of 5000 x 5000: refused on the header, before any pixel is
         // decoded.
         unsigned char head[33] = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1a, '\n', 0,    0,
                                   0,    13,  'I',  'H',  'D',  'R',  0,    0,    0x13, 0x88,
                                   0,    0,   0x13, 0x88, 8,    6,    0,    0,    0};
         const auto crc = static_cast<std::uint32_t>(crc32(0, head + 12, 17));
         for (int i = 0; i < 4; ++i)
           head[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
         std::ofstream(a / "art/Start/BG.png", std::ios::binary)
             .write(reinterpret_cast<const char*>(head), sizeof head);
       },
       "(SpriteRenderer).sprite: picture 'Start/BG': assets/art/Start/BG.png is 5000 x 5000 pixels, more "
       "than "
       "the limit of 16777216 pixels (4096 x 4096)"},
      {"a broken locale list",
       [&](const fs::path& a) { std::ofstream(a / "locale/locales.json") << R"({"locales": []})"; },
       "locale/locales.json: expected an object with a non-empty \"locales\" list"},
      {"a broken text table",
       [&](const fs::path& a) { std::ofstream(a / "locale/strings.json") << R"({"strings": {"xx": {}}})"; },
       "locale/strings.json: strings.xx: not a locale of locale/locales.json"},
      {"a scene nested too deep",
       [&](const fs::path& a) {
         std::string deep;
         for (int i = 0; i < 100; ++i)
           deep += R"({"name": "N", "children": [)";
         deep += R"({"name": "Leaf"})";
         for (int i = 0; i < 100; ++i)
           deep += "]}";
         std::ofstream(a / start) << R"({"objects": [)" << deep << "]}";
       },
       // 27 characters a level after the 13 of {"objects": [, the 65th bracket opens at column 851.
       "assets/scenes/StartScene.json:1:851: arrays and objects nest deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path assets = copyContent(dir);
    c.breakIt(assets);
    ProgramResult run =
        runGame({"--headless", "--frames", "3", "--assets", "assets", "--scene", "StartScene"}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("nailsalon: cannot start"), std::string::npos) << c.name << ": " << run.err;
    ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << c.name << ": " << check.out;
    EXPECT_NE(check.out.find(c.expected), std::string::npos) << c.name << ": " << check.out;
  }
}

TEST(CliRefusal, AMissingFirstSceneIsACheckFindingAndStopsTheRun) {
  TempDir dir;
  const fs::path assets = copyContent(dir);
  fs::rename(assets / "scenes/StartScene.json", assets / "scenes/Other.json");
  fs::rename(assets / "scenes/SplashScene.json", assets / "scenes/Other2.json");
  ProgramResult run = runGame({"--headless", "--frames", "3", "--assets", "assets"}, dir.path());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("no first scene in assets/scenes (SplashScene or StartScene)"), std::string::npos)
      << run.err;
  ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find("assets: no first scene: the game opens on scenes/SplashScene.json or "
                           "scenes/StartScene.json"),
            std::string::npos)
      << check.out;
}

TEST(CliRefusal, BrokenAnimationContentStopsTheRunOfTheSceneThatPlaysIt) {
  // Before, a run of the salon started anyway and its animators played nothing.
  TempDir dir;
  const fs::path assets = copyContent(dir);
  std::ofstream(assets / "animations/MainGameFoam.json") << R"([{"name": "enter", "length": -1}])";
  const std::string expected =
      "scenes/MainGameScene.json: object 'FoamStep': controller \"animations/MainGame.json#FoamStep\": "
      "assets/animations/MainGameFoam.json";
  ProgramResult run =
      runGame({"--headless", "--frames", "3", "--assets", "assets", "--scene", "MainGameScene"}, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
  ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
  EXPECT_EQ(check.exitCode, 1);
  EXPECT_NE(check.out.find(expected), std::string::npos) << check.out;
}

namespace {

// `png` with the bytes of its first IDAT chunk's data from `from` on replaced by `junk`, and the chunk's CRC
// made right again: only inflating the pixels finds it.
std::string corruptIdat(std::string png, std::size_t from, char junk) {
  const std::size_t type = png.find("IDAT");
  const std::size_t data = type + 4;
  const auto length = static_cast<std::size_t>(
      static_cast<unsigned char>(png[type - 4]) << 24 | static_cast<unsigned char>(png[type - 3]) << 16 |
      static_cast<unsigned char>(png[type - 2]) << 8 | static_cast<unsigned char>(png[type - 1]));
  for (std::size_t i = data + from; i < data + length; ++i)
    png[i] = junk;
  const auto crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const unsigned char*>(png.data() + type), static_cast<unsigned>(length + 4)));
  for (int i = 0; i < 4; ++i)
    png[data + length + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

}  // namespace

TEST(CliRefusal, TheCheckDecodesEveryPictureAScenesOrASkeletonNames) {
  // A run reads only a picture's header when it loads a scene and decodes the picture when it first draws it;
  // --check decodes them all, and the ones the game's code names, so a file broken past its header is a
  // finding naming it.
  struct Case {
    const char* name;
    const char* picture;
    std::function<std::string(const std::string&)> breakIt;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"a scene's picture cut short", "Start/BG",
       [](const std::string& png) { return png.substr(0, png.size() / 2); },
       "scenes/StartScene.json: picture 'Start/BG': PNG 'assets/art/Start/BG.png' is damaged: read beyond "
       "end "
       "of data"},
      {"a scene's picture with a corrupt IDAT", "MainGame/Hand",
       [](const std::string& png) { return corruptIdat(png, 2, '\x5a'); },
       "scenes/MainGameScene.json: picture 'MainGame/Hand': PNG 'assets/art/MainGame/Hand.png' is damaged: "
       "bad "
       "adaptive filter value"},
      {"a skeleton's picture with a corrupt IDAT", "Guest/eyes_closed",
       [](const std::string& png) { return corruptIdat(png, 2, '\x00'); },
       "skeletons/Guest.json: skins 'default': slot 'eyes': attachment 'closed': picture "
       "'Guest/eyes_closed': PNG 'assets/art/Guest/eyes_closed.png' is damaged: IDAT: invalid stored block "
       "lengths"},
      // A run loads a text's picture of the selected locale only: each locale's is decoded here.
      {"one locale's text picture cut short", "Text/ja/paint.eraser",
       [](const std::string& png) { return png.substr(0, png.size() / 2); },
       "scenes/MainGameScene.json: picture 'Text/ja/paint.eraser': PNG 'assets/art/Text/ja/paint.eraser.png' "
       "is damaged: read beyond end of data"},
      // The salon's code names its trays' pictures by stage; no scene names them.
      {"a later stage's tray picture with a corrupt IDAT", "MainGame/Manicure/nailpolish_3_4",
       [](const std::string& png) { return corruptIdat(png, 2, '\x5a'); },
       "the salon's tray pictures of stage 3: picture 'MainGame/Manicure/nailpolish_3_4': PNG "
       "'assets/art/MainGame/Manicure/nailpolish_3_4.png' is damaged: bad adaptive filter value"},
      {"a transition tile cut short", "Transition2",
       [](const std::string& png) { return png.substr(0, png.size() / 2); },
       "the transition's tiles: picture 'Transition2': PNG 'assets/art/Transition2.png' is damaged: read "
       "beyond end of data"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path assets = copyContent(dir);
    unlinkFolder(assets, "art");
    const fs::path file = assets / "art" / (std::string(c.picture) + ".png");
    const std::string broken = c.breakIt(readFile(file));
    std::ofstream(file, std::ios::binary | std::ios::trunc) << broken;
    ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << c.name << ": " << check.out;
    // The one finding, then the summary.
    EXPECT_EQ(check.out.substr(0, check.out.find('\n')), c.expected) << c.name;
    EXPECT_NE(check.out.find(", 1 finding\n"), std::string::npos) << c.name << ": " << check.out;
  }
}

TEST(CliRefusal, TheCheckFindsATitlePictureOfALocaleMissingOrBroken) {
  // The title's picture is chosen by the locale's picture code in code; no scene names the other locales'.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> breakIt;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"Traditional Chinese's is missing", [](const fs::path& a) { fs::remove(a / "art/Title/tw/T_1.png"); },
       "the title's pictures: picture 'Title/tw/T_1': no file 'assets/art/Title/tw/T_1.png'"},
      {"Japanese's is broken past its header",
       [](const fs::path& a) {
         const std::string good = readFile(a / "art/Title/ja/T_1.png");
         fs::remove(a / "art/Title/ja/T_1.png");
         std::ofstream(a / "art/Title/ja/T_1.png", std::ios::binary) << good.substr(0, good.size() / 2);
       },
       "the title's pictures: picture 'Title/ja/T_1': "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path assets = copyContent(dir);
    unlinkFolder(assets, "art");
    c.breakIt(assets);
    ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
    EXPECT_EQ(check.exitCode, 1) << c.name << ": " << check.out;
    EXPECT_EQ(check.out.rfind(c.expected, 0), 0u) << c.name << ": " << check.out;
    EXPECT_NE(check.out.find(", 1 finding\n"), std::string::npos) << c.name << ": " << check.out;
  }
}

TEST(CliRefusal, TheCheckFindsATrayPictureTheSalonsCodeNamesMissing) {
  // No scene names the trays' pictures of the later stages: without the check the tray shows an empty slot.
  TempDir dir;
  const fs::path assets = copyContent(dir);
  unlinkFolder(assets, "art");
  fs::remove(assets / "art/MainGame/Beads/Thema_Biz_4_2.png");
  ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
  EXPECT_EQ(check.exitCode, 1) << check.out;
  // The one finding, then the summary.
  EXPECT_EQ(check.out.substr(0, check.out.find('\n')),
            "the salon's tray pictures of stage 4: picture 'MainGame/Beads/Thema_Biz_4_2': no file "
            "'assets/art/MainGame/Beads/Thema_Biz_4_2.png'");
  EXPECT_NE(check.out.find(", 1 finding\n"), std::string::npos) << check.out;
}

TEST(CliRefusal, ALaterScenesBrokenContentStopsAPlainRunBeforeItWritesAnything) {
  // The game opens on the splash; the salon (reached from the stage selection) and the stage selection are
  // read once its first frame is on screen, so the run does not stop half way through a stage, and it stops
  // before its trace file is opened: a trace an earlier run left there stays as it was.
  struct Case {
    const char* name;
    const char* scene;
    const char* from;
    const char* to;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"the salon names a missing picture", "MainGameScene", "\"MainGame/Cushion\"", "\"MainGame/NoCushion\"",
       "(SpriteRenderer).sprite: no picture 'MainGame/NoCushion' (art/MainGame/NoCushion.png)"},
      {"a collider of the salon has no size", "MainGameScene", "\"size\": [200, 340]", "\"size\": [0, 340]",
       "(BoxCollider2D).size: expected a width and a height above 0, got [0.0, 340.0]"},
      {"the stage selection names a controller that is not there", "MainMenu2Scene",
       "animations/MainMenu2.json#GuestSlot", "animations/MainMenu2.json#NoSlot",
       "scenes/MainMenu2Scene.json: object 'GuestSlot': controller \"animations/MainMenu2.json#NoSlot\": "},
      {"the stage selection's button has no picture", "MainMenu2Scene", "\"Menu/BtnStart\"",
       "\"Menu/NoStart\"", "(Image).sprite: no picture 'Menu/NoStart' (art/Menu/NoStart.png)"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path assets = copyContent(dir);
    replaceIn(assets / "scenes" / (std::string(c.scene) + ".json"), c.from, c.to);
    const fs::path trace = dir.path() / "trace.jsonl";
    const fs::path earlier = dir.path() / "earlier.jsonl";
    std::ofstream(earlier) << "{\"frame\":0,\"event\":\"scene\",\"name\":\"Earlier\"}\n";
    ProgramResult run =
        runGame({"--headless", "--frames", "3", "--assets", "assets", "--trace", trace.string()}, dir.path());
    EXPECT_EQ(run.exitCode, 1) << c.name << ": " << run.err;
    ProgramResult again = runGame(
        {"--headless", "--frames", "3", "--assets", "assets", "--trace", earlier.string()}, dir.path());
    EXPECT_EQ(again.exitCode, 1) << c.name << ": " << again.err;
    // A screenshot of the first frame has the check run before that frame: it is not written either.
    ProgramResult shot = runGame(
        {"--headless", "--frames", "3", "--assets", "assets", "--screenshot", "0:first.png"}, dir.path());
    EXPECT_EQ(shot.exitCode, 1) << c.name << ": " << shot.err;
    EXPECT_NE(shot.err.find(c.expected), std::string::npos) << c.name << ": " << shot.err;
    EXPECT_FALSE(fs::exists(dir.path() / "first.png")) << c.name;
    std::ifstream kept(earlier);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
              "{\"frame\":0,\"event\":\"scene\",\"name\":\"Earlier\"}\n")
        << c.name;
    EXPECT_NE(run.err.find(std::string("scenes/") + c.scene + ".json"), std::string::npos)
        << c.name << ": " << run.err;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.name << ": " << run.err;
    EXPECT_NE(run.err.find("nailsalon: cannot start"), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(trace)) << c.name << ": the run got as far as its trace";
  }
}
