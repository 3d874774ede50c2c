// The sound service on the loopback device, with the game's own clip table and clips.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "core/ref.hpp"
#include "core/service_scene.hpp"
#include "core/sound_manager.hpp"
#include "platform/errors.hpp"
#include "support/trace_query.hpp"

using nail::SoundManager;
using service_scene::Content;
using service_scene::ServiceRun;

namespace {

// Plays one clip from its frame step, once, then notes that its step went on.
class Caller : public engine::Component {
 public:
  // The scene field that names the table entry to play.
  std::string clip;
  // Chooses the request: true plays an effect with a callback, false plays music, which takes
  // neither speed nor callback.
  bool oneShot = true;
  // Not registered as a scene field, so a test sets it on the component after loading and before
  // the first frame.
  float speed = 1;
  int afterCalls = 0;
  // Limits the component to one request in its lifetime, whether that request succeeds or throws.
  bool played = false;
  // Stays false when the play call throws, which is how a test sees that the rest of the step was
  // skipped.
  bool reachedEnd = false;

 protected:
  void onUpdate() override {
    if (played) return;
    // Set before the call: if it came after, a play that throws would leave it false, and the
    // request would be repeated, and logged, on each later frame.
    played = true;
    SoundManager& sound = nail::Singleton<SoundManager>::Instance(runtime());
    if (oneShot)
      sound.playEffect(clip, speed, [this] { ++afterCalls; });
    else
      sound.playMusic(clip);
    reachedEnd = true;
  }
};

// Built on the first call and kept in a function static, so it outlives the runs of the tests that
// hold a reference to it.
const engine::ComponentRegistry& registry() {
  static auto r = service_scene::makeRegistry([](engine::ComponentRegistry& reg) {
    reg.define<Caller>("Caller").field("clip", &Caller::clip).field("oneShot", &Caller::oneShot);
  });
  return *r;
}

// The loudest sample regardless of sign. An empty mix gives 0, the same as silence.
float peak(const std::vector<float>& mix) {
  float p = 0;
  for (float s : mix)
    p = std::max(p, std::fabs(s));
  return p;
}

// Gives each test a content folder of its own with two scenes: "A" includes the shared services,
// and "Plain" has none, so a sound service asked for there starts without sources or clips.
class SoundManagerTest : public ::testing::Test {
 protected:
  SoundManagerTest() {
    content.serviceScene("A", R"({"name": "RoomA"})");
    content.scene("Plain", R"({"objects": [{"name": "Floor"}]})");
  }
  // Frames until the effect source falls silent, at most `limit`.
  static int framesUntilEffectsSilent(ServiceRun& run, int limit) {
    // The channel is tested before each frame, so a silent one gives 0 and one that never stops
    // gives `limit`. The source counts as playing while any of its clips sounds, so with
    // overlapping effects this measures the one that ends last.
    engine::AudioChannel& effects = run.sound().effectSource->channel();
    int n = 0;
    while (effects.isPlaying() && n < limit) {
      run.frames(1);
      ++n;
    }
    return n;
  }
  Content content;
};

}  // namespace

TEST_F(SoundManagerTest, TableHoldsEveryNameTheGamePlays) {
  ServiceRun run(content, registry());
  run.load("A");
  auto& table = run.sound().soundContainer.audios;
  for (const char* name : {"button", "titlebgm", "shopbgm", "playbgm", "snd_46", "ending", "camera",
                           "foam",   "bubble",   "towel",   "file",    "pusher", "cream",  "whoosh",
                           "pop",    "sparkle",  "dryer",   "brush",   "bead",   "trash"}) {
    // Stops the test on a missing name, because the lookup on the next line throws for a name the
    // table lacks.
    ASSERT_TRUE(table.contains(name)) << name;
    EXPECT_EQ(table.clip(name, &run.audio())->name(), name);
  }
  EXPECT_EQ(run.sound().soundContainer.file, "sounds/clips.json");
}

