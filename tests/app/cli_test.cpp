// The nailsalon executable as a player or a script runs it: refused command lines, a headless run with a
// screenshot and a trace, and repeatable runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "app/run_program.hpp"
#include "platform/image.hpp"
#include "support/content_copy.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using testing_support::ProgramResult;
using testing_support::readFile;
using testing_support::runGame;
using testing_support::TempDir;

namespace {

std::vector<nlohmann::json> readTrace(const std::filesystem::path& path) {
  return testing_support::TraceQuery::file(path).events();
}

}  // namespace

// Exit code 2 stands for a refused command line; the runs in the later tests that start and then
// fail give 1. The program runs in the temporary folder, so the relative names in the cases
// resolve there.
TEST(Cli, BadCommandLinesExitWith2AndSayWhy) {
  TempDir dir;
  dir.write("bad_input.txt", "# a session\n10 tap 100 100\n12 jump 5 5\n");
  // Both lines are well formed by themselves; what is refused is frame 4 following frame 10.
  dir.write("backwards.txt", "10 tap 100 100\n4 back\n");
  // Neighbouring cases separate errors that look alike: "shot.png" has no colon at all, while
  // "a:shot.png" has one but no number before it. missing.txt is deliberately not written above.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--bogus"}, "--bogus: unknown option"},
      {{"--headless", "--frames", "ten"}, "--frames: expected a whole number of frames, got 'ten'"},
      {{"--headless", "--frames", "-3"}, "--frames: expected a whole number of frames, got '-3'"},
      {{"--headless", "--screenshot", "shot.png"}, "--screenshot: expected FRAME:FILE"},
      {{"--headless", "--screenshot", "a:shot.png"}, "--screenshot: expected a frame number in FRAME:FILE"},
      {{"--headless", "--window", "wide"}, "--window: expected WIDTHxHEIGHT"},
      {{"--headless", "--input", "missing.txt"}, "--input: missing.txt: cannot open input file"},
      {{"--headless", "--input", "bad_input.txt"}, "--input: bad_input.txt:3: unknown event 'jump'"},
      {{"--headless", "--input", "backwards.txt"}, "--input: backwards.txt:2: frame 4 comes after frame 10"},
      {{"--headless", "--scene", "NoSuchScene"}, "--scene: no scene 'NoSuchScene'"},
      {{"--headless", "--stage", "5"}, "--stage: expected a stage number from 0 to 4, got '5'"},
      {{"--headless", "--trace", "no/such/folder/t.jsonl"}, "--trace: cannot open trace file"},
      {{"--headless", "--assets", "no-such-assets"}, "no content folder at 'no-such-assets'"},
  };
  for (const auto& [args, expected] : cases) {
    ProgramResult r = runGame(args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.err;
    // A fragment is searched for, so the program may put its own prefix or further help around the
    // message.
    EXPECT_NE(r.err.find(expected), std::string::npos) << r.err;
  }
}

TEST(Cli, HelpPrintsTheOptions) {
  TempDir dir;
  ProgramResult r = runGame({"--help"}, dir.path());
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--screenshot FRAME:FILE"), std::string::npos);
  EXPECT_NE(r.out.find("--headless"), std::string::npos);
}

