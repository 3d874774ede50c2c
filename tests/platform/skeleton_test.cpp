// Skeletons: the file format's errors, the pose maths, skins, animation sampling, completion notifications,
// game time, the trace, and the pictures a view draws in the world and on a canvas.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/scene_file.hpp"
#include "platform/skeleton.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "support/scene_render.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using nlohmann::json;
using testing_support::boxOf;
using testing_support::PixelBox;
using testing_support::SceneRender;

namespace {

// The pictures made for the SkeletonScene tests are flat blocks of these opaque colours, so boxOf
// can find one in a frame by its colour. Blue serves two pictures, "Blue" and "Cover"; the test
// that uses "Cover" therefore looks for red and green and leaves blue alone.
constexpr Rgba8 kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};

// An arm: a shoulder turned a quarter up at (100, 0), a forearm at 50 along it, turned another quarter. The
// hand's picture is turned back so that it draws upright.
const char* kArm = R"({
  "bones": [
    {"name": "root"},
    {"name": "upper", "parent": "root", "position": [100, 0], "rotation": 90},
    {"name": "lower", "parent": "upper", "position": [50, 0], "rotation": 90}
  ],
  "slots": [
    {"name": "back", "bone": "root", "attachment": "block"},
    {"name": "hand", "bone": "lower", "attachment": "hand"}
  ],
  "skins": {
    "default": {"back": {"block": {"picture": "Red"}},
                "hand": {"hand": {"picture": "Green", "rotation": -180}, "fist": {"picture": "Blue", "rotation": -180}}},
    "blue": {"hand": {"hand": {"picture": "Blue", "rotation": -180}}}
  },
  "animations": {
    "wave": {"duration": 1,
             "bones": {"upper": {"rotate": [[0, 0], [1, 90]]},
                       "lower": {"translate": [[0, [0, 0]], [0.5, [10, 20]]], "scale": [[0, [1, 1]], [1, [2, 3]]]}},
             "slots": {"hand": {"color": [[0, [1, 1, 1, 1]], [1, [1, 1, 1, 0]]],
                                "attachment": [[0, "hand"], [0.5, "fist"]]}}},
    "tap": {"duration": 0.5, "bones": {"lower": {"rotate": [[0, 0], [0.25, 30, "step"], [0.5, 0]]}}}
  }
})";

// Parses the text held in memory. The path needs no file behind it: it is the name that error
// messages quote. Each call returns a new value, so tests share no skeleton.
SkeletonData arm() {
  return parseSkeleton(json::parse(kArm), "skeletons/Arm.json", "Arm");
}

// The tolerance absorbs the rounding of sines and cosines, which do not come out as exact 0 and 1
// in floats at quarter turns. A failure is reported at these lines and not at the caller's, so
// callers in a loop need a SCOPED_TRACE to tell which case it was.
void expectNear(Vec2 got, Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-3f);
  EXPECT_NEAR(got.y, want.y, 1e-3f);
}

// The translation part of a transform is where it takes the point (0, 0), which for a bone is its
// joint.
Vec2 origin(const Affine2& m) {
  return {m.tx, m.ty};
}

}  // namespace