// Records the first 12 frames of the music, lets it play on to 60 frames, asks for it again and
// compares the new 12 frames with the first ones sample by sample. Had the second request let the
// clip run on, the second recording would hold the stretch from 1.0 s to 1.2 s and differ.
TEST_F(SoundManagerTest, RepeatedMusicRequestRestartsTheClipAndItLoops) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  engine::AudioChannel& music = sound.bgmSource->channel();
  // The capture must begin at the request, or the two recordings would not line up.
  run.audio().clearCapture();
  sound.playMusic("shopbgm");
  EXPECT_TRUE(music.isPlaying());  // at once
  EXPECT_TRUE(music.loop());
  run.frames(12);
  const std::vector<float> start = run.audio().captured();
  // Two silent recordings would also match, so the first must be audible.
  ASSERT_GT(peak(start), 0.01f);
  run.frames(48);
  run.audio().clearCapture();
  sound.playMusic("shopbgm");
  run.frames(12);
  const std::vector<float> again = run.audio().captured();
  // The loop below indexes both recordings by the length of the first.
  ASSERT_EQ(again.size(), start.size());
  float diff = 0;
  for (std::size_t i = 0; i < start.size(); ++i)
    diff = std::max(diff, std::fabs(again[i] - start[i]));
  EXPECT_LT(diff, 1e-4f);  // heard from its first frame again
  // The restart replaces the sounding voice. Effects on their source add voices instead.
  EXPECT_EQ(music.soundingVoices(), 1);
  EXPECT_EQ(testing_support::TraceQuery(run.runtime().trace())
                .count({{"event", "sound"}, {"clip", "shopbgm"}, {"kind", "music"}}),
            2);
}

TEST_F(SoundManagerTest, ClicksOverlap) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  run.audio().clearCapture();
  sound.playEffect("button");
  run.frames(6);
  const float single = peak(run.audio().captured());
  // Together with the 6 frames before, this leaves the first click 0.6 s to end, so that it adds
  // nothing to the next recording.
  run.frames(30);
  run.audio().clearCapture();
  sound.playEffect("button");
  sound.playEffect("button");
  EXPECT_EQ(sound.effectSource->channel().soundingVoices(), 2);
  run.frames(6);
  // Both clicks start in the same frame, so their samples add up in step to twice the single peak.
  // The tolerance is 5% of one click.
  EXPECT_NEAR(peak(run.audio().captured()), 2 * single, 0.05f * single);
  // One click alone and two together: each request is traced, overlapping or not.
  EXPECT_EQ(testing_support::TraceQuery(run.runtime().trace())
                .count({{"event", "sound"}, {"clip", "button"}, {"kind", "effect"}}),
            3);
}

// Pitch belongs to the effect channel and not to a single play, so a later effect at another speed
// also changes the clips already sounding there.
TEST_F(SoundManagerTest, ASpeedChangeReachesTheOneShotStillSounding) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  // The clip's length at normal speed, from which the expected time is worked out.
  const double length = sound.soundContainer.audios.clip("snd_46", &run.audio())->duration();
  sound.playEffect("snd_46", 3.0f);
  run.frames(6);  // 0.1 s at triple speed: 0.3 s of the clip
  // Plays at the default speed of 1, which resets the channel's pitch from 3 while snd_46 still
  // sounds.
  sound.playEffect("button");
  EXPECT_FLOAT_EQ(sound.effectSource->channel().pitch(), 1.0f);
  // The 0.1 s already played plus the frames until silence at 60 a second. For a clip of 1.5 s
  // that would be 0.1 + 1.2 = 1.3 s, against 0.5 s if the rest had stayed at triple speed.
  const double heard = 0.1 + framesUntilEffectsSilent(run, 600) / 60.0;
  EXPECT_NEAR(heard, 0.1 + (length - 0.3), 3 / 60.0);  // the rest at normal speed, not (length - 0.3) / 3
  // The trace keeps the speed that was asked for, even though the clip finished at another.
  EXPECT_EQ(testing_support::TraceQuery(run.runtime().trace())
                .count({{"event", "sound"}, {"clip", "snd_46"}, {"kind", "effect"}, {"speed", 3.0}}),
            1);
}

