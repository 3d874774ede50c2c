// Animators, headless, on real controller and clip files: playing, speed, the game clock, events and their
// re-entrancy, missing targets, states and controllers.
#include <gtest/gtest.h>

#include "platform/animator.hpp"
#include "platform/engine_types.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using namespace engine;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Probe and Echo both write here, in the order the events reach them, and the entries do not name
// the object, though "Hand" and "Other" each carry an Echo. It outlives the fixture, so SetUp
// empties it for each test.
std::vector<std::string> g_notes;

// Receives animation events: notes them, plays another state, destroys its object.
class Probe : public Component {
 public:
  void note(const std::string& text) { g_notes.push_back("probe:" + text); }
  // Called as an animation event, so it replaces the state of the very animator that is still in
  // the middle of its step.
  void chain(const std::string& state) { object().requireComponent<Animator>().play(state); }
  // Destroys the object whose animator is firing this event, so the destruction is asked for from
  // inside that animator's own step.
  void vanish() { runtime().destroy(object()); }
  // The result of find is used unchecked, so an object of that name must exist when the event
  // fires, and its controller needs a state "move".
  void cue(const std::string& target) { runtime().find(target)->requireComponent<Animator>().play("move"); }
};

// A second receiver of "note", so an event reaches every component that has the operation.
class Echo : public Component {
 public:
  void note(const std::string& text) { g_notes.push_back("echo:" + text); }
};

const ComponentRegistry& testRegistry() {
  // Both statics matter: the types are defined once however many tests ask, and the returned
  // reference stays valid because `r` outlives the lambda. A plain local there would leave every
  // runtime with a dangling registry.
  static const ComponentRegistry& registry = []() -> const ComponentRegistry& {
    static ComponentRegistry r;
    registerEngineTypes(r);
    // The names given to op are what a clip event's "function" has to match, and "Probe" is the
    // "type" used in the scene file. Neither component defines "nobody", which the "silent" clip
    // relies on.
    r.define<Probe>("Probe")
        .op("note", &Probe::note)
        .op("chain", &Probe::chain)
        .op("vanish", &Probe::vanish)
        .op("cue", &Probe::cue);
    r.define<Echo>("Echo").op("note", &Echo::note);
    return r;
  }();
  return registry;
}

// The numbers make poses easy to work out: position.x is 60 times the clip time and the tip's
// rotation 90 times. A track without a path moves the animated object itself, while "Arm/Tip" is
// looked up below it. Events sit at both ends and in the middle, to cover the boundaries.
constexpr const char* kClipFile = R"([
  {"name": "move", "length": 1,
   "tracks": [{"property": "position.x", "keys": [[0, 0], [1, 60]]},
              {"path": "Arm/Tip", "property": "rotation", "keys": [[0, 0], [1, 90]]}],
   "events": [{"time": 0, "function": "note", "string": "start"},
              {"time": 0.5, "function": "note", "string": "half"},
              {"time": 1, "function": "note", "string": "end"}]}
])";

// "Hand" takes "move" from the animation file and the other clips from its own list; "fast" is
// that same clip at twice the speed. "relay" and "vanish" each hold two events at 0.1, so a test
// can tell whether the second still fires after the first has changed everything. "Plain" names no
// default state, which leaves "Other" without a current state until something plays one.
constexpr const char* kControllerFile = R"({
  "Hand": {
    "animations": ["hand"],
    "clips": [
      {"name": "spin", "length": 1, "loop": true,
       "tracks": [{"property": "rotation", "keys": [[0, 0], [1, 360]]}],
       "events": [{"time": 0.25, "function": "note", "string": "tick"}]},
      {"name": "relay", "length": 0.5,
       "events": [{"time": 0.1, "function": "chain", "string": "move"},
                  {"time": 0.1, "function": "note", "string": "after-chain"}]},
      {"name": "silent", "length": 1, "events": [{"time": 0.1, "function": "nobody"}]},
      {"name": "cue", "length": 1, "events": [{"time": 0.1, "function": "cue", "string": "Other"}]},
      {"name": "vanish", "length": 1,
       "events": [{"time": 0.1, "function": "vanish"}, {"time": 0.1, "function": "note", "string": "after"}]}
    ],
    "defaultState": "spin",
    "states": [{"name": "spin"}, {"name": "move"}, {"name": "fast", "clip": "move", "speed": 2},
               {"name": "relay"}, {"name": "silent"}, {"name": "cue"}, {"name": "vanish"}]
  },
  "Plain": {"animations": ["hand"], "clips": [{"name": "idle", "length": 1}],
            "states": [{"name": "idle"}, {"name": "move"}]}
})";