// Every case is a minimal skeleton with a single mistake, and the whole message is compared, so
// rewording an error in the parser means changing it here too.
TEST(SkeletonFile, BadInputNamesTheFileThePlaceAndTheProblem) {
  struct Case {
    const char* what;
    const char* text;
    // The complete expected text of the error: the file, then the path down to the faulty entry,
    // then the problem. Indices in it count from 0.
    const char* message;
  };
  // Places carry the entry's name after its index, as in "bones[1] 'arm'", but an unknown field is
  // reported as plain "bones[0]". Values are quoted back as JSON, so a string keeps its quotes
  // (got "ninety") and a list its brackets (got [1]).
  const Case cases[] = {
      {"unknown parent", R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "torso"}]})",
       "skeletons/T.json: bones[1] 'arm': parent 'torso' is no bone listed before it"},
      {"parent listed later", R"({"bones": [{"name": "arm", "parent": "root"}, {"name": "root"}]})",
       "skeletons/T.json: bones[0] 'arm': parent 'root' is no bone listed before it"},
      {"bone twice", R"({"bones": [{"name": "root"}, {"name": "root"}]})",
       "skeletons/T.json: bones[1] 'root': bone name 'root' is used twice"},
      {"no bones", R"({"bones": []})", "skeletons/T.json: 'bones' must be a non-empty list of bones"},
      {"rotation not a number", R"({"bones": [{"name": "root", "rotation": "ninety"}]})",
       "skeletons/T.json: bones[0] 'root': 'rotation' must be a number, got \"ninety\""},
      {"short position", R"({"bones": [{"name": "root", "position": [1]}]})",
       "skeletons/T.json: bones[0] 'root': 'position' must be [x, y], got [1]"},
      {"position with a string", R"({"bones": [{"name": "root", "position": [1, "a"]}]})",
       "skeletons/T.json: bones[0] 'root': 'position'[1] must be a number, got \"a\""},
      {"unknown bone field", R"({"bones": [{"name": "root", "angle": 3}]})",
       "skeletons/T.json: bones[0]: unknown field 'angle' (expected: name, parent, position, rotation, "
       "scale)"},
      {"slot on no bone", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "hip"}]})",
       "skeletons/T.json: slots[0] 's': bone 'hip' is no bone of the skeleton"},
      {"slot colour out of range",
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "color": [1, 2, 0]}]})",
       "skeletons/T.json: slots[0] 's': 'color' must be [r, g, b(, a)] with each in 0..1 or \"#rrggbb(aa)\", "
       "got [1,2,0]"},
      {"missing picture",
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
           "skins": {"default": {"s": {"a": {"position": [0, 0]}}}}})",
       "skeletons/T.json: skins 'default': slot 's': attachment 'a': 'picture' is missing"},
      {"picture path leaving art",
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
           "skins": {"guest1": {"s": {"a": {"picture": "../secret"}}}}})",
       "skeletons/T.json: skins 'guest1': slot 's': attachment 'a': 'picture' must be a path under art/ "
       "without "
       "'.png' (\"Guest/hair_1\"), got \"../secret\""},
      {"skin of an unknown slot", R"({"bones": [{"name": "root"}], "skins": {"guest1": {"hair": {}}}})",
       "skeletons/T.json: skins 'guest1': slot 'hair': no such slot"},
      {"set-up attachment no skin has",
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "x"}]})",
       "skeletons/T.json: slot 's': no skin has its set-up attachment 'x'"},
      {"animation of an unknown bone",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"bones": {"tail": {"rotate": [[0, 1]]}}}}})",
       "skeletons/T.json: animations 'wave': bone 'tail': no such bone"},
      {"keys out of order",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"bones": {"root": {"rotate": [[1, 0], [0.5, 1]]}}}}})",
       "skeletons/T.json: animations 'wave': bone 'root': rotate[1]: keys not sorted by time (0.5 comes "
       "after 1)"},
      {"key value not a number",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"bones": {"root": {"rotate": [[0, "up"]]}}}}})",
       "skeletons/T.json: animations 'wave': bone 'root': rotate[0]: the rotation must be a number, got "
       "\"up\""},
      {"negative key time",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"bones": {"root": {"scale": [[-1, [1, 1]]]}}}}})",
       "skeletons/T.json: animations 'wave': bone 'root': scale[0]: the key time must be 0 or more, got -1"},
      {"bad interpolation word",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"bones": {"root": {"rotate": [[0, 1, "smooth"]]}}}}})",
       "skeletons/T.json: animations 'wave': bone 'root': rotate[0]: the third entry of a key can only be "
       "\"step\", got \"smooth\""},
      {"duration before the last key",
       R"({"bones": [{"name": "root"}], "animations": {"wave": {"duration": 1, "bones": {"root": {"rotate": [[0, 0], [2, 1]]}}}}})",
       "skeletons/T.json: animations 'wave': 'duration' 1 ends before its last key at 2"},
      {"attachment key no skin has",
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root"}],
           "animations": {"blink": {"slots": {"s": {"attachment": [[0, "closed"]]}}}}})",
       "skeletons/T.json: animations 'blink': slot 's': attachment[0]: no skin has an attachment 'closed' "
       "for "
       "slot 's'"},
      {"unknown top-level key", R"({"bones": [{"name": "root"}], "ik": []})",
       "skeletons/T.json: unknown field 'ik' (expected: comment, bones, slots, skins, animations)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      // A slip in a case's own JSON throws nlohmann's parse error, which the handler below does
      // not catch, so it fails the test instead of passing for a skeleton error.
      parseSkeleton(json::parse(c.text), "skeletons/T.json", "T");
      // Without this, a parser that accepted the bad input would leave the loop body quietly and
      // the case would pass.
      ADD_FAILURE() << "no error";
    } catch (const ContentError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(SkeletonFile, TheStoreNamesMissingAndMalformedFiles) {
  testing_support::TempDir dir;
  dir.write("skeletons/Broken.json", "{\"bones\": [\n");
  dir.write("skeletons/Arm.json", kArm);
  SkeletonStore store(dir.path().string());
  // Turns the outcome into a string either way, so a lookup that wrongly succeeds shows up as "no
  // error" in the comparison.
  const auto message = [&](const std::string& name) {
    try {
      store.skeleton(name);
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("Nope"), "skeletons/Nope.json: no such skeleton file");
  // The name itself is refused, with a different message from that of a missing file, so a name
  // cannot lead out of the skeletons folder even when the target might exist.
  EXPECT_EQ(message("../Arm"), "skeleton '../Arm': a skeleton name is letters, digits, '_' and '-'");
  // rfind with position 0 tests for a prefix. Only the file, the position and the kind of error
  // are fixed here; the wording that follows is left open, and is printed if the check fails.
  EXPECT_EQ(message("Broken").rfind("skeletons/Broken.json:2:1: syntax error", 0), 0u) << message("Broken");
  EXPECT_EQ(store.skeleton("Arm"), store.skeleton("Arm"));  // loaded once, shared
  // Names come without their extension and in alphabetical order. Broken is listed although it
  // cannot be parsed, so listing does not depend on loading.
  EXPECT_EQ(store.names(), (std::vector<std::string>{"Arm", "Broken"}));
}

TEST(SkeletonPoseMath, AChildTurnsAndMovesWithItsParent) {
  const SkeletonData data = arm();
  SkeletonPose pose(data);
  // Nothing has been applied or updated yet: a newly made pose already has its world transforms
  // worked out for the set-up pose.
  const Affine2& lower = pose.boneWorld(data.boneIndex("lower"));
  // 50 along the shoulder, which points up from (100, 0).
  expectNear(origin(lower), {100, 50});
  // Turned half a turn: its x axis points to -x.
  expectNear({lower.a, lower.b}, {-1, 0});
  // A point 10 along the forearm points back towards -x.
  expectNear(lower.apply({10, 0}), {90, 50});
}

// Rotation and translation keys are offsets from the set-up pose, so a key of 0 leaves "upper" at
// its 90 degrees. At 0.25 the rotation is 90 + 22.5 = 112.5. The translation is half way to its
// key at 0.5, giving (50 + 5, 0 + 10), and the scale a quarter of the way from (1, 1) to (2, 3),
// giving (1.25, 1.5).
TEST(SkeletonPoseMath, AnimationsSampleAtExactTimes) {
  const SkeletonData data = arm();
  const SkeletonClip& wave = *data.findAnimation("wave");
  const auto upper = static_cast<std::size_t>(data.boneIndex("upper"));
  const auto lower = static_cast<std::size_t>(data.boneIndex("lower"));
  const auto hand = static_cast<std::size_t>(data.slotIndex("hand"));
  SkeletonPose pose(data);
  // One sampling time of "wave" with the values expected at it. Bone values are local, relative to
  // the parent, so "lower" does not show the turn of "upper".
  struct Case {
    float time;
    float upperRotation;
    Vec2 lowerPosition;  // the set-up (50, 0) plus the key
    Vec2 lowerScale;
    float alpha;
    // Attachment keys are names and cannot be blended, so the slot switches at the key's time
    // instead of moving towards it.
    const char* attachment;
  };
  const Case cases[] = {
      {0, 90, {50, 0}, {1, 1}, 1, "hand"},
      {0.25f, 112.5f, {55, 10}, {1.25f, 1.5f}, 0.75f, "hand"},
      {0.5f, 135, {60, 20}, {1.5f, 2}, 0.5f, "fist"},  // a key's value holds from its own time
      {1, 180, {60, 20}, {2, 3}, 0, "fist"},
      {7, 180, {60, 20}, {2, 3}, 0, "fist"},  // past the end: held at the end
  };
  // One pose serves all the times in turn. If apply added its offsets to the previous result
  // instead of starting from the set-up pose, the second and later rows would drift.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    pose.apply(wave, c.time);
    EXPECT_NEAR(pose.boneLocal(upper).rotation, c.upperRotation, 1e-4f);
    expectNear(pose.boneLocal(lower).position, c.lowerPosition);
    expectNear(pose.boneLocal(lower).scale, c.lowerScale);
    EXPECT_NEAR(pose.slotColor(hand).a, c.alpha, 1e-5f);
    EXPECT_EQ(pose.slotAttachment(hand), c.attachment);
  }
  // Linear up to a stepped key, which then holds until the next one.
  const SkeletonClip& tap = *data.findAnimation("tap");
  // The keys go from 0 at time 0 to 30 at 0.25, so at 0.2 the offset is 24 and the rotation 90 +
  // 24 = 114.
  pose.apply(tap, 0.2f);
  EXPECT_NEAR(pose.boneLocal(lower).rotation, 114, 1e-4f);
  // Between the stepped key at 0.25 and the next at 0.5 nothing is interpolated, so the held 90 +
  // 30 can be compared exactly.
  pose.apply(tap, 0.49f);
  EXPECT_EQ(pose.boneLocal(lower).rotation, 120);
  // The last key counts from its own time: its offset of 0 brings the bone straight back to 90.
  pose.apply(tap, 0.5f);
  EXPECT_EQ(pose.boneLocal(lower).rotation, 90);
  // Slots keep what the animation set until they are set up again; bones go back with every apply.
  pose.setSlotsToSetupPose();
  // "wave" left this slot on "fist" at alpha 0, and "tap" has no slot keys that could change it,
  // so the values seen here come from the reset alone.
  EXPECT_EQ(pose.slotAttachment(hand), "hand");
  EXPECT_EQ(pose.slotColor(hand).a, 1);
}

namespace {

// A camera showing world units as screen pixels around (0, 0), and the arm skeleton on an object.
struct SkeletonScene : ::testing::Test {
  // Holds the temporary content folder, the runtime and the rendering. Each test gets its own
  // fixture object, so files and scenes do not carry over between tests.
  SceneRender r;
  // The sizes matter to the expected boxes: red is 10 pixels square, green and blue 20. A test may
  // still add pictures or replace the scene "S" before it starts it.
  void SetUp() override {
    r.picture("Red", 10, 10, kRed);
    r.picture("Green", 20, 20, kGreen);
    r.picture("Blue", 20, 20, kBlue);
    r.dir.write("skeletons/Arm.json", kArm);
  }
  // Both arguments are spliced into the JSON as raw text in the middle of an object, so a
  // non-empty one must begin with a comma, as in ,"skin":"blue". viewFields go to the SkeletonView
  // and objectFields to the object that carries it.
  Runtime& start(const std::string& viewFields = "", const std::string& objectFields = "") {
    r.scene("S", R"({"objects":[
      {"name":"Cam","tag":"MainCamera","position":[0,0,-10],
       "components":[{"type":"Camera","backgroundColor":[0,0,0,1]}]},
      {"name":"Guest")" +
                     objectFields + R"(,"components":[{"type":"SkeletonView","skeleton":"Arm")" + viewFields +
                     "}]}]}");
    return r.start("S");
  }
  // Looks the view up anew on each call and dereferences what it finds without a check, so the
  // scene must be started and must hold an object "Guest" with a SkeletonView.
  SkeletonView& view() { return *r.runtime().find("Guest")->getComponent<SkeletonView>(); }
  // The trace records with this event name, as JSON. Tests read errors and state changes from here
  // because the runtime reports them without throwing.
  std::vector<json> events(const std::string& name) {
    return testing_support::TraceQuery(r.runtime().trace()).named(name);
  }
};

}  // namespace

TEST_F(SkeletonScene, DrawsItsSlotsWhereTheBonesAre) {
  start();
  const Image frame = r.frame();
  // The root's block at the screen centre, the hand at (100, 50) from it.
  EXPECT_EQ(boxOf(frame, kRed), (PixelBox{955, 535, 965, 545}));
  // The screen centre is (960, 540), so the hand's centre is at (1060, 590), and half of its 20
  // pixels lies on either side. Boxes count y upwards, and their second corner is one past the
  // last pixel.
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{1050, 580, 1070, 600}));
}

