/*
 * Checks the engine's animation data from JSON text to sampled values and fired events, without a
 * scene or a renderer. Clips are parsed from inline strings, or from files written to a temp
 * folder and read through an AnimationLibrary, and the tests then query the parsed data directly.
 * A controller's states name clips, and the library resolves those names against the controller's
 * inline clips and its animation files. Bad content is expected to throw a ContentError, whose
 * text is compared because it has to lead a content author to the exact file, clip, track and key.
 */
#include "platform/animation_clip.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/errors.hpp"

namespace engine {
namespace {

using Indices = std::vector<std::size_t>;

// A folder of its own under the test temp dir, removed afterwards.
class AnimationFiles : public ::testing::Test {
 protected:
  // The folder is named after the running test, so the tests of this fixture do not see each
  // other's files. It is cleared before use as well as after, because a run that was cut short
  // never reached TearDown.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::path(::testing::TempDir()) / ("animation_clip_" + std::string(info->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The name may hold subfolders such as "animations/salon/hand.json"; the missing ones are
  // created first, since an ofstream does not create directories. The stream is a temporary, so it
  // is flushed and closed at the end of its statement and the file can be read as soon as this
  // returns.
  std::filesystem::path write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
    return path;
  }

  std::filesystem::path dir_;
};

// The message of the ContentError that parsing `text` throws, or "" when it parses.
std::string parseError(const std::string& text) {
  // Only ContentError is caught. An exception of another type leaves the helper and fails the
  // test, so a raw JSON library error cannot pass for a proper content message.
  try {
    parseAnimationText(text, "anim/test.json");
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

// Takes one clip object, not the array that parseAnimationText expects. Errors are not caught
// here, so a mistake in a test's own JSON fails that test.
AnimationClip clipOf(const std::string& text) {
  return parseAnimationClip(nlohmann::json::parse(text), "inline");
}

// Each row breaks one rule and gives the part of the message that matters. Indices in messages
// count from 0: in the sorting case the keys are at 0, 1.5 and 1, so keys[2] is the one reported.
TEST(AnimationClipParse, BadInputNamesFileClipTrackAndKey) {
  struct BadCase {
    std::string json;
    std::string message;
  };
  // The prefix for errors inside a clip whose name is known. The rows about a missing name, a
  // repeated name or a text that is no list of clips spell out their own beginning, since there
  // the clip is given by index or not at all.
  const std::string p = "anim/test.json: clip 'a': ";
  // Two tracks clash when they drive the same value of the same path, even under different
  // property names: position covers position.y, and color covers alpha. In the last row the text
  // is 24 characters long, so the syntax error at column 25 is the end of the input.
  const BadCase cases[] = {
      {R"([{"name":"a","length":1,"tracks":[{"property":"positon","keys":[[0,1]]}]}])",
       p + "tracks[0]: unknown property 'positon' (expected one of: position, position.x"},
      {R"([{"name":"a","length":2,"tracks":[{"property":"alpha","keys":[[0,1]]},
           {"property":"rotation","keys":[[0,0],[1.5,90],[1,45]]}]}])",
       p + "tracks[1]: keys[2]: keys not sorted by time (1 comes after 1.5)"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"position","keys":[[0,[1,2,3]],[1,[1,2]]]}]}])",
       p + "tracks[0]: keys[1]: position takes [x, y, z], got [1,2]"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"scale.x","keys":[[0,[1]]]}]}])",
       p + "tracks[0]: keys[0]: scale.x takes a number, got [1]"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"active","keys":[[0,1]]}]}])",
       p + "tracks[0]: keys[0]: active takes true or false, got 1"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"color","keys":[[0,[255,0,0,1]]]}]}])",
       p + "tracks[0]: keys[0]: color takes [r, g, b, a] with each in 0..1"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"picture","keys":[[0,3]]}]}])",
       p + "tracks[0]: keys[0]: picture takes a resource path string, got 3"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"alpha","keys":[[0,1,2]]}]}])",
       p + "tracks[0]: keys[0]: a key is [time, value], got [0,1,2]"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"alpha","keys":[[1.5,1]]}]}])",
       p + "tracks[0]: keys[0]: key time 1.5 is outside the clip [0, 1]"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"alpha","interpolation":"cubic","keys":[[0,1]]}]}])",
       p + "tracks[0]: unknown interpolation 'cubic' (expected 'linear' or 'step')"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"picture","interpolation":"linear","keys":[[0,"x"]]}]}])",
       p + "tracks[0]: picture is always stepped"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"alpha","keys":[]}]}])",
       p + "tracks[0]: 'keys' must be a non-empty list"},
      {R"([{"name":"a","length":1,"tracks":[{"path":"Arm//Hand","property":"alpha","keys":[[0,1]]}]}])",
       p + "tracks[0]: path 'Arm//Hand' has an empty name"},
      {R"([{"name":"a","length":1,"tracks":[{"path":"Arm","property":"position","keys":[[0,[0,0,0]]]},
           {"path":"Arm","property":"position.y","keys":[[0,1]]}]}])",
       p + "tracks[1]: position.y of 'Arm' is already animated by tracks[0] (position)"},
      {R"([{"name":"a","length":1,"tracks":[{"property":"color","keys":[[0,[1,1,1,1]]]},
           {"property":"alpha","keys":[[0,1]]}]}])",
       p + "tracks[1]: alpha of '' is already animated by tracks[0] (color)"},
      {R"([{"name":"a","length":2,"events":[{"time":1,"function":"f"},{"time":2.5,"function":"f"}]}])",
       p + "events[1]: event time 2.5 is outside the clip [0, 2]"},
      {R"([{"name":"a","length":2,"events":[{"time":-0.1,"function":"f"}]}])",
       p + "events[0]: event time -0.1 is outside the clip [0, 2]"},
      {R"([{"name":"a","length":2,"events":[{"time":1,"funtion":"f"}]}])",
       p + "events[0]: unknown field 'funtion' (expected: time, function, string)"},
      {R"([{"name":"a","length":2,"events":[{"time":1,"function":"f","string":7}]}])",
       p + "events[0]: 'string' must be a string, got 7"},
      {R"([{"name":"a","length":0,"loop":true}])", p + "a looping clip needs a length above 0"},
      {R"([{"name":"a"}])", p + "'length' is missing"},
      {R"([{"name":"a","length":"2"}])", p + "'length' must be a number"},
      {R"([{"name":"a","length":1,"lenght":1}])", p + "unknown field 'lenght'"},
      {R"([{"length":1}])", "anim/test.json: clips[0]: 'name' is missing"},
      {R"([{"name":"a","length":1},{"name":"b","length":1},{"name":"a","length":3}])",
       "anim/test.json: clips[2]: clip name 'a' is used twice (also by clips[0])"},
      {R"({"name":"a","length":1})", "anim/test.json: an animation list must be a JSON array of clips"},
      {R"([{"name":"a","length":1,)", "anim/test.json:1:25: syntax error while parsing object key"},
  };
  for (const BadCase& c : cases) {
    const std::string message = parseError(c.json);
    // A substring is enough, so a row may stop before a long list of expected names. A text that
    // wrongly parses gives "", which contains none of the messages, so it fails here too.
    EXPECT_NE(message.find(c.message), std::string::npos)
        << "expected: " << c.message << "\n     got: " << message;
  }
}