// `anim` and `hand` point into the runtime held by `h`, so they are valid only until the next
// start() or until the object is destroyed. `h` is declared after `dir` and is therefore destroyed
// before it.
struct AnimatorFixture : ::testing::Test {
  TempDir dir;
  std::unique_ptr<Headless> h;
  Animator* anim = nullptr;
  SceneObject* hand = nullptr;

  // Only files are written here. No runtime exists until start(), so a test can choose its
  // controller first.
  void SetUp() override {
    g_notes.clear();
    dir.write("animations/hand.json", kClipFile);
    dir.write("animations/controllers.json", kControllerFile);
  }
  // Loads a scene with the animated "Hand" (an arm with a tip below it) and "Other", created after it, and
  // runs the first frame.
  void start(const std::string& controller = "animations/controllers.json#Hand") {
    // The controller text is pasted into the JSON unescaped, so it must not contain quotes or
    // backslashes. Each call overwrites the scene file, which lets one test load several
    // controllers in turn.
    dir.write("scenes/A.json", R"({"objects": [{"name": "Hand", "components": [
        {"type": "Animator", "controller": ")" +
                                   controller + R"("}, {"type": "Probe"}, {"type": "Echo"}],
        "children": [{"name": "Arm", "children": [{"name": "Tip"}]}]},
      {"name": "Other", "components": [{"type": "Animator", "controller": "animations/controllers.json#Plain"},
                                       {"type": "Echo"}]}]})");
    h.reset();  // one runtime at a time: the old one must go before the new one becomes current
    h = std::make_unique<Headless>(dir.path().string(), testRegistry());
    h->runtime.loadSceneNow("A");
    hand = h->runtime.find("Hand");
    anim = hand->getComponent<Animator>();
    h->frames(1);
  }
  // Counts by state name, not clip name: playing "fast" adds nothing to "move", although both use
  // the same clip. Plays on "Other" are left out.
  int animLines(const std::string& state) const {
    return testing_support::TraceQuery(h->runtime.trace())
        .count({{"event", "anim"}, {"object", "Hand"}, {"state", state}});
  }
  int errors() const { return Log::instance().count(LogLevel::Error); }
  int errors(const std::string& source, const std::string& message) const {
    return Log::instance().count(LogLevel::Error, source, message);
  }
};

// The game time one headless frame adds at time scale 1, so 30 frames make 0.5 seconds.
constexpr float kFrame = 1.0f / 60.0f;

}  // namespace

TEST_F(AnimatorFixture, PlayRestartsWhilePlayIfNotPlayingGoesOn) {
  start();
  EXPECT_EQ(anim->currentState(), "spin");  // the controller's default, played when the animator starts
  EXPECT_EQ(animLines("spin"), 1);

  anim->play("move");
  h->frames(30);
  // Half of the one-second clip has passed, and values between two keys are interpolated linearly:
  // x is 60 * 0.5 = 30 and the tip stands at 90 * 0.5 = 45 degrees.
  EXPECT_NEAR(anim->stateTime(), 0.5, 1e-4);
  EXPECT_NEAR(hand->localPosition().x, 30, 0.01);
  EXPECT_NEAR(hand->findPath("Arm/Tip")->localRotation().eulerZ(), 45, 0.01);

  anim->playIfNotPlaying("move");
  h->frames(1);
  // The time went on to 31 frames instead of starting over. The play call below sets it to 0 at
  // once, before another frame runs.
  EXPECT_NEAR(anim->stateTime(), 0.5 + kFrame, 1e-4);
  anim->play("move");
  EXPECT_EQ(anim->stateTime(), 0);
  h->frames(1);
  EXPECT_NEAR(anim->stateTime(), kFrame, 1e-6);
  EXPECT_EQ(animLines("move"), 2);  // the plain play of the state already playing wrote nothing

  // A finished state is no longer playing, so the plain play starts it again.
  h->frames(70);
  // With the frame above, 71 frames have run since the restart, about 1.18 seconds, which is past
  // the clip's length of 1.
  EXPECT_FALSE(anim->isPlaying());
  anim->playIfNotPlaying("move");
  EXPECT_TRUE(anim->isPlaying());
  EXPECT_EQ(animLines("move"), 3);
}