// Checks the delay from both sides, 59 frames without a call and the call on the 60th, first with
// the clock running, then after a pause, and finally with the callback cancelled halfway.
TEST_F(SoundManagerTest, AfterCallbackRunsOneSecondOfGameTimeLaterAndStopAfterCancelsIt) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  std::vector<std::string> calls;

  sound.playEffect("button", 1.0f, [&] { calls.push_back("c"); });
  // The handle is set while a callback waits and becomes empty when it has run or has been
  // stopped.
  EXPECT_TRUE(sound.AfterPlayCo);
  run.frames(59);
  EXPECT_TRUE(calls.empty());
  run.frames(1);  // the 60 frame times after the starting frame reach one second
  EXPECT_EQ(calls, (std::vector<std::string>{"c"}));
  EXPECT_FALSE(sound.AfterPlayCo);

  // A stopped clock holds the callback.
  calls.clear();
  sound.playEffect("button", 1.0f, [&] { calls.push_back("paused"); });
  // Stopped in the same frame as the request, so none of the second has passed when the clock
  // resumes and the full 60 frames are still needed.
  run.runtime().clock().setTimeScale(0);
  run.frames(300);
  EXPECT_TRUE(calls.empty());
  run.runtime().clock().setTimeScale(1);
  run.frames(59);
  EXPECT_TRUE(calls.empty());
  run.frames(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"paused"}));

  calls.clear();
  sound.playEffect("button", 1.0f, [&] { calls.push_back("stopped"); });
  run.frames(30);
  sound.StopAfter();
  EXPECT_FALSE(sound.AfterPlayCo);
  // Runs to 150 frames after the request, well past the 60 at which the callback would have come.
  run.frames(120);
  EXPECT_TRUE(calls.empty());
}

// There is one handle for all pending callbacks: a new request overwrites it and whichever
// callback finishes empties it. Here c1 is due at frame 60 and c2, asked for at frame 30, at frame
// 90. At frame 61 c1 has run and the handle is empty although c2 still waits, so StopAfter has
// nothing to stop and c2 has run by frame 92.
TEST_F(SoundManagerTest, TwoPendingCallbacksBothRunAndTheFirstReleasesTheHandle) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  std::vector<std::string> calls;
  sound.playEffect("button", 1.0f, [&] { calls.push_back("c1"); });
  run.frames(30);
  sound.playEffect("pop", 1.0f, [&] { calls.push_back("c2"); });
  run.frames(31);
  ASSERT_EQ(calls, (std::vector<std::string>{"c1"}));
  EXPECT_FALSE(sound.AfterPlayCo);
  sound.StopAfter();  // the handle of c2 was cleared when c1 finished
  run.frames(31);
  EXPECT_EQ(calls, (std::vector<std::string>{"c1", "c2"}));
}

// Each setter stores 1 under its key when the volume is not above zero and 0 otherwise, and hands
// the volume to its source without clamping. The cases run in sequence on one service, so each
// also starts from the state the one before it left.
TEST_F(SoundManagerTest, VolumeSettersKeepPreferenceAndSourceVolume) {
  ServiceRun run(content, registry());
  run.load("A");
  SoundManager& sound = run.sound();
  struct Setter {
    void (SoundManager::*set)(float);
    const char* key;
    engine::AudioChannel* channel;
  };
  // The keys record muting and not the level, so 1 means silent.
  const Setter setters[] = {
      {&SoundManager::SetEffectVolume, "EffectMuted", &sound.effectSource->channel()},
      {&SoundManager::SetBGMVolume, "BGMMuted", &sound.bgmSource->channel()},
  };
  // The repeated 0.5 checks that setting the same level again changes nothing. NaN counts as muted
  // because it is not greater than zero, and the final 1.0 shows that a service can leave that
  // state again.
  const struct {
    float volume;
    bool muted;
  } cases[] = {{0.0f, true},
               {0.5f, false},
               {0.5f, false},
               {-0.25f, true},
               {std::numeric_limits<float>::quiet_NaN(), true},
               {1.0f, false}};
  for (const Setter& s : setters) {
    for (const auto& c : cases) {
      (sound.*s.set)(c.volume);
      // The default of -1 matches neither expected value, so a key that was never written fails
      // the check.
      EXPECT_EQ(run.prefs().getInt(s.key, -1), c.muted ? 1 : 0) << s.key << " " << c.volume;
      // NaN is unequal to itself, so an equality check could not pass here.
      if (std::isnan(c.volume))
        EXPECT_TRUE(std::isnan(s.channel->volume()));
      else
        EXPECT_EQ(s.channel->volume(), c.volume);  // passed on unchanged
    }
  }
  EXPECT_EQ(nail::Ref<bool>(true).ToString(), "True");
  EXPECT_EQ(nail::Ref<bool>(false).ToString(), "False");
}