TEST_F(SkeletonScene, TheObjectsTransformCarriesTheSkeleton) {
  // Position, rotation and scale are all away from their defaults, so a transform left out or
  // applied in the wrong order moves the boxes.
  start("", R"(,"position":[-200,100,0],"rotation":90,"scale":2)");
  const Image frame = r.frame();
  // Twice as large, turned a quarter: the hand's (100, 50) becomes (-200, 200) from (-200, 100).
  EXPECT_EQ(boxOf(frame, kRed), (PixelBox{750, 630, 770, 650}));
  // A quarter turn takes (100, 50) to (-50, 100), the scale of 2 to (-100, 200), and the object's
  // position to (-300, 300). From the screen centre that is pixel (660, 840), with a picture now
  // 40 pixels wide.
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{640, 820, 680, 860}));
}

TEST_F(SkeletonScene, SortsWithSpritesByOrder) {
  r.picture("Cover", 40, 40, kBlue);
  // The objects are listed from the highest order to the lowest. Drawing in the order of the list
  // would put the skeleton over "Over" and under "Under", the reverse of both expectations.
  r.scene("S", R"({"objects":[
    {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera"}]},
    {"name":"Over","components":[{"type":"SpriteRenderer","sprite":"Cover","sortingOrder":5}]},
    {"name":"Guest","components":[{"type":"SkeletonView","skeleton":"Arm","sortingOrder":4}]},
    {"name":"Under","position":[100,50,0],"components":[{"type":"SpriteRenderer","sprite":"Cover","sortingOrder":3}]}]})");
  r.start("S");
  const Image frame = r.frame();
  // An empty PixelBox stands for a colour that does not occur in the frame. The 40 pixel cover at
  // the centre hides the whole 10 pixel block.
  EXPECT_EQ(boxOf(frame, kRed), PixelBox{});                          // under the cover of order 5
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{1050, 580, 1070, 600}));  // over the one of order 3
}