TEST_F(AnimatorFixture, AnimatorAndStateSpeedsMultiplyAndTimeScaleZeroFreezes) {
  // The expected time is frames / 60 * animator speed * state speed. For the last case that is 6 /
  // 60 * 3 * 2 = 0.6. All the times stay below 1, so no case runs into the end of the clip.
  struct Case {
    const char* state;
    float speed;
    int frames;
    double time;
  } cases[] = {{"move", 1, 12, 0.2}, {"move", 0.5f, 12, 0.1}, {"fast", 1, 12, 0.4}, {"fast", 3, 6, 0.6}};
  start();
  for (const Case& c : cases) {
    // The speed belongs to the animator and is set for each case, while play puts the time back to
    // 0 even when the state is the same as in the case before.
    anim->speed = c.speed;
    anim->play(c.state);
    h->frames(c.frames);
    EXPECT_NEAR(anim->stateTime(), c.time, 1e-4) << c.state << " at " << c.speed;
    EXPECT_NEAR(hand->localPosition().x, c.time * 60, 0.01) << c.state << " at " << c.speed;
  }
  // The trace holds the animator's own speed, 3, and not the product of 6 with the state's speed.
  EXPECT_EQ(testing_support::TraceQuery(h->runtime.trace())
                .count({{"event", "anim"}, {"object", "Hand"}, {"state", "fast"}, {"speed", 3.0}}),
            1);

  // The last case left "fast" at 0.6, moving on by 0.1 a frame. Unfrozen, it would reach its end
  // and fire "end" within about 4 of the 20 frames below, so a clock that still ran would show in
  // the time, the pose and the notes.
  h->runtime.clock().setTimeScale(0);
  const double frozen = anim->stateTime();
  const std::size_t notes = g_notes.size();
  h->frames(20);
  EXPECT_EQ(anim->stateTime(), frozen);
  EXPECT_NEAR(hand->localPosition().x, frozen * 60, 0.01);
  EXPECT_EQ(g_notes.size(), notes);
  h->runtime.clock().setTimeScale(1);
  h->frames(1);
  EXPECT_GT(anim->stateTime(), frozen);
}

TEST_F(AnimatorFixture, EventsCallEveryReceiverWithTheirStringOncePerPass) {
  start();
  g_notes.clear();
  anim->play("move");
  h->frames(70);
  // The event at 0 fires although the clip starts there, and the one at 1 although the clip stops
  // there. For each event, Probe comes before Echo, as in the scene file.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"probe:start", "echo:start", "probe:half", "echo:half",
                                               "probe:end", "echo:end"}));
  // Not looping: it stopped at its end and holds the last pose.
  EXPECT_FALSE(anim->isPlaying());
  EXPECT_EQ(anim->currentState(), "move");
  // 70 frames are about 1.17 seconds, so the time is held at the clip's length and does not run
  // past it.
  EXPECT_EQ(anim->stateTime(), 1);
  EXPECT_FLOAT_EQ(hand->localPosition().x, 60);

  // A loop fires its events on every pass: 0.25, 1.25 and 2.25 within 2.5 seconds.
  g_notes.clear();
  anim->play("spin");
  h->frames(150);
  EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), "probe:tick"), 3);
  EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), "echo:tick"), 3);
  EXPECT_TRUE(anim->isPlaying());
}

TEST_F(AnimatorFixture, AStatePlayedFromAnEventEndsTheStepAndStartsNextFrame) {
  start();
  g_notes.clear();
  anim->play("relay");
  // Up to the frame that passes 0.1, where "chain" plays "move".
  for (int i = 0; i < 20 && anim->currentState() == "relay"; ++i)
    h->frames(1);
  // 0.1 seconds are six frames, and rounding can move the crossing to the seventh, so the loop
  // waits for the state to change. Its limit of 20 turns a missing event into a failure here
  // instead of an endless loop.
  ASSERT_EQ(anim->currentState(), "move");
  EXPECT_EQ(animLines("move"), 1);
  EXPECT_TRUE(g_notes.empty())
      << g_notes.front();  // the old clip's later event at the same time did not fire
  // What was left of the frame is not carried over into "move", and its event at 0 waits for the
  // next frame too.
  EXPECT_EQ(anim->stateTime(), 0);
  h->frames(1);
  EXPECT_NEAR(anim->stateTime(), kFrame, 1e-6);
  EXPECT_EQ(g_notes, (std::vector<std::string>{"probe:start", "echo:start"}));

  // So does a state played on an animator that comes later in the pass.
  g_notes.clear();
  Animator* other = h->runtime.find("Other")->getComponent<Animator>();
  anim->play("cue");
  // "Other" has no default state, so its state name stays empty until the event reaches it. The
  // loop ends right after the frame that made the call.
  for (int i = 0; i < 20 && other->currentState().empty(); ++i)
    h->frames(1);
  ASSERT_EQ(other->currentState(), "move");
  // Its animator still had its turn to come in that frame. Had it stepped, the time would be one
  // frame and "start" would already be noted.
  EXPECT_EQ(other->stateTime(), 0);
  EXPECT_TRUE(g_notes.empty());
  h->frames(1);
  EXPECT_NEAR(other->stateTime(), kFrame, 1e-6);
  // "Other" carries an Echo but no Probe, hence the single entry.
  EXPECT_EQ(g_notes, std::vector<std::string>{"echo:start"});
}

