// Hosts share nothing: two running side by side in one process, stepped in turn, each give the trace they
// give alone; and a host refuses settings it cannot run with, naming the setting.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/game_manager.hpp"
#include "core/wait_api.hpp"
#include "platform/audio.hpp"
#include "platform/errors.hpp"
#include "platform/host.hpp"
#include "platform/image.hpp"
#include "platform/log.hpp"
#include "platform/renderer.hpp"
#include "platform/script_input.hpp"
#include "support/headless.hpp"

namespace {

// One run of the shipped salon on its own host, with the demo's taps or left alone.
struct SalonRun {
  // Line keeping and the input source are set before the scene loads, so the trace includes what
  // loading records and the taps are in place from the first frame.
  SalonRun(std::uint64_t seed, bool tapped)
      : script(engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_care_steps.input")) {
    engine::HostDesc desc = testing_support::testHostDesc(testing_support::assetsDir(), seed, {});
    desc.sharedAudio = nullptr;  // each run mixes its own sound
    host = std::make_unique<engine::Host>(testing_support::fullRegistry(), desc);
    host->runtime().trace().setKeepLines(true);
    if (tapped) host->setInputSource(&script);
    host->runtime().loadSceneNow("MainGameScene");
  }
  // The reference points into the host's trace and is good only as long as this run lives; results
  // needed later have to be copied.
  const std::vector<std::string>& trace() { return host->runtime().trace().lines(); }

  // Declared before the host because the host is given its address: members are destroyed in
  // reverse order, so the host goes first and never outlives its input.
  engine::ScriptInput script;
  std::unique_ptr<engine::Host> host;
};

int frames() {
  // The run goes 120 frames past the last scripted input, so the effects of the final tap are in
  // the trace too. Untapped runs use the same length, which keeps solo and paired runs comparable.
  // The script is read for this once and the number kept.
  static const int n = static_cast<int>(
      engine::ScriptInput::load(testing_support::assetsDir() + "/demo/salon_care_steps.input").lastFrame() +
      120);
  return n;
}

// Holds copies, since the host they came from is gone by the time they are compared.
struct Alone {
  std::vector<std::string> trace;
  std::size_t mixed = 0;
};

// The host is destroyed on return, so two solo runs made one after the other never exist at the
// same time.
Alone runAlone(std::uint64_t seed, bool tapped) {
  SalonRun run(seed, tapped);
  run.host->runFrames(frames());
  return {run.trace(), static_cast<std::size_t>(run.host->audio().framesMixed())};
}

}  // namespace

TEST(TwoHosts, RunInTurnTheyEachGiveTheTraceTheyGiveAlone) {
  engine::Log::instance().setQuiet(true);
  const Alone soloA = runAlone(1, true);
  const Alone soloB = runAlone(7, false);
  // One goes through the care steps, the other waits at the first: a part they shared would show.
  ASSERT_NE(soloA.trace, soloB.trace);

  SalonRun a(1, true);
  SalonRun b(7, false);
  // Each has its own services and its own singletons.
  EXPECT_NE(&a.host->runtime().resources(), &b.host->runtime().resources());
  EXPECT_NE(&a.host->runtime().audio(), &b.host->runtime().audio());
  EXPECT_NE(&nail::Singleton<nail::GameManager>::Instance(a.host->runtime()),
            &nail::Singleton<nail::GameManager>::Instance(b.host->runtime()));
  // Stepped in turn, in uneven slices, so neither ever starts a frame where the other left off.
  for (int done = 0; done < frames();) {
    // The slices go 1, 2, 4 and start over, because they add up to 7: done is 0, 1, 3, then 7,
    // where the remainder is 0 again. The minimum trims the last slice so both hosts end on
    // exactly the frame count of the solo runs.
    const int slice = std::min(1 + done % 7, frames() - done);
    a.host->runFrames(slice);
    // The second host splits its slice into one frame and the rest, so the two are also called
    // differently. For a slice of 1 the rest is 0 frames, which must advance nothing or the totals
    // would differ.
    b.host->runFrames(1);
    b.host->runFrames(slice - 1);
    done += slice;
  }
  EXPECT_EQ(a.trace(), soloA.trace);
  EXPECT_EQ(b.trace(), soloB.trace);
  // The amount of sound mixed is compared separately, as a check on the audio beside the trace.
  EXPECT_EQ(a.host->audio().framesMixed(), soloA.mixed);
  EXPECT_EQ(b.host->audio().framesMixed(), soloB.mixed);
  // Each runtime keeps its own wait cache.
  EXPECT_NE(&nail::WaitAPI::WaitForSeconds(a.host->runtime(), 0.1f),
            &nail::WaitAPI::WaitForSeconds(b.host->runtime(), 0.1f));
}