TEST_F(SkeletonScene, DrawsOnACanvasInCanvasUnits) {
  r.scene("S", R"({"objects":[
    {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera"}]},
    {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
      {"name":"Guest","position":[-200,0,0],"components":[{"type":"SkeletonView","skeleton":"Arm"}]}]}]})");
  r.start("S");
  const Image frame = r.frame();
  // Canvas positions count from the centre too, and one unit is one pixel at this frame size: 960
  // - 200 = 760, with 5 pixels either side.
  EXPECT_EQ(boxOf(frame, kRed), (PixelBox{755, 535, 765, 545}));
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{850, 580, 870, 600}));
}

TEST_F(SkeletonScene, ASkinSwapsTheAttachmentsItHas) {
  // The slot still shows the attachment "hand"; the skin decides which picture that name stands
  // for, and in "blue" it is the Blue one.
  start(R"(,"skin":"blue")");
  Image frame = r.frame();
  EXPECT_EQ(boxOf(frame, kBlue), (PixelBox{1050, 580, 1070, 600}));
  EXPECT_EQ(boxOf(frame, kGreen), PixelBox{});
  // The block is only in "default", which every skin falls back on.
  EXPECT_EQ(boxOf(frame, kRed), (PixelBox{955, 535, 965, 545}));
  view().setSkin("default");
  // An Image is a picture of one moment, so a new frame must be rendered before the change of skin
  // can be seen.
  frame = r.frame();
  EXPECT_EQ(boxOf(frame, kGreen), (PixelBox{1050, 580, 1070, 600}));
  EXPECT_EQ(view().currentSkin(), "default");
}

TEST_F(SkeletonScene, UnknownNamesAreContentErrors) {
  start();
  // Runs a call and gives back its ContentError text. Another type of exception passes through and
  // fails the test, so this also checks which kind of error is thrown.
  const auto message = [](auto&& fn) {
    try {
      fn();
    } catch (const ContentError& e) {
      return std::string(e.what());
    }
    return std::string("no error");
  };
  // "default" leads the list of skins although "blue" sorts before it.
  EXPECT_EQ(message([&] { view().setSkin("guest9"); }),
            "SkeletonView on 'Guest': skeleton \"Arm\" has no skin 'guest9' (it has: default, blue)");
  // The animations come in alphabetical order, not in that of the file, where "wave" stands first.
  EXPECT_EQ(message([&] { view().setAnimation(0, "dance", false); }),
            "SkeletonView on 'Guest': skeleton \"Arm\" has no animation 'dance' (it has: tap, wave)");
  EXPECT_EQ(message([&] { view().boneWorldPosition("tail"); }),
            "SkeletonView on 'Guest': skeleton \"Arm\" has no bone 'tail'");
  // "tap" exists, so it is the track number 1 that is refused, and with a different type of error
  // from that of an unknown name.
  EXPECT_THROW(view().setAnimation(1, "tap", false), AccessError);
  EXPECT_EQ(view().currentSkin(), "default");  // nothing changed
  EXPECT_EQ(view().current().animation, "");
}

TEST_F(SkeletonScene, AnAuthoredUnknownSkeletonFailsItsCreation) {
  r.scene("S", R"({"objects":[{"name":"Guest","components":[{"type":"SkeletonView","skeleton":"Ghost"}]}]})");
  // Starting the scene does not throw: the failure goes to the trace as an error event. No frame
  // is drawn, so the scene can do without a camera.
  r.start("S");
  const std::vector<json> errors = events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["message"],
            "SkeletonView on 'Guest': skeleton \"Ghost\": skeletons/Ghost.json: no such skeleton file");
  // The object and its component can still be found, but the view has no skeleton to work on, so
  // using it throws an AccessError.
  EXPECT_THROW(view().setSkin("default"), AccessError);
}