// The first run is destroyed at the end of its block before the second is built, so the levels can
// reach the second only through the preference folder.
TEST_F(SoundManagerTest, TheNextRunStartsAtTheLevelsSetLast) {
  testing_support::TempDir prefsDir;
  {
    ServiceRun run(content, registry(), prefsDir.path().string());
    run.load("A");
    run.sound().SetEffectVolume(0);
    // A level between 0 and 1 shows that the volume itself is kept: the muted key would be 0 here
    // and could not give back 0.4.
    run.sound().SetBGMVolume(0.4f);
  }
  ServiceRun next(content, registry(), prefsDir.path().string());
  // Read before the scene loads, so a failure here points at the stored preferences and not at the
  // sound service restoring them.
  ASSERT_EQ(next.prefs().getInt("EffectMuted"), 1);
  next.load("A");
  EXPECT_EQ(next.sound().effectSource->channel().volume(), 0.0f);
  EXPECT_FLOAT_EQ(next.sound().bgmSource->channel().volume(), 0.4f);
  // Restoring writes nothing.
  EXPECT_EQ(testing_support::TraceQuery(next.runtime().trace()).count({{"event", "pref"}}), 0);
}

// Follows the order of steps inside a play request when the name is unknown. An effect starts its
// callback and sets the pitch before the lookup throws; music stops what was playing first. The
// exception then leaves the caller's frame step, and the runtime logs it against that handler and
// carries on.
TEST_F(SoundManagerTest, AMissingClipFailsAfterThePitchChangeAndAbandonsTheCallersStep) {
  for (bool oneShot : {true, false}) {
    content.serviceScene("Calls",
                         R"({"name": "Caller", "components": [{"type": "Caller", "clip": "nope"}]})");
    ServiceRun run(content, registry());
    run.load("Calls");
    SoundManager& sound = run.sound();
    // Gives the failing music request something to stop, and the failing effect request something
    // it must leave alone.
    sound.playMusic("shopbgm");
    // Drops the events of loading and of the music just started, so the counts below cover the
    // failing request alone.
    run.runtime().trace().clear();
    Caller& caller = *run.runtime().find("Caller")->getComponent<Caller>();
    // The fields are set between loading and the first frame because the component makes its one
    // request in that frame.
    caller.oneShot = oneShot;
    caller.speed = 2.0f;
    engine::AudioChannel& source = oneShot ? sound.effectSource->channel() : sound.bgmSource->channel();
    run.frames(1);
    EXPECT_TRUE(caller.played);
    EXPECT_FALSE(caller.reachedEnd) << oneShot;
    const testing_support::TraceQuery trace(run.runtime().trace());
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "Caller.onUpdate on 'Caller'",
                                            "no clip named 'nope' in the sound table"),
              1);
    EXPECT_EQ(trace.count({{"event", "error"},
                           {"message", "no clip named 'nope' in the sound table"},
                           {"handler", "Caller.onUpdate on 'Caller'"}}),
              1);
    EXPECT_EQ(source.pitch(), oneShot ? 2.0f : 1.0f);            // music always plays at its own speed
    EXPECT_EQ(sound.bgmSource->channel().isPlaying(), oneShot);  // music was stopped before the lookup
    // The play is traced only after the lookup has succeeded.
    EXPECT_EQ(trace.count({{"event", "sound"}, {"clip", "nope"}}), 0);
    // The silence the failed music request left is in the trace.
    EXPECT_EQ(trace.count({{"event", "sound-stop"}, {"kind", "music"}}), oneShot ? 0 : 1);
    // With the frame already run this makes 62, past the 60 the callback waits for.
    run.frames(61);
    EXPECT_EQ(caller.afterCalls, oneShot ? 1 : 0);  // the callback started before the lookup still runs
  }
}

