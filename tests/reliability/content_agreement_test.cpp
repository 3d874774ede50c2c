// The content check and the run refuse the same content: each case breaks one thing in a copy of the
// shipped content, and both `nailsalon --check` and a headless run must stop (exit status 1, never a
// signal) with the same message, naming the file that holds the fault and the place that refers to it.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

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

// Sets the IHDR bit depth and colour type of the PNG at `file` and mends the chunk's CRC, so only the
// values are wrong.
void setPngDepthAndColour(const fs::path& file, int depth, int colour) {
  // Fixed offsets work because IHDR is the first chunk of a PNG: 8 signature bytes, a 4-byte
  // length and the 4-byte type put its data at 16, width and height fill 16 to 23, so depth is
  // byte 24 and colour type byte 25.
  std::string bytes = readFile(file);
  bytes[24] = static_cast<char>(depth);
  bytes[25] = static_cast<char>(colour);
  // The CRC covers the chunk's type and data but not its length: 4 + 13 = 17 bytes from offset 12,
  // which ends at 28, so the CRC itself sits at 29 to 32.
  const auto crc =
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const unsigned char*>(bytes.data()) + 12, 17));
  // PNG stores numbers with the high byte first: i = 0 shifts by 24, i = 3 by 0.
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<std::size_t>(29 + i)] = static_cast<char>(crc >> (24 - 8 * i));
  // Opening for output truncates the file and would write through a link to its target, so the
  // caller runs unlinkFolder on the art folder first.
  std::ofstream(file, std::ios::binary) << bytes;
}

const std::string kSplash = "scenes/SplashScene.json";
const std::string kStart = "scenes/StartScene.json";
const std::string kGuest = "skeletons/Guest.json";
// Holds the key together with its value, so a case swaps the whole pair and can put any string in
// its place. The text must match the shipped scene character for character.
const std::string kSplashClip = R"("clip": "sounds/splash.ogg")";