TEST_F(SkeletonScene, CompletesOnceWithoutLoopingAndAtEveryLoopEnd) {
  start();
  // Entries are copied out of the callback, so each keeps the state it had at its own completion
  // even after the view has moved on.
  std::vector<SkeletonTrackEntry> told;
  view().addCompleteListener([&](const SkeletonTrackEntry& e) { told.push_back(e); });
  view().setAnimation(0, "tap", false);  // 0.5 s
  // Calling update directly gives exact steps with no frames involved. The first reaches 0.3 of
  // the 0.5 seconds, the second passes the end.
  view().update(0.3f);
  EXPECT_EQ(told.size(), 0u);
  view().update(0.3f);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].animation, "tap");
  EXPECT_FALSE(told[0].loop);
  // More time after the end must not report the completion again.
  view().update(1.0f);
  EXPECT_EQ(told.size(), 1u);
  EXPECT_EQ(view().animationTime(), 0.5f);  // held at its end

  told.clear();
  // Setting the same animation again starts it from 0 and counts its completions afresh; the
  // earlier run would otherwise make the final count 4.
  view().setAnimation(0, "tap", true);
  view().update(0.3f);  // 0.3
  EXPECT_EQ(told.size(), 0u);
  view().update(0.3f);  // 0.6: one loop end
  EXPECT_EQ(told.size(), 1u);
  view().update(1.0f);  // 1.6: the ends at 1.0 and 1.5
  // The listener is called once for each loop end passed, so a single long update can call it
  // several times: one call before this update and two during it.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(told[2].completions, 3);
  EXPECT_TRUE(told[2].loop);
  // The time is wrapped into the loop: 1.6 less three loops of 0.5 leaves 0.1.
  EXPECT_NEAR(view().animationTime(), 0.1f, 1e-5f);
}

TEST_F(SkeletonScene, AListenerMaySetTheNextAnimation) {
  start();
  std::vector<std::string> told;
  view().addCompleteListener([&](const SkeletonTrackEntry& e) {
    told.push_back(e.animation);
    // The condition keeps the end of "wave" from starting it again. The call replaces the current
    // animation while update is still handing out the completions of "tap".
    if (e.animation == "tap") view().setAnimation(0, "wave", false);
  });
  view().setAnimation(0, "tap", true);
  view().update(1.2f);  // passes two loop ends of "tap", but the first one switches to "wave"
  // At 1.2 both 0.5 and 1.0 have been passed, but once the listener has replaced "tap" its second
  // completion must not be told.
  EXPECT_EQ(told, (std::vector<std::string>{"tap"}));
  EXPECT_EQ(view().current().animation, "wave");
  // "wave" lasts 1 second, so this step alone is enough to finish it, whatever was left over from
  // the step before.
  view().update(1.0f);
  EXPECT_EQ(told, (std::vector<std::string>{"tap", "wave"}));
}