TEST_F(AnimationFiles, LoadsAFileOfClips) {
  write("animations/hand.json", R"([
    {"name": "finger1Open", "length": 1.5, "loop": false,
     "tracks": [
       {"path": "Finger1/Nail", "property": "position", "keys": [[0, [0, 0, 0]], [1.5, [30, 60, 0]]]},
       {"path": "", "property": "picture", "keys": [[0, "MainGame/Hand"], [1, ""]]}
     ],
     "events": [{"time": 1.5, "function": "setActionInfo", "string": "func/PopupAni/open"},
                {"time": 0.5, "function": "shakeObject"}]},
    {"name": "idle", "length": 2, "loop": true}
  ])");
  // The library is given the root folder; files are then asked for by their path below it, without
  // the .json extension.
  AnimationLibrary library(dir_ / "animations");
  const auto& clips = library.file("hand");
  ASSERT_EQ(clips.size(), 2u);
  const AnimationClip& open = *clips[0];
  EXPECT_EQ(open.name, "finger1Open");
  EXPECT_FLOAT_EQ(open.length, 1.5f);
  EXPECT_FALSE(open.loop);
  ASSERT_EQ(open.tracks.size(), 2u);
  EXPECT_EQ(open.tracks[0].pathNames, (std::vector<std::string>{"Finger1", "Nail"}));
  // An empty path gives no names at all, not one empty name. An empty name inside a path, as in
  // "Arm//Hand", is an error.
  EXPECT_TRUE(open.tracks[1].pathNames.empty());
  // The track gives no interpolation; a picture track gets Step by itself, as there is nothing to
  // blend between two paths.
  EXPECT_EQ(open.tracks[1].interpolation, Interpolation::Step);
  // Events come in time order whatever order they were written in.
  ASSERT_EQ(open.events.size(), 2u);
  EXPECT_EQ(open.events[0].function, "shakeObject");
  // An event without a "string" field gets an empty argument rather than an error.
  EXPECT_EQ(open.events[0].argument, "");
  EXPECT_EQ(open.events[1].argument, "func/PopupAni/open");
  EXPECT_TRUE(clips[1]->loop);

  // Written after the library was made and still found by it: files are read when asked for, not
  // when the library is constructed. The alpha value of 2 is outside 0..1.
  write("animations/broken.json",
        R"([{"name": "x", "length": 1, "tracks": [{"property": "alpha", "keys": [[0, 2]]}]}])");
  // FAIL() returns from the test instead of throwing, so it cannot be swallowed by the catch
  // below.
  try {
    library.file("broken");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    // Searched for rather than compared whole, because the message may also carry the temp
    // folder's path, which differs between machines.
    EXPECT_NE(
        std::string(e.what()).find("broken.json: clip 'x': tracks[0]: keys[0]: alpha takes a number in 0..1"),
        std::string::npos)
        << e.what();
  }
  try {
    library.file("absent");
    FAIL() << "no error";
  } catch (const ContentError& e) {
    EXPECT_NE(std::string(e.what()).find("absent.json: cannot open JSON file"), std::string::npos)
        << e.what();
  }
}