// Writing 1 calls the first listener, which writes 2 before the second listener has heard of the
// 1. The inner write notifies both listeners with 2, then the outer one goes on with its own 1.
// The second listener therefore sees 2, then 1, while the value held is 2: the last notification
// need not carry the current value.
TEST(RefTest, EachListenerGetsTheValueOfTheWriteThatCalledIt) {
  nail::Ref<int> ref(0);
  std::vector<int> seen;
  ref.OnChange.push_back([&ref](const int& v) {
    // The condition also ends the recursion, since the nested call arrives with 2.
    if (v == 1) ref.Value(2);  // a listener that writes again
  });
  ref.OnChange.push_back([&seen](const int& v) { seen.push_back(v); });
  ref.Value(1);
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
  EXPECT_EQ(ref.Value(), 2);
}

// The "Plain" scene holds no sound service, so asking for it creates one on an object named after
// its type, with no sources and an empty table. Playing an effect still starts the callback before
// the missing source is noticed.
TEST_F(SoundManagerTest, ABareServiceFailsEveryPlayAfterStartingItsCallback) {
  ServiceRun run(content, registry());
  run.load("Plain");
  SoundManager& bare = run.sound();
  EXPECT_EQ(bare.object().name(), "SoundManager");
  EXPECT_EQ(bare.soundContainer.audios.size(), 0u);
  int calls = 0;
  // Turns the expected exception into its text for comparison. An exception of another type passes
  // through and fails the test.
  auto failure = [](const std::function<void()>& step) {
    try {
      step();
    } catch (const engine::AccessError& e) {
      return std::string(e.what());
    }
    return std::string("no AccessError");
  };
  EXPECT_EQ(failure([&] { bare.playEffect("button", 1.0f, [&] { ++calls; }); }),
            "SoundManager on 'SoundManager' has no effectSource");
  EXPECT_EQ(failure([&] { bare.playMusic("shopbgm"); }), "SoundManager on 'SoundManager' has no bgmSource");
  run.frames(60);
  // The callback of the failed effect runs after its usual second.
  EXPECT_EQ(calls, 1);
}

// Each case breaks the table in one way: a duplicate name, a missing file, a path leaving the
// content folder, unknown fields at both levels, a wrong type, an empty path and JSON cut off
// midway. All are found while the scene loads, before anything is played.
TEST_F(SoundManagerTest, BadClipTablesNameTheFileAndEntry) {
  const struct {
    const char* table;
    const char* expected;
  } cases[] = {
      {R"({"audios": [{"name": "a", "clip": "sounds/button.ogg"}, {"name": "a", "clip": "sounds/pop.ogg"}]})",
       "bad.json: audios[1].name: duplicate clip name 'a'"},
      {R"({"audios": [{"name": "a", "clip": "sounds/none.wav"}]})",
       "bad.json: audios[0].clip: no sound file"},
      {R"({"audios": [{"name": "a", "clip": "../sounds/button.ogg"}]})",
       "must stay inside the content folder"},
      {R"({"audios": [{"name": "a", "file": "sounds/button.ogg"}]})",
       "audios[0]: unknown field 'file' (expected: name, clip, comment)"},
      {R"({"audio": []})", "bad.json: unknown field 'audio' (expected: audios, comment)"},
      {R"({"audios": [{"name": 3, "clip": "sounds/button.ogg"}]})",
       "audios[0]: 'name' must be a string, got 3"},
      {R"({"audios": [{"name": "a", "clip": ""}]})", "audios[0]: 'clip' is empty"},
      {R"({"audios": [{"name": "a",)", "bad.json:1:"},
  };
  content.scene("T", R"({"objects": [{"name": "S", "components": [
      {"type": "SoundManager", "soundContainer": "bad.json"}]}]})");
  for (const auto& c : cases) {
    content.write("bad.json", c.table);
    // A new run for each case, so no table read for the case before is carried over.
    ServiceRun run(content, registry());
    try {
      run.load("T");
      // Records the failure without ending the test, so the remaining cases are still tried.
      ADD_FAILURE() << "no error for " << c.table;
    } catch (const engine::ContentError& e) {
      const std::string what = e.what();
      // The message must tell both places: the scene field that refers to the table, and below it
      // the fault within the table.
      EXPECT_NE(what.find("scenes/T.json: objects[0].components[0](SoundManager).soundContainer"),
                std::string::npos)
          << what;
      EXPECT_NE(what.find(c.expected), std::string::npos) << what;
    }
  }
}