TEST_F(SkeletonScene, ListenersComeAndGoAndAFailingOneIsLogged) {
  start();
  std::vector<std::string> told;
  // Declared ahead of the first listener, which captures it by reference: the real id is known
  // only once the second listener has been added, which happens before the first completion.
  int second = 0;
  view().addCompleteListener([&](const SkeletonTrackEntry&) {
    told.push_back("first");
    // Removes a listener that is still waiting its turn in the same round; it must not be called
    // any more. In the next round the id is already gone, and removing it again does no harm.
    view().removeCompleteListener(second);
    // Must neither escape from update nor keep the listeners behind this one from being told.
    throw std::runtime_error("the listener broke");
  });
  second = view().addCompleteListener([&](const SkeletonTrackEntry&) { told.push_back("second"); });
  const int third = view().addCompleteListener([&](const SkeletonTrackEntry&) { told.push_back("third"); });
  view().setAnimation(0, "tap", true);
  // The step ends exactly on the loop end, which already counts as a completion.
  view().update(0.5f);
  EXPECT_EQ(told, (std::vector<std::string>{"first", "third"}));
  // One completion has happened, so one throw gives one error record. The record names the view
  // and the event, so the log shows whose listener failed.
  const std::vector<json> errors = events("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["handler"], "SkeletonView on 'Guest'.complete");
  EXPECT_EQ(errors[0]["message"], "the listener broke");
  view().removeCompleteListener(third);
  view().update(0.5f);
  EXPECT_EQ(told, (std::vector<std::string>{"first", "third", "first"}));
}

TEST_F(SkeletonScene, GameTimeDrivesItAndTimeScaleZeroFreezesIt) {
  // The animation comes from the scene's own fields, so it plays without a call to setAnimation.
  start(R"(,"animation":"tap","loop":false)");
  int completions = 0;
  view().addCompleteListener([&](const SkeletonTrackEntry&) { ++completions; });
  // A frame is a sixtieth of a second, so 6 frames make 0.1 s.
  r.frames(6);  // 0.1 s
  EXPECT_NEAR(view().animationTime(), 0.1f, 1e-5f);
  r.runtime().clock().setTimeScale(0);
  // A whole second of frames, twice the length of the animation, so time leaking past the zero
  // scale would both move it and complete it.
  r.frames(60);
  EXPECT_NEAR(view().animationTime(), 0.1f, 1e-5f);
  EXPECT_EQ(completions, 0);
  r.runtime().clock().setTimeScale(1);
  // 0.1 + 0.5 s goes past the end at 0.5, so the time is held there and the completion is told
  // once.
  r.frames(30);
  EXPECT_EQ(view().animationTime(), 0.5f);
  EXPECT_EQ(completions, 1);
  // The view's own time scale multiplies game time.
  view().timeScale = 2;
  view().setAnimation(0, "wave", false);
  r.frames(6);
  // The new animation starts from 0, and 6 frames of 0.1 s at the doubled scale bring it to 0.2.
  EXPECT_NEAR(view().animationTime(), 0.2f, 1e-5f);
}

TEST_F(SkeletonScene, RefreshPosesAtOnceAndTheSetUpPoseComesBack) {
  start();
  view().setAnimation(0, "wave", false);
  view().update(1.0f);
  const auto hand = static_cast<std::size_t>(view().data().slotIndex("hand"));
  EXPECT_EQ(view().pose().slotAttachment(hand), "fist");
  view().setSlotsToSetupPose();
  // The slot changes back in the pose itself, with no update or frame in between.
  EXPECT_EQ(view().pose().slotAttachment(hand), "hand");
  // The animation goes first, so that the refresh below has no "wave" left to pose the bones with.
  view().clearAnimation();
  view().setToSetupPose();
  view().refresh();
  // The end of "wave" would put this bone at (40, -20), because "upper", turned to 180, takes (60,
  // 20) to (-60, -20) from (100, 0). Finding (100, 50) shows that the set-up pose is back without
  // a frame having run.
  const Vec3 at = view().boneWorldPosition("lower");
  EXPECT_NEAR(at.x, 100, 1e-3f);
  EXPECT_NEAR(at.y, 50, 1e-3f);
}

TEST_F(SkeletonScene, SkinsAndAnimationsAreTraced) {
  start();
  view().setSkin("blue");
  view().setAnimation(0, "wave", true);
  const std::vector<json> got = events("skeleton");
  // Two changes, two records: starting with no authored skin or animation writes none.
  ASSERT_EQ(got.size(), 2u);
  // A record carries the whole state and not just the change, so the skin appears again in the
  // second one. The comparison covers the complete object: an added field would fail it, while the
  // order of the keys does not matter.
  EXPECT_EQ(got[0],
            json::parse(R"({"frame":0,"event":"skeleton","object":"Guest","skin":"blue","animation":"",
                                    "loop":false})"));
  EXPECT_EQ(got[1], json::parse(R"({"frame":0,"event":"skeleton","object":"Guest","skin":"blue",
                                    "animation":"wave","loop":true})"));
  r.runtime().clock().setTimeScale(0);
  EXPECT_EQ(events("timescale").back(), json::parse(R"({"frame":0,"event":"timescale","value":0})"));
}

TEST_F(SkeletonScene, ClonesStartFreshFromTheirAuthoredFields) {
  start(R"(,"skin":"blue","animation":"tap")");
  // Moves the original on, so that a clone which copied its running time would show 0.2 instead of
  // 0.
  view().update(0.2f);
  int told = 0;
  view().addCompleteListener([&](const SkeletonTrackEntry&) { ++told; });
  SceneObject& copy = r.runtime().instantiate(*r.runtime().find("Guest"), {0, 0, 0});
  auto& clone = *copy.getComponent<SkeletonView>();
  EXPECT_EQ(clone.currentSkin(), "blue");
  EXPECT_EQ(clone.current().animation, "tap");
  EXPECT_EQ(clone.current().time, 0);
  // Plays the clone to the end of its 0.5 s animation, where a listener copied from the original
  // would have been told.
  clone.update(0.5f);
  EXPECT_EQ(told, 0);  // the original's listener stays with the original
}

TEST(SkeletonCheck, FilesAndScenesNameWhatIsWrong) {
  testing_support::TempDir dir;
  dir.write("skeletons/Arm.json", kArm);
  dir.write("skeletons/Bad.json", R"({"bones": [{"name": "root", "parent": "sky"}]})");
  // Only Red exists among the arm's pictures.
  std::filesystem::create_directories(dir.path() / "art");
  engine::writePng(Image(2, 2, kRed), dir.path() / "art" / "Red.png");
  std::vector<std::string> found;
  const auto report = [&](const std::string& line) { found.push_back(line); };
  // The return value is the number of lines reported.
  EXPECT_EQ(checkSkeletonFiles(dir.path().string(), report), 4);
  // Files come by name, "default" before the other skins, and attachments by name. A missing
  // picture is reported for every attachment that uses it, so Blue appears twice. A file that
  // cannot be parsed adds the parser's own message as one line.
  EXPECT_EQ(
      found,
      (std::vector<std::string>{
          "skeletons/Arm.json: skins 'default': slot 'hand': attachment 'fist': no picture art/Blue.png",
          "skeletons/Arm.json: skins 'default': slot 'hand': attachment 'hand': no picture art/Green.png",
          "skeletons/Arm.json: skins 'blue': slot 'hand': attachment 'hand': no picture art/Blue.png",
          "skeletons/Bad.json: bones[0] 'root': parent 'sky' is no bone listed before it",
      }));
}

TEST(SkeletonCheck, ScenesNameTheObjectAndTheMissingName) {
  testing_support::TempDir dir;
  dir.write("skeletons/Arm.json", kArm);
  dir.write("scenes/S.json", R"({"objects":[
    {"name":"Good","components":[{"type":"SkeletonView","skeleton":"Arm","skin":"blue","animation":"wave"}]},
    {"name":"Guest","components":[{"type":"SkeletonView","skeleton":"Arm","skin":"guest3","animation":"idle"}]}],
    "templates":{"Hint":{"name":"Hint","components":[{"type":"SkeletonView","skeleton":"Finger"}]}}})");
  SceneBuilder builder(testing_support::fullRegistry(), dir.path().string());
  // Building gives the scene's objects and templates without a runtime, which is all the check
  // needs.
  const BuiltScene scene = builder.build("S");
  SkeletonStore store(dir.path().string());
  std::vector<std::string> found;
  // The wrong skin and the wrong animation of "Guest" are two separate lines. The template counts
  // like a placed object, and its unknown skeleton gives a single line. "Good" gives none.
  EXPECT_EQ(checkSkeletonViews(scene, "scenes/S.json", store,
                               [&](const std::string& line) { found.push_back(line); }),
            3);
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "scenes/S.json: object 'Guest': SkeletonView: skeleton \"Arm\" has no skin 'guest3' (it has: "
                "default, blue)",
                "scenes/S.json: object 'Guest': SkeletonView: skeleton \"Arm\" has no animation 'idle' (it "
                "has: tap, wave)",
                "scenes/S.json: object 'Hint': SkeletonView: skeleton \"Finger\": skeletons/Finger.json: no "
                "such skeleton file",
            }));
}