// One way to break the content. breakIt gets the assets folder of a fresh copy and may change
// anything below it; expected is looked for as a substring, so it may leave out the start or the
// end of a message. The name also becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores.
struct Case {
  const char* name;
  std::function<void(const fs::path&)> breakIt;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const Case kCases[] = {
    {"scene_link_loop", [](const fs::path& a) { fs::create_symlink("Loop.json", a / "scenes/Loop.json"); },
     "assets/scenes/Loop.json: cannot open JSON file: Too many levels of symbolic links"},
    {"skeleton_link_loop",
     [](const fs::path& a) {
       // The real file has to go first, since create_symlink fails on a path that exists. The
       // link's target is relative to the link's own folder, so Guest.json points at itself and
       // opening it ends in ELOOP.
       fs::remove(a / kGuest);
       fs::create_symlink("Guest.json", a / kGuest);
     },
     "assets/skeletons/Guest.json: cannot be read: Too many levels of symbolic links"},
    {"clip_missing",
     [](const fs::path& a) { replaceIn(a / kSplash, kSplashClip, R"("clip": "sounds/nope.wav")"); },
     "scenes/SplashScene.json: objects[2].components[0](AudioSource).clip: no sound file 'sounds/nope.wav'"},
    {"clip_empty", [](const fs::path& a) { replaceIn(a / kSplash, kSplashClip, R"("clip": "")"); },
     "(AudioSource).clip: expected a sound file path"},
    {"clip_folder", [](const fs::path& a) { replaceIn(a / kSplash, kSplashClip, R"("clip": "sounds")"); },
     "(AudioSource).clip: no sound file 'sounds'"},
    {"clip_outside",
     [](const fs::path& a) { replaceIn(a / kSplash, kSplashClip, R"("clip": "../../../../etc/passwd")"); },
     "(AudioSource).clip: clip '../../../../etc/passwd' must be a path inside the content folder"},
    {"clip_device", [](const fs::path& a) { replaceIn(a / kSplash, kSplashClip, R"("clip": "/dev/zero")"); },
     "(AudioSource).clip: clip '/dev/zero' must be a path inside the content folder"},
    {"clip_not_a_sound",
     [](const fs::path& a) {
       unlinkFolder(a, "sounds");
       // The bytes begin like a WAV file but hold no sound. The expected message stops after the
       // path, so the decoder's own wording is not compared.
       std::ofstream(a / "sounds/splash.ogg", std::ios::binary) << "RIFF....WAVEnot a sound";
     },
     "scenes/SplashScene.json: object 'SplashAudio': AudioSource.clip 'sounds/splash.ogg': "},
    {"attachment_missing",
     [](const fs::path& a) { replaceIn(a / kGuest, R"("Guest/eyes_open")", R"("Guest/eyes_nope")"); },
     "skeletons/Guest.json: skins 'default': slot 'eyes': attachment 'open': no picture "
     "art/Guest/eyes_nope.png"},
    {"picture_code_outside",
     [](const fs::path& a) {
       // English is the second entry of the list, hence locales[1] in the message.
       replaceIn(a / "locale/locales.json", R"("code": "en", "name": "English")",
                 R"("code": "en", "name": "English", "picture": "../../../../etc/passwd")");
     },
     "locale/locales.json: locales[1].picture: '../../../../etc/passwd' is not a code (letters, digits, '-' "
     "and '_' only)"},
    {"png_bad_header",
     [](const fs::path& a) {
       unlinkFolder(a, "art");
       // PNG defines neither bit depth 7 nor colour type 5. With the CRC mended, only a check of
       // the values themselves can give this message.
       setPngDepthAndColour(a / "art/Start/BG.png", 7, 5);
     },
     "scenes/StartScene.json: objects[1].components[0](SpriteRenderer).sprite: picture 'Start/BG': "
     "assets/art/Start/BG.png has a bad header: bit depth 7 with colour type 5"},
    {"png_over_the_file_limit",
     [](const fs::path& a) {
       // 65 x 1048576 = 68157440 bytes, 1 MiB over the limit.
       unlinkFolder(a, "art");
       // A sparse file: 65 MiB long, a valid header at its start.
       fs::resize_file(a / "art/Start/BG.png", 65u << 20);
     },
     "picture 'Start/BG': assets/art/Start/BG.png: PNG of 68157440 bytes is over the limit of 64 MiB"},
    {"scale_past_the_limit",
     [](const fs::path& a) {
       // 3.4e38 is just below the largest float, so it converts to a finite value and only the
       // range check can refuse it.
       replaceIn(a / kSplash, R"("position": [0, 0, -10],)", R"("position": [0, 0, -10], "scale": 3.4e38,)");
     },
     "scenes/SplashScene.json: objects[0].scale: expected -10000 to 10000, got 3.4e+38"},
    {"rotation_past_a_float",
     [](const fs::path& a) {
       // -1e300 fits a double but not a float, so the refusal comes from the conversion and has
       // other words than the next case, where the value fits a float and reaches the limit.
       replaceIn(a / kSplash, R"("position": [0, 0, -10],)",
                 R"("position": [0, 0, -10], "rotation": -1e300,)");
     },
     "scenes/SplashScene.json: objects[0].rotation: number -1e+300 out of range"},
    {"rotation_past_the_limit",
     [](const fs::path& a) {
       replaceIn(a / kSplash, R"("position": [0, 0, -10],)",
                 R"("position": [0, 0, -10], "rotation": 3.4e38,)");
     },
     "scenes/SplashScene.json: objects[0].rotation: expected -36000 to 36000, got 3.4e+38"},
    {"rect_size_past_the_limit",
     [](const fs::path& a) { replaceIn(a / kSplash, R"("size": [2000, 1500])", R"("size": [3e38, 1500])"); },
     "scenes/SplashScene.json: objects[1].children[0].components[0](UIRect).size: expected 0 to 1e+06, got "
     "3e+38"},
    {"canvas_reference_too_small",
     [](const fs::path& a) {
       // 1e-30 is above 0 and a float can hold it, so a test for a positive size alone would let
       // it through.
       replaceIn(a / kSplash, R"("referenceResolution": [1920, 1080])",
                 R"("referenceResolution": [1e-30, 1080])");
     },
     "scenes/SplashScene.json: objects[1].components[0](Canvas).referenceResolution: expected 0.001 to "
     "1e+06, "
     "got 1e-30"},
    {"click_argument_of_the_wrong_type",
     [](const fs::path& a) {
       replaceIn(a / "scenes/MainMenu2Scene.json", R"("op": "setStage", "arg": 1)",
                 R"("op": "setStage", "arg": "one")");
     },
     "(Button).onClick[0].target: MainMenuScript2.setStage takes an int, got the string 'one'"},
    {"include_missing",
     [](const fs::path& a) {
       replaceIn(a / kSplash, R"("include": ["_services"])", R"("include": ["_nope"])");
     },
     "scenes/SplashScene.json: include[0]: no scene file 'scenes/_nope.json'"},
    {"skin_missing", [](const fs::path& a) { replaceIn(a / kGuest, R"("guest3": {)", R"("guest3x": {)"); },
     "skeletons/Guest.json: no skin 'guest3', which the stage selection uses (scenes/MainMenu2Scene.json: "
     "object 'Guest' shows it)"},
    {"template_holding_itself",
     [](const fs::path& a) {
       // The replacement ends with the text it replaced, so the scene keeps its own objects and
       // only gains a template whose tileObject is the template itself.
       replaceIn(a / kStart, R"("objects": [)",
                 R"("templates": {"Loop": {"name": "Loop", "components": [{"type": "TransitionScript", )"
                 R"("tileObject": "Loop"}]}}, "objects": [)");
     },
     "scenes/StartScene.json: templates.Loop.components[0](TransitionScript).tileObject: template 'Loop' "
     "names itself"},
    {"skeleton_bones_past_the_limit",
     [](const fs::path& a) {
       // 100 000 bones: refused by their count, without the work of checking each against the others.
       std::string bones = R"({"name": "root"})";
       // The root plus b0 to b99999 makes the 100001 entries of the message.
       for (int i = 0; i < 100'000; ++i)
         bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "root"})";
       // The case edits no scene to name Many.json: both programs have to read the skeleton file
       // without being led to it by this change.
       std::ofstream(a / "skeletons/Many.json") << R"({"bones": [)" << bones << "]}";
     },
     "skeletons/Many.json: 'bones': 100001 entries, more than the limit of 1000"},
};