// A table that is not there is named once, with the scene field that names it.
TEST_F(SoundManagerTest, AMissingClipTableIsNamedOnceWithItsPlace) {
  content.scene("T", R"({"objects": [{"name": "S", "components": [
      {"type": "SoundManager", "soundContainer": "missing.json"}]}]})");
  ServiceRun run(content, registry());
  try {
    run.load("T");
    ADD_FAILURE() << "no error for a missing clip table";
  } catch (const engine::ContentError& e) {
    // Compares the whole text, since a search for a part would not notice the file being named
    // twice.
    EXPECT_EQ(std::string(e.what()),
              "scenes/T.json: objects[0].components[0](SoundManager).soundContainer: no clip table file "
              "'missing.json'");
  }
}

// Clips are shared by the file's real path: through the content's linked sounds folder, through a link to
// the file itself, and through a folder of its own; a link to nothing is no sound file.
TEST_F(SoundManagerTest, EveryPathToOneFileSharesOneClipByItsRealPath) {
  namespace fs = std::filesystem;
  // Resolves the linked sounds folder to the place where the file really lies.
  const fs::path real = fs::canonical(fs::path(content.path()) / "sounds" / "button.ogg");
  fs::create_directories(fs::path(content.path()) / "mine");
  // The link ends in .wav while its target is an .ogg file; the clip goes by the target, not by
  // the link's name.
  fs::create_symlink(real, fs::path(content.path()) / "mine" / "linked.wav");
  // A link can be created without its target existing, which gives an entry that is present in the
  // folder but leads nowhere.
  fs::create_symlink(fs::path(content.path()) / "mine" / "nothing.wav",
                     fs::path(content.path()) / "mine" / "gone.wav");
  fs::create_directories(fs::path(content.path()) / "own");
  fs::copy_file(real, fs::path(content.path()) / "own" / "button.ogg");
  content.scene("T", R"({"objects": [{"name": "S", "components": [
      {"type": "SoundManager", "soundContainer": "table.json"}]}]})");
  // Entries a, b and c reach one file by three spellings, and d names a copy with the same bytes
  // at another real path.
  content.write("table.json", R"({"audios": [{"name": "a", "clip": "sounds/button.ogg"},
      {"name": "b", "clip": "mine/linked.wav"}, {"name": "c", "clip": "./sounds//button.ogg"},
      {"name": "d", "clip": "own/button.ogg"}]})");
  {
    ServiceRun run(content, registry());
    run.load("T");
    auto& table = run.sound().soundContainer.audios;
    auto clip = [&](const char* name) { return table.clip(name, &run.audio()); };
    EXPECT_EQ(clip("a")->path(), real.string());
    // Compares addresses: the entries must share one clip object, not hold equal ones.
    EXPECT_EQ(clip("b").get(), clip("a").get());
    EXPECT_EQ(clip("c").get(), clip("a").get());
    // A copy is a file of its own.
    EXPECT_EQ(clip("d")->path(), fs::canonical(fs::path(content.path()) / "own" / "button.ogg").string());
    EXPECT_NE(clip("d").get(), clip("a").get());
  }
  content.write("table.json", R"({"audios": [{"name": "a", "clip": "mine/gone.wav"}]})");
  ServiceRun run(content, registry());
  try {
    run.load("T");
    ADD_FAILURE() << "a link to nothing loaded";
  } catch (const engine::ContentError& e) {
    // The missing target is noticed during loading, and the message gives the path as the table
    // wrote it.
    EXPECT_NE(std::string(e.what()).find("table.json: audios[0].clip: no sound file 'mine/gone.wav'"),
              std::string::npos)
        << e.what();
  }
}

