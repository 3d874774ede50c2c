// Scripted input files: what each line means, which lines are refused and why, and how a script drives the
// runtime's input frame by frame.
#include <gtest/gtest.h>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "support/headless.hpp"

using engine::RawInputEvent;
using engine::ScriptInput;
using Kind = engine::ScriptInput::Step::Kind;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Every event the script delivers in frames 0..last, as "frame:kind@x,y".
std::vector<std::string> play(ScriptInput& script, std::int64_t last) {
  // A bare runtime with an empty scene: the steps here need none of it.
  const engine::ComponentRegistry registry;
  // Declared after the registry it refers to, so it is destroyed first.
  engine::Runtime runtime(registry, {});
  std::vector<std::string> out;
  for (std::int64_t f = 0; f <= last; ++f) {
    std::vector<RawInputEvent> events;
    // The frame number is passed in, so the script can be played without running the runtime's own
    // frames.
    script.pollAt(runtime, f, events);
    for (const auto& e : events) {
      // Indexed by the event kind, so the order must match the enumerators of RawInputEvent::Kind.
      static const char* names[] = {"down", "move", "up", "back", "quit", "resize"};
      std::string s = std::to_string(f) + ":" + names[static_cast<int>(e.kind)];
      // Back and quit carry no point; a resize carries its width and height in x and y. The casts
      // cut fractions off, so 110.5 shows as 110.
      if (e.kind != RawInputEvent::Kind::Back && e.kind != RawInputEvent::Kind::Quit)
        s += "@" + std::to_string(static_cast<int>(e.x)) + "," + std::to_string(static_cast<int>(e.y));
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace

TEST(ScriptInput, EachLineBecomesItsEvents) {
  ScriptInput script = ScriptInput::parse(
      "# a session\n"
      "\n"
      "0 move 10 20\n"
      "2 down 100 200   # press\n"
      "2 move 110.5 200\n"
      "3 up 120 200\n"
      "5 tap 960 540\n"
      "5 back\n"
      "\t7   tap 1 2\r\n"
      "8 quit\n",
      "session.txt");
  // Ten lines give eight steps, since the comment line and the empty one give none. The tab, the
  // run of spaces and the carriage return around "7 tap 1 2" are accepted too.
  ASSERT_EQ(script.steps().size(), 8u);
  EXPECT_EQ(script.steps()[2].kind, Kind::Move);
  EXPECT_FLOAT_EQ(script.steps()[2].position.x, 110.5f);
  EXPECT_EQ(script.steps()[2].line, 5);
  EXPECT_EQ(script.lastFrame(), 8);
  // A tap is a press in its own frame and a release at the same point in the next: frame 5 gives
  // the down and frame 6 the up. In frame 8 the release left over from frame 7 comes before that
  // frame's own step.
  EXPECT_EQ(play(script, 9), (std::vector<std::string>{"0:move@10,20", "2:down@100,200", "2:move@110,200",
                                                       "3:up@120,200", "5:down@960,540", "5:back",
                                                       "6:up@960,540", "7:down@1,2", "8:up@1,2", "8:quit"}));
}

TEST(ScriptInput, MalformedLinesNameTheFileAndLine) {
  // Frames may repeat but not go back. Numbers must be finite and use up the whole word, so nan,
  // inf and 2px are refused. Event names are matched with their case, and a resize takes whole
  // pixels only.
  const std::pair<const char*, const char*> cases[] = {
      {"x down 1 2", "in.txt:1: expected a frame number"},
      {"-1 down 1 2", "in.txt:1: expected a frame number"},
      {"1.5 down 1 2", "in.txt:1: expected a frame number"},
      {"# ok\n3 down 1 2\n2 up 1 2", "in.txt:3: frame 2 comes after frame 3"},
      {"4", "in.txt:1: expected an event"},
      {"4 press 1 2", "in.txt:1: unknown event 'press'"},
      {"4 down 1", "in.txt:1: 'down' takes x and y, got 1"},
      {"4 tap 1 2 3", "in.txt:1: 'tap' takes x and y, got 3"},
      {"4 back now", "in.txt:1: 'back' takes nothing"},
      {"4 tap-object", "in.txt:1: 'tap-object' takes an object name"},
      {"4 tap-object Two Words", "in.txt:1: 'tap-object' takes an object name"},
      {"4 move x 2", "in.txt:1: x: expected a number, got 'x'"},
      {"4 move 1 nan", "in.txt:1: y: expected a number"},
      {"4 move 1 inf", "in.txt:1: y: expected a number"},
      {"4 move 1 2px", "in.txt:1: y: expected a number"},
      {"4 DOWN 1 2", "unknown event 'DOWN'"},
      {"4 resize 1080", "in.txt:1: 'resize' takes a width and a height, got 1"},
      {"4 resize 0 2400",
       "in.txt:1: resize: expected whole numbers of pixels, 1 .. 16384 per side, got '0 2400'"},
      {"4 resize 1080.5 2400", "in.txt:1: resize: expected whole numbers"},
      {"4 resize 1080 16385", "in.txt:1: resize: expected whole numbers"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      // The result is dropped, because only the error matters here.
      ScriptInput::parse(text, "in.txt");
      ADD_FAILURE() << "no error for " << text;
    } catch (const engine::ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << e.what();
    }
  }
}

TEST(ScriptInput, AMissingFileIsAContentErrorNamingIt) {
  try {
    ScriptInput::load("/nonexistent/session.txt");
    ADD_FAILURE();
  } catch (const engine::ContentError& e) {
    // The message must carry the path, so that a mistyped file name can be recognised.
    EXPECT_NE(std::string(e.what()).find("/nonexistent/session.txt"), std::string::npos);
  }
  TempDir dir;
  auto path = dir.write("s.txt", "1 tap 5 5\n");
  // One step, although the tap will turn into two events when it is played.
  EXPECT_EQ(ScriptInput::load(path.string()).steps().size(), 1u);
}

TEST(ScriptInput, AResizeLineResizesTheScreenInItsFrame) {
  Headless h;
  // The tap at y = 1200 lies below the edge of a 1080-high screen but within the resized one, so
  // the resize has to be delivered first within frame 2.
  ScriptInput script = ScriptInput::parse("2 resize 1080 2400\n2 tap 540 1200\n", "s.txt");
  EXPECT_EQ(play(script, 3),
            (std::vector<std::string>{"2:resize@1080,2400", "2:down@540,1200", "3:up@540,1200"}));
  // A fresh script, because play() has already taken the first one through its steps. It also ran
  // on its own runtime, so h still has its first screen size.
  ScriptInput again = ScriptInput::parse("2 resize 1080 2400\n", "s.txt");
  h.runtime.setInputSource(&again);
  // Plays frames 0 and 1, which come before the resize; the next call plays frame 2.
  h.frames(2);
  EXPECT_EQ(h.runtime.screen().size(), (engine::PixelSize{1920, 1080}));
  h.frames(1);
  EXPECT_EQ(h.runtime.screen().size(), (engine::PixelSize{1080, 2400}));
  // The runtime was given the address of a local script, so it is told to let go before that
  // script is destroyed.
  h.runtime.setInputSource(nullptr);
}

TEST(ScriptInput, TheRuntimeSeesTheScriptedPointer) {
  Headless h;
  ScriptInput script = ScriptInput::parse("1 tap 300 400\n3 down 10 10\n4 move 20 30\n6 back\n", "s.txt");
  h.runtime.setInputSource(&script);
  std::vector<std::string> seen;
  // One frame at a time, so f is also the runtime's frame number and matches the numbers in the
  // script.
  for (int f = 0; f < 7; ++f) {
    h.frames(1);
    const auto& in = h.runtime.input();
    std::string s = std::to_string(f) + ":";
    if (in.pointerWentDown()) s += "down ";
    if (in.pointerHeld()) s += "held ";
    if (in.pointerWentUp()) s += "up ";
    if (in.backWentDown()) s += "back ";
    s += std::to_string(static_cast<int>(in.pointerPosition().x)) + "," +
         std::to_string(static_cast<int>(in.pointerPosition().y));
    seen.push_back(s);
  }
  // Down and up show for one frame each, while held lasts from the press until the release and is
  // already set in the frame of the press. Without a step, as in frame 5, the position and the
  // held state stay. Back leaves the pointer alone.
  EXPECT_EQ(seen,
            (std::vector<std::string>{"0:0,0", "1:down held 300,400", "2:up 300,400", "3:down held 10,10",
                                      "4:held 20,30", "5:held 20,30", "6:held back 20,30"}));
}

TEST(ScriptInput, TapObjectAimsAtTheObjectOnTheScreen) {
  TempDir dir;
  // The camera looks at x = 100, one world unit a pixel, so world (x, y) is screen (x + 860, y + 540).
  dir.write("scenes/S.json", R"({"objects":[
    {"name":"Cam","tag":"MainCamera","position":[100,0,-10],"components":[{"type":"Camera","orthographicSize":540}]},
    {"name":"Box","position":[200,100],"components":[{"type":"BoxCollider2D","size":[50,50],"offset":[10,20]}]},
    {"name":"Big","position":[0,0],"scale":2,"components":[{"type":"CircleCollider2D","radius":5,"offset":[10,-5]}]},
    {"name":"Tri","position":[-100,0],"components":[{"type":"PolygonCollider2D","points":[[0,0],[30,0],[0,30]]}]},
    {"name":"Off","position":[40,40],"components":[{"type":"BoxCollider2D","enabled":false}]},
    {"name":"Plain","position":[-50,-40]},
    {"name":"Ui","components":[{"type":"Canvas"}],"children":[
      {"name":"Btn","position":[-860,-490],"components":[{"type":"UIRect","size":[200,100],"pivot":[0,0]}]}]},
    {"name":"Hidden","active":false}]})");
  Headless h(dir.path().string());
  h.runtime.loadSceneNow("S");
  // The taps are two frames apart, so each release falls in the odd frame between two presses.
  ScriptInput script = ScriptInput::parse(
      "0 tap-object Box\n2 tap-object Big\n4 tap-object Tri\n6 tap-object Off\n8 tap-object Plain\n"
      "10 tap-object Btn\n12 tap-object Hidden\n",
      "taps.txt");
  h.runtime.setInputSource(&script);
  std::vector<std::string> downs;
  for (int f = 0; f < 14; ++f) {
    h.frames(1);
    const auto& in = h.runtime.input();
    // A press gives one entry. The position is rounded, not cut, because a computed point may come
    // out just below the whole number.
    if (in.pointerWentDown())
      downs.push_back(std::to_string(f) + ":" +
                      std::to_string(static_cast<int>(std::lround(in.pointerPosition().x))) + "," +
                      std::to_string(static_cast<int>(std::lround(in.pointerPosition().y))));
  }
  // Box: 200 + 10 + 860 = 1070 and 100 + 20 + 540 = 660. For Big the scale doubles the offset to
  // (20, -10). Tri is aimed at the mean of its corners, (10, 10) from its position. Off and Plain
  // are hit at their own positions. Btn is a canvas object and ignores the camera: half its size
  // from its corner gives (-760, -440), which from the screen centre is (200, 100).
  EXPECT_EQ(downs, (std::vector<std::string>{"0:1070,660", "2:880,530", "4:770,550", "6:900,580", "8:810,500",
                                             "10:200,100"}));
  // An inactive object cannot be aimed at: the step gives no press, and one error names its line
  // in the script and the frame.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "input",

                                          "taps.txt:7: tap-object: no active object named "
                                          "'Hidden' at frame 12"),
            1);
}