namespace {

// The game's own skeletons, from the build's content.
struct ShippedSkeletons : ::testing::Test {
  SceneRender r;
  // Copies the shipped skeleton files into the test's own content folder, then fetches the
  // pictures they refer to.
  void SetUp() override {
    for (const char* skeleton : {"Guest", "GuideFinger"}) {
      const std::string file = std::string("skeletons/") + skeleton + ".json";
      // copy_file does not create folders, so the target folder must be there first; on the second
      // pass this does nothing.
      std::filesystem::create_directories(r.dir.path() / "skeletons");
      std::filesystem::copy_file(std::filesystem::path(testing_support::assetsDir()) / file,
                                 r.dir.path() / file);
    }
    // Reads from the build's content, not from the test folder, and serves just to find out which
    // pictures the skins name.
    SkeletonStore store(testing_support::assetsDir());
    // Walks through every skin, since the tests switch between them. Skins can share a picture,
    // and the check for an existing file avoids asking for it twice.
    for (const char* skeleton : {"Guest", "GuideFinger"})
      for (const SkinData& skin : store.skeleton(skeleton)->skins)
        for (const auto& attachments : skin.slots)
          for (const auto& [name, attachment] : attachments)
            if (!std::filesystem::exists(r.dir.path() / "art" / (attachment.picture + ".png")))
              r.asset(attachment.picture);
  }
  // As in SkeletonScene, fields are raw JSON that must begin with a comma unless empty. The opaque
  // black background is what drawnPixels and the row search below compare against.
  Runtime& start(const std::string& skeleton, const std::string& fields) {
    r.scene("S", R"({"objects":[
      {"name":"Cam","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera","backgroundColor":[0,0,0,1]}]},
      {"name":"guestChar","components":[{"type":"SkeletonView","skeleton":")" +
                     skeleton + "\"" + fields + "}]}]}");
    return r.start("S");
  }
  SkeletonView& view() { return *r.runtime().find("guestChar")->getComponent<SkeletonView>(); }
};

// How many pixels of the frame are not the black background.
int drawnPixels(const Image& frame) {
  // The comparison is exact, so the faintest soft edge counts as drawn, while something drawn at
  // alpha 0 leaves the background as it was and does not count.
  int count = 0;
  for (int y = 0; y < frame.height(); ++y)
    for (int x = 0; x < frame.width(); ++x)
      if (frame.pixel(x, y) != Rgba8{0, 0, 0, 255}) ++count;
  return count;
}

}  // namespace

TEST_F(ShippedSkeletons, TheGuestHasFiveSkinsAndItsTwoAnimations) {
  start("Guest", "");
  const SkeletonData& guest = view().data();
  EXPECT_EQ(guest.skinNames(), "default, guest1, guest2, guest3, guest4, guest5");
  EXPECT_EQ(guest.animationNames(), "ending, idle");
  // Every guest looks different: no two skins draw the same pictures.
  std::vector<std::vector<std::string>> looks;
  for (int n = 1; n <= 5; ++n) {
    view().setSkin("guest" + std::to_string(n));
    std::vector<std::string> pictures;
    // The draw list already reflects the new skin, so the pictures can be compared by path without
    // rendering a frame.
    for (const SkeletonView::Drawn& d : view().drawList())
      pictures.push_back(d.picture->path());
    // The guest's number is added to the message because the loop runs the same check for five
    // skins.
    EXPECT_EQ(pictures.size(), 9u) << n;  // every slot shows a picture (the blush at alpha 0)
    // Compares with the looks gathered so far, which covers each pair once. Whole lists are
    // compared, so two guests may share some pictures as long as one differs.
    for (const auto& other : looks)
      EXPECT_NE(pictures, other) << n;
    looks.push_back(pictures);
  }
}

TEST_F(ShippedSkeletons, TheChosenGuestIdlesAndTheEndingMovesHer) {
  start("Guest", "");
  view().setSkin("guest3");
  view().setSlotsToSetupPose();
  view().refresh();
  view().setAnimation(0, "idle", true);
  EXPECT_TRUE(view().current().loop);
  const Image still = r.frame();
  // The happy reaction lifts her off the ground: at 0.3 s, the top of the jump, she is 40 higher.
  r.runtime().clock().setTimeScale(0);
  view().setAnimation(0, "ending", true);
  // With the clock's scale at 0, this direct step still moves the animation, because its argument
  // is not scaled by the clock. The frame that follows then adds no time and shows exactly 0.3 s.
  view().update(0.3f);
  const Image jump = r.frame();
  // The rows of the frame the figure covers, bottom and top, in screen pixels (y up).
  const auto rows = [](const Image& frame) {
    // -1 means that nothing has been found yet, and it is what both would stay at for an empty
    // frame.
    int bottom = -1, top = -1;
    for (int row = 0; row < frame.height(); ++row)
      for (int x = 0; x < frame.width(); ++x)
        if (frame.pixel(x, row) != Rgba8{0, 0, 0, 255}) {
          // Image rows run from the top down, so they are flipped to count y upwards.
          const int y = frame.height() - 1 - row;
          // The first row with a pixel is the top; the bottom is overwritten by each later one and
          // ends at the last. Both are rows the figure covers, unlike a PixelBox, which ends one
          // past.
          if (top < 0) top = y;
          bottom = y;
          break;
        }
    return std::pair{bottom, top};
  };
  // She stands on her object, at the screen centre; her bun's top is 492 above it (head 255, hair 80 + 160 -
  // 3.5). In the jump the body is squashed by a third of 4 % as it rises, so the bun is 6 lower on the body,
  // and the head turns 6 degrees, which lowers the bun's top, 236.5 above the head's bone, by 236.5 (1 - cos
  // 6) = 1.3 more: 1064.7, whose row 1064 is the last the picture's soft edge reaches.
  EXPECT_EQ(rows(still), (std::pair{540, 1032}));
  // The feet rise by the full 40, from 540 to 580, but the top by just 32, from 1032 to 1064: the
  // squash and the turned head take up the rest.
  EXPECT_EQ(rows(jump), (std::pair{580, 1064}));
}

TEST_F(ShippedSkeletons, TheFingersEffectTapsOnceAndFadesOut) {
  start("GuideFinger", R"(,"animation":"effect","loop":false)");
  int completions = 0;
  view().addCompleteListener([&](const SkeletonTrackEntry& e) {
    EXPECT_EQ(e.animation, "effect");
    ++completions;
  });
  // At its start the finger is exactly the finger's sprite, centred on the object.
  r.runtime().clock().setTimeScale(0);
  // With the clock stopped before the first frame, this shows the effect at time 0.
  const Image start = r.frame();
  SceneObject& object = *r.runtime().find("guestChar");
  view().setEnabled(false);
  // The sprite takes the view's place on the same object, so both are drawn with the same
  // transform and the two frames can be compared pixel by pixel.
  object.addComponent<SpriteRenderer>().sprite = r.runtime().resources().picture("MainGame/GuideFinger");
  EXPECT_TRUE(r.frame() == start);
  // The sprite must be hidden again, or it would still be counted after the effect has faded.
  object.getComponent<SpriteRenderer>()->setEnabled(false);
  view().setEnabled(true);
  r.runtime().clock().setTimeScale(1);
  // 60 frames are one second, in which the effect has to finish.
  r.frames(60);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(drawnPixels(r.frame()), 0);  // faded out, and it stays so
  EXPECT_EQ(completions, 1);
}

TEST(SkeletonCheck, WhatCodeAsksOfTheViewsIsChecked) {
  testing_support::TempDir dir;
  dir.write("skeletons/Arm.json", kArm);
  dir.write("scenes/S.json", R"({"objects":[
    {"name":"Plain","components":[{"type":"SpriteRenderer"}]},
    {"name":"Hint","components":[{"type":"SpriteRenderer"},{"type":"SkeletonView","skeleton":"Arm"}]},
    {"name":"guestChar","components":[{"type":"SkeletonView","skeleton":"Arm"}]}]})");
  SceneBuilder builder(testing_support::fullRegistry(), dir.path().string());
  const BuiltScene scene = builder.build("S");
  SkeletonStore store(dir.path().string());
  // The first need picks objects by component, which reaches "Plain" and "Hint"; the second picks
  // "guestChar" by name. The third and the last are put to the scene as a whole, where one view
  // that has what is asked is enough.
  const std::vector<SkeletonNeeds> needs{
      {"", "", "SpriteRenderer", {}, {"effect", "tap"}, "the hint"},
      {"scenes/S.json", "guestChar", "", {"blue", "guest2"}, {"wave"}, "the menu"},
      {"scenes/S.json", "", "", {"guest1"}, {"idle"}, "the visit"},
      {"scenes/Other.json", "", "", {"guest1"}, {}, "another scene"},  // not this scene: nothing to say
      {"scenes/S.json", "", "", {"blue"}, {"tap"}, "the menu"},        // met by some view
  };
  std::vector<std::string> found;
  const int count = checkSkeletonViews(
      scene, "scenes/S.json", store, [&](const std::string& line) { found.push_back(line); }, needs,
      &testing_support::fullRegistry());
  // One line for "Plain" without a view, one for "effect", one for "guest2" and one for the visit,
  // which puts its missing skin and animation together. What the Arm skeleton does have, "tap",
  // "blue" and "wave", is not mentioned.
  EXPECT_EQ(count, 4);
  EXPECT_EQ(found,
            (std::vector<std::string>{
                "scenes/S.json: object 'Plain': has no SkeletonView, which the hint plays",
                // The skeleton file lacks what the code needs; the scene's object is where it is asked for.
                "skeletons/Arm.json: no animation 'effect', which the hint plays on scenes/S.json: object "
                "'Hint'",
                "skeletons/Arm.json: no skin 'guest2', which the menu sets on scenes/S.json: object "
                "'guestChar'",
                "skeletons/Arm.json: no skin 'guest1', animation 'idle', which the visit uses (scenes/S.json: "
                "object 'Hint' shows it)",
            }));
}