class ContentAgreement : public ::testing::TestWithParam<Case> {};

// Both programs run on the same broken copy, the check first. The check reports its findings on
// standard output, the run its error on standard error, so the same text is looked for in
// different streams.
TEST_P(ContentAgreement, TheCheckAndTheRunRefuseItWithTheSameMessage) {
  const Case& c = GetParam();
  TempDir dir;
  const fs::path assets = copyContent(dir);
  c.breakIt(assets);
  ProgramResult check = runGame({"--check", "--assets", "assets"}, dir.path());
  EXPECT_EQ(check.exitCode, 1) << check.out << check.err;
  EXPECT_NE(check.out.find(c.expected), std::string::npos)
      << "expected: " << c.expected << "\ngot: " << check.out;
  // No --scene is given, so the run opens on its usual first scene, yet it must also refuse faults
  // in scenes and skeletons that come later. If it missed one, it would end after 10 frames with
  // another status instead of going on.
  ProgramResult run = runGame({"--headless", "--frames", "10", "--assets", "assets"}, dir.path());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find(c.expected), std::string::npos)
      << "expected: " << c.expected << "\ngot: " << run.err;
  EXPECT_NE(run.err.find("nailsalon: cannot start"), std::string::npos) << run.err;
}

// The case's name ends the test's name, as in
// BrokenContent/ContentAgreement.TheCheckAndTheRunRefuseItWithTheSameMessage/clip_missing, so one
// case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(BrokenContent, ContentAgreement, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

TEST(ContentAgreementRun, ABrokenByteInAnErrorIsEscapedInTheTraceAndTheLog) {
  TempDir dir;
  const fs::path assets = copyContent(dir);
  // The byte 0xff occurs nowhere in valid UTF-8. Appended after the end of the list, it leaves the
  // JSON before it whole, so the parser's complaint is about this byte.
  std::ofstream(assets / "locale/locales.json", std::ios::app | std::ios::binary) << '\xff';
  for (const bool traced : {false, true}) {
    std::vector<std::string> args = {"--headless", "--frames", "10",     "--assets",
                                     "assets",     "--log",    "run.log"};
    if (traced) args.insert(args.end(), {"--trace", "t.jsonl"});
    ProgramResult run = runGame(args, dir.path());
    EXPECT_EQ(run.exitCode, 1) << traced << ": " << run.err;
    EXPECT_NE(run.err.find("locale/locales.json"), std::string::npos) << run.err;
    // The log's line says which byte it was; a refused run writes no trace.
    const std::string log = readFile(dir.path() / "run.log");
    // The first search is for the four characters of the escape, the next for the raw byte: the
    // log must hold the one and not the other.
    EXPECT_NE(log.find("\\xff"), std::string::npos) << log;
    EXPECT_EQ(log.find('\xff'), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(dir.path() / "t.jsonl"));
    // Both passes share the folder, so the log of the first must not be there to satisfy the
    // second.
    fs::remove(dir.path() / "run.log");
  }
}

TEST(ContentAgreementRun, AnIncludeFragmentIsNoSceneToStartOn) {
  TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"_services",
       "nailsalon: --scene: '_services' is an include fragment (scenes/_services.json), not a scene"},
      {"_exit_popup", "nailsalon: --scene: '_exit_popup' is an include fragment"},
      {"Nowhere", "nailsalon: --scene: no scene 'Nowhere'"},
  };
  // A wrong scene name is a bad option, so the status is 2, not the 1 of broken content. Nothing
  // is changed here, so the shipped assets are used without a copy.
  for (const auto& [scene, expected] : cases) {
    ProgramResult run =
        runGame({"--headless", "--frames", "3", "--assets", testing_support::assetsDir(), "--scene", scene},
                dir.path());
    EXPECT_EQ(run.exitCode, 2) << scene << ": " << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << scene << ": " << run.err;
  }
}

}  // namespace