namespace {

// A scene whose sound service reads `table` (a content path), with the services' two sources.
std::string soundScene(const std::string& table) {
  // The sources are referred to by id before the children that carry those ids appear in the text.
  // The service must stay the first component of the first object, because the expected messages
  // contain objects[0].components[0].
  return R"({"objects": [{"name": "SoundManager", "components": [{"type": "SoundManager", "soundContainer": ")" +
         table + R"(", "effectSource": "fx", "bgmSource": "bgm"}], "children": [
      {"name": "EffectSource", "id": "fx", "components": [{"type": "AudioSource"}]},
      {"name": "BGMSource", "id": "bgm", "components": [{"type": "AudioSource", "loop": true}]}]}]})";
}

// The error lines whose message starts with `prefix`, as they were logged.
std::vector<std::string> errorsStartingWith(const std::string& prefix) {
  std::vector<std::string> found;
  // The log is one instance shared by the whole process. Callers put the real path of their own
  // test folder in the prefix, so lines about other files do not match.
  for (const engine::LogLine& line : engine::Log::instance().lines())
    if (line.level == engine::LogLevel::Error && line.message.rfind(prefix, 0) == 0)
      found.push_back(line.message);
  return found;
}

}  // namespace

// Building the scene opens none of the table's files, so one that is no sound does not stop the scene: its
// first play logs one error naming the table, the entry and the file and plays silence, while the table's
// good clip plays; later plays of it neither log again nor sound.
TEST_F(SoundManagerTest, AFileThatIsNoSoundIsOneErrorAtItsFirstPlayAndSilence) {
  namespace fs = std::filesystem;
  // Files of this test's own folder, so the shared audio system has opened none of them before.
  fs::create_directories(fs::path(content.path()) / "own");
  // The copy is named .wav but holds the bytes of an .ogg file, and is expected to play all the
  // same.
  fs::copy_file(fs::path(content.path()) / "sounds" / "button.ogg",
                fs::path(content.path()) / "own" / "good.wav");
  content.write("own/notes.wav", "not a sound file");
  // "broken" and "tune" name the same unreadable file, which shows that the error is reported once
  // for each entry and not once for each file.
  content.write("table.json", R"({"audios": [{"name": "good", "clip": "own/good.wav"},
      {"name": "broken", "clip": "own/notes.wav"}, {"name": "tune", "clip": "own/notes.wav"}]})");
  content.scene("T", soundScene("table.json"));
  ServiceRun run(content, registry());
  // Clips opened by earlier tests may still be in the shared audio system, so the counts below are
  // relative to this one.
  const std::size_t cachedBefore = run.audio().clipCount();
  run.load("T");
  EXPECT_EQ(run.audio().clipCount(), cachedBefore);  // nothing opened while the scene was built

  SoundManager& sound = run.sound();
  engine::AudioChannel& effects = sound.effectSource->channel();
  // The loader reports the resolved path, so the expected text has to use it too.
  const std::string real = fs::canonical(fs::path(content.path()) / "own").string() + "/notes.wav";
  const std::string prefix =
      "scenes/T.json: objects[0].components[0](SoundManager).soundContainer: table.json: ";
  auto brokenLines = [&](const std::string& entry) {
    return errorsStartingWith(prefix + entry + ".clip: cannot load sound '" + real + "': ");
  };
  run.runtime().trace().clear();
  run.audio().clearCapture();
  // Returns normally, unlike a play of a name the table does not hold, which throws.
  sound.playEffect("broken");
  EXPECT_EQ(effects.soundingVoices(), 0);
  run.frames(6);
  EXPECT_EQ(peak(run.audio().captured()), 0.0f);
  const std::vector<std::string> lines = brokenLines("audios[1]");
  // Must hold before lines[0] is read.
  ASSERT_EQ(lines.size(), 1u);
  const std::string ending = " (the sound 'broken' stays silent)";
  // Only the start and the end of the message are checked; the reason between them is left open.
  EXPECT_EQ(lines[0].substr(lines[0].size() - ending.size()), ending) << lines[0];
  EXPECT_EQ(run.audio().clipCount(), cachedBefore);  // a file that cannot be read is not kept

  sound.playEffect("good");
  EXPECT_EQ(effects.soundingVoices(), 1);
  EXPECT_EQ(run.audio().clipCount(), cachedBefore + 1);  // opened at its first play
  run.frames(6);
  EXPECT_GT(peak(run.audio().captured()), 0.01f);
  run.frames(60);  // the click is over

  // Clears the good clip out of the capture, so that any sound found next could come only from the
  // broken one.
  run.audio().clearCapture();
  sound.playEffect("broken");
  EXPECT_EQ(effects.soundingVoices(), 0);
  run.frames(6);
  EXPECT_EQ(peak(run.audio().captured()), 0.0f);
  EXPECT_EQ(brokenLines("audios[1]").size(), 1u);  // not tried again

  // Music names the entry of its own: one error for it, and the music falls silent.
  sound.playMusic("tune");
  // The second request must fall silent without adding a second error for this entry.
  sound.playMusic("tune");
  EXPECT_FALSE(sound.bgmSource->channel().isPlaying());
  EXPECT_EQ(brokenLines("audios[2]").size(), 1u);
  EXPECT_EQ(brokenLines("audios[1]").size(), 1u);

  // Every play is traced as before, sounding or not.
  const testing_support::TraceQuery trace(run.runtime().trace());
  const auto sounds = [&trace](const char* clip, const char* kind) {
    return trace.count({{"event", "sound"}, {"clip", clip}, {"kind", kind}});
  };
  EXPECT_EQ(sounds("broken", "effect"), 2);
  EXPECT_EQ(sounds("good", "effect"), 1);
  EXPECT_EQ(sounds("tune", "music"), 2);
  // Error events are traced when an exception ends a handler. An unreadable file is only logged,
  // so the callers' steps are not cut short.
  EXPECT_EQ(trace.count({{"event", "error"}}), 0);  // no handler was abandoned
}