TEST(AnimationClipSample, LinearAndStepTracks) {
  // The tracks are sampled by index below, so their order matters: 0 position, 1 rotation, 2
  // alpha, 3 active, 4 color, 5 picture.
  const AnimationClip clip = clipOf(R"({"name": "c", "length": 4, "tracks": [
    {"property": "position", "keys": [[1, [0, 0, 0]], [3, [100, -50, 10]]]},
    {"property": "rotation", "interpolation": "step", "keys": [[0, 0], [2, 90]]},
    {"property": "alpha", "keys": [[0, 0], [2, 1], [2, 0.25], [4, 0.75]]},
    {"property": "active", "keys": [[0, false], [1, true]]},
    {"path": "Tint", "property": "color", "keys": [[0, [1, 0, 0, 1]], [4, [0, 0, 1, 0]]]},
    {"property": "picture", "keys": [[0, "A"], [2, "B"]]}
  ]})");
  const auto at = [&](std::size_t track, float t) { return clip.tracks[track].sample(t); };
  // Before the first key: the first value; after the last: the last.
  EXPECT_EQ(at(0, 0).asVec3(), (Vec3{0, 0, 0}));
  // Time 2 is halfway between the keys at 1 and 3, so each component is half of the last key's
  // value.
  EXPECT_EQ(at(0, 2).asVec3(), (Vec3{50, -25, 5}));
  EXPECT_EQ(at(0, 3.5f).asVec3(), (Vec3{100, -50, 10}));
  // A stepped track keeps the old value right up to the next key and changes exactly at it: 0 at
  // 1.99, 90 at 2.
  EXPECT_FLOAT_EQ(at(1, 1.99f).asFloat(), 0);
  EXPECT_FLOAT_EQ(at(1, 2).asFloat(), 90);
  // Two keys at one time make a jump; the later holds from that time on.
  EXPECT_FLOAT_EQ(at(2, 1).asFloat(), 0.5f);
  EXPECT_FLOAT_EQ(at(2, 2).asFloat(), 0.25f);
  // Halfway from the second key at time 2 (0.25) to the key at 4 (0.75); the first key at 2, with
  // value 1, plays no part after the jump.
  EXPECT_FLOAT_EQ(at(2, 3).asFloat(), 0.5f);
  EXPECT_FALSE(at(3, 0.99f).asBool());
  EXPECT_TRUE(at(3, 1).asBool());
  // A quarter of the way through: red falls from 1 to 0.75, blue rises from 0 to 0.25 and alpha
  // falls from 1 to 0.75.
  EXPECT_EQ(at(4, 1).asColor(), (Color{0.75f, 0, 0.25f, 0.75f}));
  EXPECT_EQ(at(5, 1.9f).picture, "A");
  EXPECT_EQ(at(5, 2).picture, "B");
  // With no interpolation given, the default follows the property: a boolean steps, a position is
  // linear.
  EXPECT_EQ(clip.tracks[3].interpolation, Interpolation::Step);
  EXPECT_EQ(clip.tracks[0].interpolation, Interpolation::Linear);

  AnimationClip looping = clip;
  looping.loop = true;
  // The clip is 4 seconds long. Without looping, time 5 is held at the end; with looping it wraps
  // to 1, and 8, an exact multiple, becomes 0 and not 4. A negative time gives 0 rather than
  // wrapping back to 3.
  EXPECT_FLOAT_EQ(clip.localTime(5), 4);
  EXPECT_FLOAT_EQ(looping.localTime(5), 1);
  EXPECT_FLOAT_EQ(looping.localTime(8), 0);
  EXPECT_FLOAT_EQ(looping.localTime(-1), 0);
}