TEST(Cli, VersionPrintsTheBuildsVersionAndNothingElse) {
  TempDir dir;
  // Not even a content folder is looked for.
  ProgramResult r = runGame({"--version", "--assets", "/nonexistent"}, dir.path());
  // A headless run refuses a missing assets folder with 2, so 0 here shows that the version is
  // answered before the folder matters.
  EXPECT_EQ(r.exitCode, 0);
  // Compared whole, unlike the help text, so that a script can read the version from the output
  // without filtering it.
  EXPECT_EQ(r.out, std::string("nailsalon ") + NAILSALON_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

TEST(Cli, HeadlessRunWritesAScreenshotATraceAndALog) {
  TempDir dir;
  // 120 frames are numbered 0 to 119, so frame 60 is well inside the run. The screenshot, trace
  // and log names are relative and land in the temporary folder.
  ProgramResult r = runGame({"--headless", "--frames", "120", "--screenshot", "60:shot.png", "--trace",
                             "t.jsonl", "--log", "run.log"},
                            dir.path());
  // Fatal, because the checks below read files that a failed run may not have written.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Log lines carry their frame, on stderr and in the file alike.
  const std::string logLine = "[frame 60] info host: screenshot of frame 60 written to shot.png";
  EXPECT_NE(readFile(dir.path() / "run.log").find(logLine), std::string::npos);
  EXPECT_NE(r.err.find(logLine), std::string::npos);

  engine::Image shot = engine::loadPng(dir.path() / "shot.png");
  // No --window is given, so this is the default headless screen size.
  EXPECT_EQ(shot.width(), 1920);
  EXPECT_EQ(shot.height(), 1080);
  // A drawn scene, not a cleared frame: many colours, and (within blending's rounding) opaque everywhere.
  std::set<std::uint32_t> colours;
  // Sampling each 7th pixel both ways reads 275 x 155 = 42625 of the two million pixels, enough
  // for the colour count and much quicker than the full picture. An alpha of 250 out of 255 still
  // passes as opaque.
  bool opaque = true;
  for (int y = 0; y < shot.height(); y += 7)
    for (int x = 0; x < shot.width(); x += 7) {
      auto p = shot.pixel(x, y);
      // Packs a pixel as 0xRRGGBB, so (255, 128, 0) becomes 0xFF8000. Alpha is left out, or its
      // rounding would count as extra colours.
      colours.insert(p.r << 16 | p.g << 8 | p.b);
      opaque = opaque && p.a >= 250;
    }
  EXPECT_GT(colours.size(), 100u);
  EXPECT_TRUE(opaque);

  std::vector<nlohmann::json> trace = readTrace(dir.path() / "t.jsonl");
  // Fatal, since trace[0] must exist for the next lines.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace[0]["event"], "scene");
  EXPECT_EQ(trace[0]["name"], "SplashScene");  // the game's first scene
  // Starting from 0 also rejects a negative frame number. The comparison below allows equal
  // frames, because one frame may write several events.
  std::int64_t last = 0;
  for (const auto& e : trace) {
    EXPECT_GE(e["frame"].get<std::int64_t>(), last);  // in order of occurrence
    EXPECT_LT(e["frame"].get<std::int64_t>(), 120);
    last = e["frame"].get<std::int64_t>();
  }
}

namespace {

// A content folder with the build's content and one more scene: three buttons that mute the effects, turn the
// music down and change scene, pressed by a script through tap-object.
std::filesystem::path buttonsContent(const TempDir& dir) {
  namespace fs = std::filesystem;
  // The build's content is only read: its entries are linked, but the scenes folder is a real one
  // holding copies, so a test can add scene files without writing into the build.
  const fs::path built = testing_support::assetsDir();
  const fs::path assets = dir.path() / "assets";
  // Also creates the assets folder itself, which the links below need.
  fs::create_directories(assets / "scenes");
  for (const auto& entry : fs::directory_iterator(built))
    if (entry.path().filename() != "scenes")
      fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(built / "scenes"))
    fs::copy_file(entry.path(), assets / "scenes" / entry.path().filename());
  // `binding` is raw JSON placed in the onClick list, so it must be a complete object. The buttons
  // are 200 wide and their centres 500 apart, so they do not overlap.
  auto button = [](const char* name, int x, const std::string& binding) {
    return std::string(R"({"name":")") + name + R"(","position":[)" + std::to_string(x) +
           R"(,0],"components":[{"type":"UIRect","size":[200,120]},{"type":"Image","color":"#e9779f"},)" +
           R"({"type":"Button","onClick":[)" + binding + "]}]}";
  };
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when the folder is handed to the program.
  std::ofstream(assets / "scenes" / "Buttons.json")
      << R"({"include":["_services"],"objects":[)"
      << R"({"name":"Cam","tag":"MainCamera","components":[{"type":"Camera"}]},)"
      << R"({"name":"Ui","components":[{"type":"Canvas"}],"children":[)"
      << button("Mute", -500, R"({"target":"SoundManager","op":"SetEffectVolume","arg":0})") << ","
      << button("Quiet", 0, R"({"target":"SoundManager","op":"SetBGMVolume","arg":0.5})") << ","
      << button("Go", 500, R"({"target":"GameManager","op":"ChangeScene","arg":"StartScene"})") << "]}]}";
  return assets;
}

}  // namespace

TEST(Cli, TheSameSeedAndInputGiveTheSameTrace) {
  TempDir dir;
  const std::string assets = buttonsContent(dir).string();
  // Presses come at frames 10, 30 and 50. The button that changes scene is last, since the other
  // buttons belong to the scene it leaves.
  dir.write("session.txt",
            "# press the buttons one after the other, with a stray drag and the back key between\n"
            "10 tap-object Mute\n20 down 100 100\n21 move 400 300\n25 up 400 300\n30 tap-object Quiet\n"
            "40 back\n50 tap-object Go\n");
  // The runs differ in nothing but the name of the trace file. 90 frames leave about 40 after the
  // last press for the scene change.
  auto run = [&](const char* trace) {
    return runGame({"--headless", "--frames", "90", "--seed", "7", "--assets", assets, "--scene", "Buttons",
                    "--input", "session.txt", "--trace", trace},
                   dir.path());
  };
  ProgramResult first = run("a.jsonl");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(run("b.jsonl").exitCode, 0);
  const std::string a = readFile(dir.path() / "a.jsonl");
  // Byte for byte, so a change in the order of events within a frame fails as well.
  EXPECT_EQ(a, readFile(dir.path() / "b.jsonl"));

  // The script really pressed the buttons: both preferences were written, then the scene changed.
  std::vector<std::string> effects;
  // Keeps the preference and scene events alone, in trace order, as short strings that compare in
  // one go.
  for (const auto& e : readTrace(dir.path() / "a.jsonl"))
    if (e["event"] == "pref")
      effects.push_back(e["key"].get<std::string>() + "=" + std::to_string(e["value"].get<int>()));
    else if (e["event"] == "scene")
      effects.push_back("scene " + e["name"].get<std::string>());
  // Each volume button writes two preferences, the mute flag first. Volume 0 gives EffectMuted=1
  // and EffectVolume=0; volume 0.5 gives BGMMuted=0 and BGMVolume=500, so the stored number is in
  // thousandths. The drag and the back key must add no entry.
  EXPECT_EQ(effects, (std::vector<std::string>{"scene Buttons", "EffectMuted=1", "EffectVolume=0",
                                               "BGMMuted=0", "BGMVolume=500", "scene StartScene"}));
}

// Two screenshots straddle the end of the run: 600 frames end with number 599, so the first is
// taken and the second is not. A different default length would change the exit code, the count or
// the files.
TEST(Cli, HeadlessRunsLast600FramesByDefault) {
  TempDir dir;
  ProgramResult r =
      runGame({"--headless", "--screenshot", "599:last.png", "--screenshot", "600:beyond.png"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("1 were not reached"), std::string::npos) << r.err;
  // The screenshot that was reached is kept even though the run as a whole fails.
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "last.png"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "beyond.png"));
}

TEST(Cli, AScreenshotThatCannotBeWrittenFailsTheRun) {
  TempDir dir;
  // A plain file where the path needs a folder makes the write fail whatever rights the user has;
  // a read-only folder would not stop root.
  dir.write("plain", "a file, not a folder");
  ProgramResult r = runGame({"--headless", "--frames", "3", "--screenshot", "1:plain/shot.png"}, dir.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("plain/shot.png"), std::string::npos) << r.err;
}

TEST(Cli, CheckRunsTheContentLinterOnTheAssetsFolder) {
  TempDir dir;
  const auto assets = buttonsContent(dir);
  // The clean run comes first, so that the scene written afterwards is the one difference between
  // a pass and a failure.
  ProgramResult clean = runGame({"--check", "--assets", assets.string()}, dir.path());
  EXPECT_EQ(clean.exitCode, 0) << clean.out;
  EXPECT_NE(clean.out.find("content check:"), std::string::npos) << clean.out;

  // No scene has to lead to this file: the check must find it by itself. "wings" is a key that
  // scene objects do not have.
  std::ofstream(assets / "scenes" / "Broken.json") << R"({"objects":[{"name":"A","wings":1}]})";
  ProgramResult broken = runGame({"--check", "--assets", assets.string()}, dir.path());
  // A failed check gives 1, not the 2 of a refused command line, and its findings go to stdout.
  EXPECT_EQ(broken.exitCode, 1);
  EXPECT_NE(broken.out.find("scenes/Broken.json"), std::string::npos) << broken.out;
}

TEST(Cli, TheSalonRepeatsExactly) {
  TempDir dir;
  dir.write("salon.txt",
            "# the first care step, then a stray tap\n60 tap-object FoamObject\n300 tap 200 900\n");
  // Same seed and script for both runs; 400 frames leave 100 after the stray tap at frame 300.
  auto run = [&](const char* trace) {
    return runGame({"--headless", "--scene", "MainGameScene", "--frames", "400", "--seed", "3", "--input",
                    "salon.txt", "--trace", trace},
                   dir.path());
  };
  ProgramResult first = run("a.jsonl");
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(run("b.jsonl").exitCode, 0);
  EXPECT_EQ(readFile(dir.path() / "a.jsonl"), readFile(dir.path() / "b.jsonl"));
  // Two traces with nothing in them would be equal too, so the run must also have played sounds,
  // started animations and switched objects.
  std::set<std::string> kinds;
  for (const auto& e : readTrace(dir.path() / "a.jsonl"))
    kinds.insert(e["event"].get<std::string>());
  EXPECT_TRUE(kinds.count("sound") && kinds.count("anim") && kinds.count("active"))
      << readFile(dir.path() / "a.jsonl");
}

// Headless runs draw only the frames a screenshot reads; drawing every frame changes nothing a player or a
// test could notice: the same trace, byte for byte, and the same screenshot.
TEST(Cli, DrawingOnlyTheFramesReadWritesTheSameTraceAsDrawingEveryFrame) {
  // Each run in a folder of its own, so that the screenshot's path in the trace is the same.
  TempDir onDemandDir, everyDir;
  // The folder is the caller's, so both runs can use the same file names without overwriting each
  // other.
  auto run = [](const TempDir& dir, bool everyFrame) {
    dir.write("salon.txt",
              "# the first care step, a stray tap, then the skip button\n60 tap-object FoamObject\n"
              "300 tap 200 900\n420 tap-object BtnSkip\n");
    // The screenshot at 250 falls between the first tap at 60 and the stray one at 300, and 520
    // frames leave 100 after the skip button at 420.
    std::vector<std::string> args{"--headless", "--scene",      "MainGameScene", "--frames",
                                  "520",        "--input",      "salon.txt",     "--trace",
                                  "t.jsonl",    "--screenshot", "250:shot.png"};
    if (everyFrame) args.push_back("--draw-every-frame");
    return runGame(args, dir.path());
  };
  ProgramResult onDemand = run(onDemandDir, false);
  ASSERT_EQ(onDemand.exitCode, 0) << onDemand.err;
  ProgramResult every = run(everyDir, true);
  ASSERT_EQ(every.exitCode, 0) << every.err;
  const std::string trace = readFile(onDemandDir.path() / "t.jsonl");
  EXPECT_EQ(trace, readFile(everyDir.path() / "t.jsonl"));
  // Guards against a comparison that passes because no animation ran.
  EXPECT_GT(testing_support::TraceQuery::file(onDemandDir.path() / "t.jsonl").count({{"event", "anim"}}), 0)
      << trace;

  // Decoded images are compared, so the test is about the pixels and not about how the PNG was
  // packed.
  EXPECT_EQ(engine::loadPng(onDemandDir.path() / "shot.png"), engine::loadPng(everyDir.path() / "shot.png"));
}

// The content check waits for the first frame unless that frame could write something (here a scripted
// event in it); the trace lines of the frames before the check are held and written first, so both runs
// write the same file.
TEST(Cli, TheTraceIsTheSameWhetherTheContentCheckRunsBeforeOrAfterTheFirstFrame) {
  // One folder serves both runs because their input and trace files are named after the script.
  TempDir dir;
  // The event in frame 0 makes the check run before that frame; the same event in frame 1 lets the
  // frame go first. The move must leave no trace line of its own, or the files would differ by its
  // frame number.
  dir.write("early.txt", "0 move 5 5\n");
  dir.write("late.txt", "1 move 5 5\n");
  for (const char* script : {"early", "late"}) {
    ProgramResult r = runGame({"--headless", "--frames", "200", "--input", std::string(script) + ".txt",
                               "--trace", std::string(script) + ".jsonl"},
                              dir.path());
    ASSERT_EQ(r.exitCode, 0) << script << ": " << r.err;
  }
  const std::string trace = readFile(dir.path() / "early.jsonl");
  EXPECT_EQ(trace, readFile(dir.path() / "late.jsonl"));
  // rfind with position 0 looks at the start alone, so this is a "starts with" test: the scene
  // line must come before anything the check may write.
  EXPECT_EQ(trace.rfind("{\"frame\":0,\"event\":\"scene\",\"name\":\"SplashScene\"}\n", 0), 0u) << trace;
}

TEST(Cli, AHeadlessWindowSizeIsTheScreenAndTheGameFitsItsSceneToIt) {
  struct Case {
    const char* window;
    int width, height;  // the frame after the resolution request
    // A pixel in a bar and one just inside the view, (x, y) from the top-left.
    int barX, barY, viewX, viewY;
  };
  // The width becomes 1920 and the height keeps the window's shape: 1080 * 1920 / 2400 = 864. The
  // 16:9 view is then centred. At 864 high it is 1536 wide, leaving side bars of 192, so x = 191
  // is bar and 192 is view. At 1440 high the 1080 view leaves 180 above it, hence 179 and 180. For
  // 1080x2400 the height 4266.67 is cut to 4266 and the bar is 1593, so rows 1592 and 1594 are
  // tested and the edge row is left alone.
  const Case cases[] = {
      {"2400x1080", 1920, 864, 191, 432, 192, 432},
      {"1024x768", 1920, 1440, 960, 179, 960, 180},
      {"1080x2400", 1920, 4266, 960, 1592, 960, 1594},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProgramResult r = runGame({"--headless", "--window", c.window, "--frames", "3", "--screenshot",
                               "0:first.png", "--screenshot", "2:fitted.png", "--trace", "t.jsonl"},
                              dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const engine::Image first = engine::loadPng(dir.path() / "first.png");
    const std::string size = c.window;
    // Frame 0 still has the window's own size, since the new resolution is traced in frame 1.
    EXPECT_EQ(std::to_string(first.width()) + "x" + std::to_string(first.height()), size);
    const engine::Image fitted = engine::loadPng(dir.path() / "fitted.png");
    ASSERT_EQ(fitted.width(), c.width) << size;
    ASSERT_EQ(fitted.height(), c.height) << size;
    const engine::Rgba8 black{0, 0, 0, 255};
    EXPECT_EQ(fitted.pixel(c.barX, c.barY), black) << size;
    // Holds as long as the splash scene draws something other than black at the edge of its view.
    EXPECT_NE(fitted.pixel(c.viewX, c.viewY), black) << size;
    std::vector<nlohmann::json> screens;
    for (const auto& e : readTrace(dir.path() / "t.jsonl"))
      if (e["event"] == "screen") screens.push_back(e);
    // Comparing the full list also fails on a second resolution change, not just on a wrong size.
    EXPECT_EQ(screens, (std::vector<nlohmann::json>{
                           {{"frame", 1}, {"event", "screen"}, {"width", c.width}, {"height", c.height}}}))
        << size;
  }
}

TEST(Cli, TheGameOpensOnTheSplashAndReachesTheTitleInTheStartLanguageAtThreeSeconds) {
  struct Case {
    const char* dt;  // "" for the default 1/60 s
    const char* lang;
    int titleFrame;     // the frame the title scene is loaded in
    const char* title;  // the title picture's code
  };
  // With steps of 1/60 s, frame 179 ends the 180th step, which is 3 s. With 0.05 s the title comes
  // at frame 72, after 73 steps or 3.65 s, so coarse steps stretch the splash. zh_TW has a title
  // picture of its own, while plain zh and de fall back to the English one.
  const Case cases[] = {
      {"", "ko", 179, "ko"},
      {"", "zh_TW", 179, "tw"},
      {"", "zh", 179, "en"},
      {"0.05", "de", 72, "en"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    TempDir dir;
    // Two frames more than the title's number: 181 frames end with 180, giving the title its
    // loading frame and one more to set its picture.
    std::vector<std::string> args = {
        "--headless", "--lang", c.lang, "--frames", std::to_string(c.titleFrame + 2), "--trace", "t.jsonl"};
    if (*c.dt) args.insert(args.end(), {"--dt", c.dt});
    ProgramResult r = runGame(args, dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> scenes, frames;
    std::string titlePicture;
    // -1 is no frame number, so a sound that never plays fails the comparison below.
    int soundFrame = -1;
    for (const auto& e : readTrace(dir.path() / "t.jsonl")) {
      if (e["event"] == "scene") scenes.push_back(e["name"].get<std::string>() + "@" + e["frame"].dump());
      if (e["event"] == "sound" && e["clip"] == "sounds/splash.ogg") soundFrame = e["frame"];
      if (e["event"] == "picture" && e["object"] == "SplashImage") frames.push_back(e["path"]);
      if (e["event"] == "picture" && e["object"] == "Image_1") titlePicture = e["path"];
    }
    EXPECT_EQ(scenes,
              (std::vector<std::string>{"SplashScene@0", "TitleScene@" + std::to_string(c.titleFrame)}));
    // Pictures 00 to 41 make 42. Fatal, because front and back need a list that is not empty.
    ASSERT_EQ(frames.size(), 42u);
    EXPECT_EQ(frames.front(), "Sprites/Splash/00");
    EXPECT_EQ(frames.back(), "Sprites/Splash/41");
    // 0.1 s is six steps of 1/60 s, ending with frame 5, or two steps of 0.05 s, ending with frame
    // 1.
    EXPECT_EQ(soundFrame, *c.dt ? 1 : 5);  // with the first logo frame, after 0.1 s
    EXPECT_EQ(titlePicture, std::string("Title/") + c.title + "/T_1");
  }
}

// A window on a machine that may have no sound card: the sound libraries' own complaints stay off stderr, and
// a missing device is one line saying the game runs silent. The window is SDL's off-screen one, chosen.
TEST(Cli, AWindowWithoutASoundCardSaysItRunsSilentInOneLine) {
  TempDir dir;
  const char* before = std::getenv("SDL_VIDEODRIVER");
  // Copied before setenv, which may invalidate the text getenv returned. The pointer itself is
  // used later just to tell whether the variable was set.
  const std::string saved = before ? before : "";
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
#ifdef __SANITIZE_ADDRESS__
  // The GL driver the off-screen window loads leaks at exit, from a module it has unloaded by then.
  const char* asanBefore = std::getenv("ASAN_OPTIONS");
  // Options already present are kept and the new one is joined with a colon: "a=1" becomes
  // "a=1:detect_leaks=0".
  const std::string asanSaved = asanBefore ? asanBefore : "";
  ::setenv("ASAN_OPTIONS", (asanSaved.empty() ? "" : asanSaved + ":").append("detect_leaks=0").c_str(), 1);
#endif
  // Without --headless the program opens a window. It inherits this process's environment, so the
  // variables must be set before this call.
  const ProgramResult r = runGame({"--frames", "3", "--prefs", "-"}, dir.path());
#ifdef __SANITIZE_ADDRESS__
  if (asanBefore)
    ::setenv("ASAN_OPTIONS", asanSaved.c_str(), 1);
  else
    ::unsetenv("ASAN_OPTIONS");
#endif
  // Restored before the first check that can leave the test, so a skip or a failure does not pass
  // the setting on to later tests.
  if (before)
    ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    ::unsetenv("SDL_VIDEODRIVER");
  // Skips just when the program says it cannot start; any other failure falls through to the
  // assertion below.
  if (r.exitCode != 0 && r.err.find("cannot start") != std::string::npos)
    GTEST_SKIP() << "SDL's off-screen driver opens no window here: " << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("AL lib"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("[ALSOFT]"), std::string::npos) << r.err;
  // Counts how often the message occurs. None is right on a machine with a sound card and one
  // without it, so the limit is one and not an exact number.
  int silent = 0;
  for (std::size_t at = r.err.find("the game runs silent"); at != std::string::npos;
       at = r.err.find("the game runs silent", at + 1))
    ++silent;
  EXPECT_LE(silent, 1) << r.err;
}