// The file is opened when the name is first played, so what counts is the file then: one replaced by
// something that is no sound after the scene was built is the error, and one mended before its first play
// plays.
TEST_F(SoundManagerTest, TheFileIsReadAtTheFirstPlayNotAtTheBuild) {
  namespace fs = std::filesystem;
  const fs::path own = fs::path(content.path()) / "late";
  fs::create_directories(own);
  fs::copy_file(fs::path(content.path()) / "sounds" / "button.ogg", own / "spoilt.wav");
  content.write("late/mended.wav", "not a sound yet");
  content.write("table.json", R"({"audios": [{"name": "spoilt", "clip": "late/spoilt.wav"},
      {"name": "mended", "clip": "late/mended.wav"}]})");
  content.scene("T", soundScene("table.json"));
  ServiceRun run(content, registry());
  run.load("T");
  content.write("late/spoilt.wav", "no longer a sound");
  // Removed first because copy_file, without an overwrite option, fails when the target exists.
  fs::remove(own / "mended.wav");
  fs::copy_file(fs::path(content.path()) / "sounds" / "button.ogg", own / "mended.wav");
  SoundManager& sound = run.sound();
  sound.playEffect("spoilt");
  EXPECT_EQ(sound.effectSource->channel().soundingVoices(), 0);
  const std::string real = fs::canonical(own).string();
  EXPECT_EQ(errorsStartingWith("scenes/T.json: objects[0].components[0](SoundManager).soundContainer: "
                               "table.json: audios[0].clip: cannot load sound '" +
                               real + "/spoilt.wav': ")
                .size(),
            1u);
  sound.playEffect("mended");
  // The failed play added no voice, so the one counted here belongs to the mended file.
  EXPECT_EQ(sound.effectSource->channel().soundingVoices(), 1);
}