// The names of the events fired in a range, in order.
std::vector<std::string> fired(const AnimationClip& clip, double from, double to, bool first = false) {
  Indices indices;
  // The first advance of a state goes through its own call because the normal range excludes its
  // start, and would therefore miss an event at time 0.
  if (first)
    clip.eventsOnFirstAdvance(from, to, indices);
  else
    clip.eventsInRange(from, to, indices);
  std::vector<std::string> names;
  // Events are told apart by their argument, as all of them in these clips call the same function
  // "f".
  for (std::size_t i : indices)
    names.push_back(clip.events[i].argument);
  return names;
}

using Names = std::vector<std::string>;

TEST(AnimationClipEvents, RangesLoopsAndTimeZero) {
  // Two events share time 0.5, to show that events at one time keep the order they were written
  // in.
  const std::string events = R"("events": [
    {"time": 0, "function": "f", "string": "zero"},
    {"time": 0.5, "function": "f", "string": "half"},
    {"time": 0.5, "function": "f", "string": "half-too"},
    {"time": 1, "function": "f", "string": "end"}])";
  const AnimationClip once = clipOf(R"({"name": "once", "length": 1, )" + events + "}");
  const AnimationClip loop = clipOf(R"({"name": "loop", "length": 1, "loop": true, )" + events + "}");

  // (from, to]: an event at `from` has already fired, one at `to` fires now.
  EXPECT_EQ(fired(once, 0, 0.5), (Names{"half", "half-too"}));
  EXPECT_EQ(fired(once, 0.5, 0.9), Names{});
  // The range runs far beyond the clip's length of 1, yet the end event fires once, and the next
  // range, from 5 to 6, fires nothing.
  EXPECT_EQ(fired(once, 0.9, 5), Names{"end"});
  EXPECT_EQ(fired(once, 5, 6), Names{});
  EXPECT_EQ(fired(once, 0.6, 0.4), Names{});
  // Time-0 events fire on a state's first advance only, even one of no time.
  EXPECT_EQ(fired(once, 0, 0.1, true), Names{"zero"});
  EXPECT_EQ(fired(once, 0, 0, true), Names{"zero"});
  EXPECT_EQ(fired(once, 0, 0.1), Names{});

  // A looping clip fires time-0 events when it wraps past them, and every passed loop's events in order.
  EXPECT_EQ(fired(loop, 0, 0.6, true), (Names{"zero", "half", "half-too"}));
  // Time 1 is both the end of one loop and the start of the next; the end event comes before the
  // next loop's time-0 event.
  EXPECT_EQ(fired(loop, 0.9, 1.2), (Names{"end", "zero"}));
  EXPECT_EQ(fired(loop, 1.2, 1.5), (Names{"half", "half-too"}));
  // The range closes on the boundary at 2, so it already fires the time-0 event of the loop that
  // starts there. The next range begins at 2 and must not fire it again.
  EXPECT_EQ(fired(loop, 1.5, 2), (Names{"end", "zero"}));
  EXPECT_EQ(fired(loop, 2, 2.4), Names{});
  // Crosses the boundaries at 1, 2 and 3 and passes 1.5, 2.5 and 3.5, giving three rounds of four
  // events.
  EXPECT_EQ(fired(loop, 0.7, 3.6), (Names{"end", "zero", "half", "half-too", "end", "zero", "half",
                                          "half-too", "end", "zero", "half", "half-too"}));
  EXPECT_EQ(fired(loop, 0, 0.2, true), Names{"zero"});
  EXPECT_EQ(fired(loop, 1, 1.2, true), Names{"zero"});  // entered on a loop's boundary: its end is the past

  // A step spanning more loops than the cap fires the last loops' events only.
  Indices many;
  // About ten million loops in one step; without a cap the list would grow by four indices for
  // each of them.
  loop.eventsInRange(0.25, 1e7 + 0.99, many);
  EXPECT_EQ(many.size(), 4u * kMaxEventLoopsPerRange - 1);  // the last loop has not reached its end
  // Index 0 is the time-0 event, so the loops that are kept begin with a whole one.
  EXPECT_EQ(many.front(), 0u);
}