TEST(TwoHosts, EachLogsAtItsOwnFrame) {
  testing_support::Headless a;
  testing_support::Headless b;
  // Frames count from 0, so after five frames this runtime stands at 4, and the other, after two,
  // at 1.
  a.frames(5);
  b.frames(2);
  // A's line comes after b's frames: it still carries a's frame.
  a.runtime.log().warning("two hosts", "from a");
  b.runtime.log().warning("two hosts", "from b");
  // The free function has no runtime to ask for a frame, so its line carries kNoFrame instead of
  // the frame of whichever run was last stepped.
  engine::logWarning("two hosts", "from no run");
  std::vector<std::pair<std::string, std::int64_t>> stamped;
  // Both runtimes log into this one process-wide log, which may hold lines from elsewhere as well;
  // the source name picks out the three made here, in the order they were logged.
  for (const engine::LogLine& line : engine::Log::instance().lines())
    if (line.source == "two hosts") stamped.emplace_back(line.message, line.frame);
  EXPECT_EQ(stamped, (std::vector<std::pair<std::string, std::int64_t>>{
                         {"from a", 4}, {"from b", 1}, {"from no run", engine::LogLine::kNoFrame}}));
}

TEST(HostDesc, BadSettingsAreRefusedNamingThem) {
  // Lives outside the loop so the pointer one case stores in its settings stays good while the
  // host is built. Its mode is Off, hence not the loopback that sharing demands.
  engine::AudioSystem device({.mode = engine::AudioDesc::Mode::Off});
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the device comes in as a
    // parameter.
    void (*change)(engine::HostDesc&, engine::AudioSystem&);
    const char* expected;
  };
  const Case cases[] = {
      {"zero width", [](engine::HostDesc& d, engine::AudioSystem&) { d.frameWidth = 0; },
       "frame size 0 x 1080 must be above 0"},
      {"negative height", [](engine::HostDesc& d, engine::AudioSystem&) { d.frameHeight = -4; },
       "frame size 1920 x -4 must be above 0"},
      {"negative frame time", [](engine::HostDesc& d, engine::AudioSystem&) { d.runtime.frameTime = -0.5f; },
       "frame time -0.500000 s is negative or not a number"},
      {"not-a-number frame time",
       [](engine::HostDesc& d, engine::AudioSystem&) {
         // NaN compares false with any number, so a test for "below 0" alone would let it through.
         d.runtime.frameTime = std::numeric_limits<float>::quiet_NaN();
       },
       "is negative or not a number"},
      {"no longest frame", [](engine::HostDesc& d, engine::AudioSystem&) { d.runtime.maxFrameTime = 0; },
       "longest frame 0.000000 s must be above 0"},
      {"no content folder", [](engine::HostDesc& d, engine::AudioSystem&) { d.runtime.contentDir.clear(); },
       "no content folder"},
      {"zero window",
       [](engine::HostDesc& d, engine::AudioSystem&) {
         // The window size matters only once a window is asked for, so headless is turned off as
         // well.
         d.headless = false;
         d.windowWidth = 0;
       },
       "window size 0 x 720 must be above 0"},
      {"window without renderer",
       [](engine::HostDesc& d, engine::AudioSystem&) {
         d.headless = false;
         d.noRenderer = true;
       },
       "a window needs a renderer"},
      {"shared audio not loopback", [](engine::HostDesc& d, engine::AudioSystem& a) { d.sharedAudio = &a; },
       "the shared audio system is not a loopback device"},
      {"shared audio and a setting",
       [](engine::HostDesc& d, engine::AudioSystem&) {
         // This device is a proper loopback, so the refusal can come only from having both
         // settings; even a default AudioDesc counts as one.
         d.sharedAudio = &testing_support::sharedLoopback();
         d.audio = engine::AudioDesc{};
       },
       "both an audio setting and a shared audio system"},
  };
  for (const Case& c : cases) {
    engine::HostDesc desc = testing_support::testHostDesc(testing_support::assetsDir(), 1, {});
    // Every case starts from the same settings without shared audio, so what is refused is the
    // case's own change.
    desc.sharedAudio = nullptr;
    c.change(desc, device);
    try {
      engine::Host host(testing_support::fullRegistry(), desc);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const std::invalid_argument& e) {
      // Position 0 means the message starts with the prefix, while the case's own text may stand
      // anywhere after it.
      EXPECT_EQ(std::string(e.what()).find("host settings: "), 0u) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(HostDesc, AHostWithoutRendererDrawsNothingAndSaysSo) {
  engine::HostDesc desc = testing_support::testHostDesc(testing_support::assetsDir(), 1, {.draw = false});
  engine::Host host(testing_support::fullRegistry(), desc);
  // The runtime returns a pointer and can answer null; the host returns a reference, so it has to
  // throw instead.
  EXPECT_EQ(host.runtime().renderer(), nullptr);
  EXPECT_THROW(host.renderer(), engine::AccessError);
  host.runtime().loadSceneNow("StartScene");
  host.runFrames(3);
  // Three frames are numbered 0, 1 and 2: a host without a renderer still steps its scene.
  EXPECT_EQ(host.runtime().frame(), 2);

  // A size unlike the usual 1920 x 1080 shows that the captured picture takes its size from the
  // settings.
  engine::HostDesc small = testing_support::testHostDesc(
      testing_support::assetsDir(), 1, {.draw = true, .frameWidth = 320, .frameHeight = 180});
  engine::Host drawn(testing_support::fullRegistry(), small);
  drawn.runtime().loadSceneNow("StartScene");
  drawn.runFrames(1);
  const engine::Image frame = drawn.renderer().capture();
  EXPECT_EQ(frame.width(), 320);
  EXPECT_EQ(frame.height(), 180);
}