TEST_F(AnimatorFixture, DestroyedTargetsAndObjectsAreSkipped) {
  start();
  anim->play("move");
  h->frames(6);
  // The tip goes away in mid-clip, after six frames of being animated. At 12 frames x is 60 * 0.2
  // = 12, and the warning is written once, not once a frame.
  h->runtime.destroy(*hand->findPath("Arm/Tip"));
  h->frames(6);
  EXPECT_NEAR(hand->localPosition().x, 12, 0.01);  // the other track goes on
  EXPECT_EQ(Log::instance().count(LogLevel::Warning, "Animator on 'Hand'",
                                  "clip 'move' animates 'Arm/Tip', which does not exist; skipped"),
            1);

  // The event destroying the object ends the step; the rest of the frame and the next ones go on.
  ObjectHandle handle = hand->handle();
  g_notes.clear();
  anim->play("vanish");
  // 8 frames are about 0.13 seconds, enough to pass both events at 0.1. The second would note
  // "after".
  h->frames(8);
  EXPECT_FALSE(handle);
  EXPECT_TRUE(g_notes.empty());
  EXPECT_EQ(errors(), 0);
}

TEST_F(AnimatorFixture, MissingStatesAndUnreceivedEventsAreLoggedOnce) {
  start();
  anim->play("nope");
  anim->playIfNotPlaying("nope");
  EXPECT_EQ(anim->currentState(), "spin");
  EXPECT_FALSE(anim->hasState("nope"));
  EXPECT_TRUE(anim->hasState("relay"));
  EXPECT_EQ(animLines("nope"), 0);
  // Two calls asked for the missing state, but one error line was traced; neither call changed the
  // current state.
  EXPECT_EQ(testing_support::TraceQuery(h->runtime.trace())
                .count({{"event", "error"},
                        {"message", "no state 'nope' in controller \"animations/controllers.json#Hand\""},
                        {"handler", "Animator on 'Hand'"}}),
            1);

  // 10 frames pass the event at 0.1, and the second play passes it again, so it goes unreceived
  // twice and is logged once.
  anim->play("silent");
  h->frames(10);
  anim->play("silent");
  h->frames(10);
  EXPECT_EQ(errors("Animator on 'Hand'",
                   "animation event silent@0.1 calls 'nobody', which no component of 'Hand' has"),
            1);
}

TEST_F(AnimatorFixture, UnusableControllersAreErrorsNamingObjectAndValue) {
  // `expected` is only the end of the message; the loop adds the object and the controller value
  // before it. A file that cannot be opened is named by its full path, the others by their path in
  // the content folder. "hand.json#move" fails because that file holds an array, not an object.
  struct Case {
    std::string controller;
    std::string expected;
  } cases[] = {
      {"animations/missing.json#Hand",
       dir.path().string() + "/animations/missing.json: cannot open JSON file: No such file or directory"},
      {"animations/controllers.json#Nope",
       "animations/controllers.json: no controller 'Nope' (it has: Hand, Plain)"},
      {"animations/controllers.json#", "no controller name after '#'"},
      {"../controllers.json#Hand",
       "'../controllers.json' must name a file under the content folder (relative, without '..')"},
      {"animations/hand.json#move", "animations/hand.json: expected a JSON object of named controllers"},
      {"", "no controller is set"},
  };
  for (const Case& c : cases) {
    // The log is one object for the whole process and is not replaced with the runtime, so errors
    // of the case before would be counted again.
    Log::instance().clear();
    start(c.controller);
    EXPECT_EQ(errors("Animator.onCreate on 'Hand'",
                     "Animator on 'Hand': controller \"" + c.controller + "\": " + c.expected),
              1)
        << c.controller;
    // A failed load leaves the component on its object without data, so `anim` can still be used:
    // play logs an error and the state name stays empty.
    EXPECT_EQ(anim->controllerData(), nullptr);
    anim->play("spin");
    EXPECT_EQ(anim->currentState(), "");
    EXPECT_EQ(errors("Animator on 'Hand'",
                     "cannot play 'spin': no controller is loaded (the animator was not created, or its "
                     "controller failed to load)"),
              1);
  }
  // The same files serve another controller of the file, and a controller file of its own.
  dir.write("animations/one.json",
            R"({"clips": [{"name": "idle", "length": 1}], "states": [{"name": "idle"}]})");
  // With '#', the file is an object of named controllers; without it, the whole file is one
  // controller.
  for (const char* ok : {"animations/controllers.json#Plain", "animations/one.json"}) {
    Log::instance().clear();
    start(ok);
    EXPECT_EQ(errors(), 0) << ok;

    EXPECT_TRUE(anim->hasState("idle")) << ok;
  }
}