TEST(AnimatorControllerParse, StatesDefaultsAndErrors) {
  const AnimatorControllerData controller =
      parseAnimatorController(nlohmann::json::parse(R"({
    "animations": ["salon/hand"],
    "clips": [{"name": "wave", "length": 1, "loop": true}],
    "defaultState": "idle",
    "states": [{"name": "idle", "clip": "hand_idle"}, {"name": "wave", "speed": 2.5}]
  })"),
                              "scenes/main.json: object 'Hand' Animator");
  EXPECT_EQ(controller.animations, std::vector<std::string>{"salon/hand"});
  ASSERT_EQ(controller.clips.size(), 1u);
  EXPECT_EQ(controller.defaultState, "idle");
  ASSERT_NE(controller.findState("wave"), nullptr);
  // A state without a "clip" field plays the clip that has the state's own name.
  EXPECT_EQ(controller.findState("wave")->clip, "wave");
  EXPECT_FLOAT_EQ(controller.findState("wave")->speed, 2.5f);
  EXPECT_FLOAT_EQ(controller.findState("idle")->speed, 1);
  // An unknown state is a null pointer, not an exception, so callers have to check the result.
  EXPECT_EQ(controller.findState("run"), nullptr);

  struct BadCase {
    const char* json;
    const char* message;
  };
  // Animation files are named relative to the library's folder and without extension, so a name
  // that climbs out with ".." and one that ends in ".json" are both refused.
  const BadCase cases[] = {
      {R"({"states": []})", "ctl: 'states' must be a non-empty list"},
      {R"({"states": [{"name": "a"}, {"name": "a"}]})", "ctl: state 'a': state name 'a' is used twice"},
      {R"({"states": [{"name": "a", "speed": -1}]})", "ctl: state 'a': 'speed' must be 0 or more, got -1"},
      {R"({"states": [{"name": "a"}], "defaultState": "b"})", "ctl: 'defaultState' names no state: 'b'"},
      {R"({"states": [{"clip": "a"}]})", "ctl: states[0]: 'name' is missing"},
      {R"({"states": [{"name": "a"}], "animations": ["../secret"]})",
       "ctl: animations[0]: '../secret' must name"},
      {R"({"states": [{"name": "a"}], "animations": ["hand.json"]})",
       "ctl: animations[0]: 'hand.json' must name"},
      {R"({"states": [{"name": "a"}], "clips": [{"name": "a", "length": -1}]})",
       "ctl: clip 'a': 'length' must be 0 or more seconds"},
      {R"({"states": [{"name": "a"}], "layers": 2})", "ctl: unknown field 'layers'"},
  };
  for (const BadCase& c : cases) {
    // Declared inside the loop so that each case starts empty; a case that throws nothing cannot
    // pass on the message of the one before.
    std::string message;
    try {
      parseAnimatorController(nlohmann::json::parse(c.json), "ctl");
    } catch (const ContentError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.message), std::string::npos)
        << "expected: " << c.message << "\n     got: " << message;
  }
}

TEST_F(AnimationFiles, LibraryResolvesStateClipsFromFilesAndInline) {
  // The clip "shared" is defined here and in other.json with different lengths. That is no error
  // while a controller lists only one of the two files.
  write("animations/salon/hand.json", R"([{"name": "hand_idle", "length": 2, "loop": true},
                                          {"name": "shared", "length": 1}])");
  write("animations/other.json", R"([{"name": "shared", "length": 3}])");
  const auto ctl = write("animators/hand.json", R"({
    "animations": ["salon/hand"], "clips": [{"name": "wave", "length": 1}],
    "defaultState": "idle", "states": [{"name": "idle", "clip": "hand_idle"}, {"name": "wave"}]})");

  AnimationLibrary library(dir_ / "animations");
  const AnimatorControllerData controller = loadAnimatorControllerFile(ctl);
  // The clips come back in the order of the states: clips[0] belongs to "idle" and comes from the
  // file, clips[1] belongs to "wave" and is the inline one.
  const auto clips = library.resolve(controller, "hand");
  ASSERT_EQ(clips.size(), 2u);
  EXPECT_EQ(clips[0]->name, "hand_idle");
  EXPECT_EQ(clips[1]->name, "wave");
  // A file is loaded once and its clips shared.
  EXPECT_EQ(library.file("salon/hand")[0], clips[0]);

  // Parsing and resolving are given different labels. The expected messages begin with the second
  // one, which shows that the controller itself parses and that the error arises when its clips
  // are looked up.
  const auto errorOf = [&](const std::string& json) {
    try {
      library.resolve(parseAnimatorController(nlohmann::json::parse(json), "ctl"), "scene 'Main': Hand");
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(
      errorOf(R"({"animations": ["salon/hand"], "states": [{"name": "run"}]})"),
      "scene 'Main': Hand: state 'run': plays clip 'run', which neither its inline clips nor its animation "
      "files define");
  // The order in which the files are listed does not settle the conflict; the message names both
  // files instead.
  EXPECT_EQ(
      errorOf(R"({"animations": ["salon/hand", "other"], "states": [{"name": "shared"}]})"),
      "scene 'Main': Hand: state 'shared': clip 'shared' is defined in both animation file 'salon/hand' and "
      "animation file 'other'");
  EXPECT_NE(
      errorOf(R"({"animations": ["missing"], "states": [{"name": "a"}]})").find("missing.json: cannot open"),
      std::string::npos);
}

}  // namespace
}  // namespace engine
