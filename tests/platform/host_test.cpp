// The headless host running the game's start scene: its runtime hands out its parts, sound is mixed in step
// with the frames, screenshots land after their frame's render, and scripted input can end the run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <utility>

#include "platform/app.hpp"
#include "platform/audio_source.hpp"
#include "platform/host.hpp"
#include "platform/image.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/render_device.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "platform/script_input.hpp"
#include "support/headless.hpp"

using testing_support::TempDir;

namespace {

// The "-" passed by default names no preference folder; preferenceFolder("-") returns an empty
// string, as the last test checks. The language is fixed, so the device language the tests see is
// "ko" whatever the machine's own locale.
engine::HostDesc headlessDesc(const std::string& prefsDir = "-") {
  engine::HostDesc desc;
  desc.runtime.contentDir = testing_support::assetsDir();
  desc.prefsDir = prefsDir;
  desc.app.linkOpener.clear();
  desc.app.language = "ko_KR.UTF-8";
  return desc;
}

// The log is one instance shared by every test in the process. It is emptied before each test
// because several tests check an exact number of errors, and an earlier test's errors would be
// counted too.
struct HostTest : ::testing::Test {
  void SetUp() override {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
  }
};

}  // namespace

TEST_F(HostTest, ItsRuntimeHandsOutItsPartsAndSoundKeepsStepWithTheFrames) {
  engine::Host host(testing_support::fullRegistry(), headlessDesc());
  engine::Runtime& rt = host.runtime();
  // Addresses are compared, not contents: the runtime must hand out the host's own objects, since
  // a copy would drift from what the host updates.
  EXPECT_EQ(&rt.resources(), &host.resources());
  EXPECT_EQ(&rt.audio(), &host.audio());
  EXPECT_EQ(&rt.preferences(), &host.preferences());
  EXPECT_EQ(&rt.app(), &host.app());
  EXPECT_EQ(&rt.localization(), &host.localization());
  // The renderer comes back as a pointer while the other parts come back as references, so only
  // the host's side takes an address here.
  EXPECT_EQ(rt.renderer(), &host.renderer());
  EXPECT_EQ(host.device().outputSize(), (engine::PixelSize{1920, 1080}));
  EXPECT_EQ(host.audio().desc().mode, engine::AudioDesc::Mode::Loopback);

  host.runtime().loadSceneNow("StartScene");
  host.runFrames(30);
  // Frame numbers start at 0, so after 30 frames the latest one is number 29.
  EXPECT_EQ(host.runtime().frame(), 29);
  // Half a second of 1/60 s frames at the mix rate, whatever the game clock's speed.
  EXPECT_EQ(host.audio().framesMixed(), host.audio().sampleRate() / 2);
  // With the time scale at 0 game time stands still, yet the next 30 frames still add 30/60 s of
  // sound. Together with the first half second that makes exactly one second, or sampleRate()
  // frames.
  host.runtime().clock().setTimeScale(0);
  host.runFrames(30);
  EXPECT_EQ(host.audio().framesMixed(), host.audio().sampleRate());
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

TEST_F(HostTest, ScreenshotsAreTheFrameAsDrawn) {
  TempDir dir;
  engine::Host host(testing_support::fullRegistry(), headlessDesc());
  host.runtime().loadSceneNow("StartScene");
  // Requests are queued before any frame runs. Only 10 frames follow, numbered 0 to 9, so frame 3
  // is reached and frame 50 is not.
  host.screenshotAfterFrame(3, (dir.path() / "three.png").string());
  host.screenshotAfterFrame(50, (dir.path() / "later.png").string());
  // A regular file stands where the next screenshot needs a folder, so creating that folder fails
  // and the write error can be tested without touching permissions.
  dir.write("plain", "x");
  host.screenshotAfterFrame(4, (dir.path() / "plain" / "no.png").string());
  host.runFrames(10);
  engine::Image shot = engine::loadPng(dir.path() / "three.png");
  // A still scene draws the same frame again. Screenshots are RGB: the frame's colours, opaque.
  engine::Image frame = host.renderer().capture();
  for (std::size_t i = 3; i < frame.bytes().size(); i += 4)
    frame.bytes()[i] = 255;
  EXPECT_EQ(shot, frame);
  EXPECT_EQ(shot.width(), 1920);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "later.png"));
  // The three requests end in three ways: frame 3 is written, frame 4 fails, and frame 50 still
  // waits. A failed request leaves the queue, otherwise two would be pending.
  EXPECT_EQ(host.screenshotsFailed(), 1);
  EXPECT_EQ(host.screenshotsPending(), 1);
  EXPECT_EQ(engine::Log::instance().count(
                engine::LogLevel::Error, "host",
                "screenshot of frame 4: cannot write '" + (dir.path() / "plain" / "no.png").string() +
                    "': cannot create folder '" + (dir.path() / "plain").string() + "': Not a directory"),
            1);
}

// Off screen, only the frames a screenshot reads are drawn; those are the frames drawing every frame gives.
TEST_F(HostTest, HeadlessDrawsOnlyTheFramesThatAreRead) {
  TempDir dir;
  // Plays the same 60 frames with a fresh host each time and returns the numbers of frames drawn
  // and skipped. The name prefix keeps the two runs' pictures apart in the shared folder.
  auto run = [&](bool everyFrame, const std::string& name) {
    engine::HostDesc desc = headlessDesc();
    desc.drawEveryFrame = everyFrame;
    auto host = std::make_unique<engine::Host>(testing_support::fullRegistry(), desc);
    host->runtime().loadSceneNow("StartScene");
    host->screenshotAfterFrame(7, (dir.path() / (name + "7.png")).string());
    host->screenshotAfterFrame(40, (dir.path() / (name + "40.png")).string());
    host->runFrames(60);
    EXPECT_EQ(host->screenshotsFailed(), 0);
    return std::pair{host->renderer().framesDrawn(), host->renderer().framesSkipped()};
  };
  // Two of the 60 frames have a screenshot, so 2 are drawn and 58 skipped. When every frame is
  // drawn, the same requests give 60 and 0.
  EXPECT_EQ(run(false, "onDemand"), (std::pair<std::int64_t, std::int64_t>{2, 58}));
  EXPECT_EQ(run(true, "every"), (std::pair<std::int64_t, std::int64_t>{60, 0}));
  // Frame 40 matters most here: when drawing on demand it comes after 32 skipped frames (8 to 39),
  // so a picture that depended on the frames drawn before it would differ.
  for (const char* frame : {"7", "40"})
    EXPECT_EQ(engine::loadPng(dir.path() / (std::string("onDemand") + frame + ".png")),
              engine::loadPng(dir.path() / (std::string("every") + frame + ".png")))
        << "frame " << frame;
}

TEST_F(HostTest, AScriptedQuitEndsTheRun) {
  engine::Host host(testing_support::fullRegistry(), headlessDesc());
  // Each script line starts with the frame it acts on. The tap lands in the middle of the 1920 x
  // 1080 output at frame 2, and the quit comes at frame 5.
  engine::ScriptInput script = engine::ScriptInput::parse("2 tap 960 540\n5 quit\n", "quit.txt");
  host.setInputSource(&script);
  host.runtime().loadSceneNow("StartScene");
  host.runFrames(100);
  // The frame that quits is still counted, so the run stops at 5 although 100 frames were asked
  // for.
  EXPECT_EQ(host.runtime().frame(), 5);
  EXPECT_TRUE(host.runtime().quitRequested());
}

// A loop driven from outside (the browser's animation frames) runs one frame a call and learns when to stop.
TEST_F(HostTest, OneFrameAtATimeUntilTheGameQuits) {
  engine::Host host(testing_support::fullRegistry(), headlessDesc());
  engine::ScriptInput script = engine::ScriptInput::parse("2 quit\n", "quit.txt");
  host.setInputSource(&script);
  host.runtime().loadSceneNow("StartScene");
  // This is an ASSERT because the frame numbers below all count from this starting point.
  ASSERT_EQ(host.runtime().frame(), -1) << "the first frame is frame 0";
  EXPECT_TRUE(host.runFrame());
  EXPECT_EQ(host.runtime().frame(), 0);
  EXPECT_TRUE(host.runFrame());
  EXPECT_EQ(host.runtime().frame(), 1);
  // The third call does run frame 2, so a caller must not take false to mean that nothing ran.
  // Only the call after it leaves the frame number unchanged.
  EXPECT_FALSE(host.runFrame()) << "the frame that quits reports it";
  EXPECT_EQ(host.runtime().frame(), 2);
  EXPECT_FALSE(host.runFrame()) << "no frame runs once the game has quit";
  EXPECT_EQ(host.runtime().frame(), 2);
}

TEST_F(HostTest, PreferencesAndLanguageFollowTheDescription) {
  TempDir dir;
  {
    // The inner scope destroys this host before the file is looked for and before a second host
    // opens the same folder, so the value read later must have come through the file.
    engine::Host host(testing_support::fullRegistry(), headlessDesc(dir.path().string()));
    host.preferences().setInt("LanguageIdx", 0);
    EXPECT_EQ(host.app().deviceLanguage(), "ko");
    // Initialization is asked for before any frame and is complete after one. The selected code
    // then follows the device language.
    auto init = host.localization().initialization();
    host.runFrames(1);
    EXPECT_TRUE(init->isDone());
    EXPECT_EQ(host.localization().selectedCode(), "ko");
  }
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "prefs.json"));
  engine::Host again(testing_support::fullRegistry(), headlessDesc(dir.path().string()));
  // The fallback of -1 tells a stored 0 apart from a missing key.
  EXPECT_EQ(again.preferences().getInt("LanguageIdx", -1), 0);
  EXPECT_EQ(engine::preferenceFolder("-"), "");
  EXPECT_EQ(engine::preferenceFolder(dir.path().string()), dir.path().string());
  // The default is the user's data folder, under $XDG_DATA_HOME when that is set.
  const char* saved = std::getenv("XDG_DATA_HOME");
  // The text is copied because setenv may invalidate what getenv returned. Afterwards the pointer
  // is only tested for null, which tells an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
  // The returned path ends in a slash, and asking for it also creates the folder, parents
  // included, which the next check relies on.
  EXPECT_EQ(engine::preferenceFolder(""), (dir.path() / "data" / "nailsalon").string() + "/");
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "data" / "nailsalon"));
  // The environment belongs to the whole process, so it is put back for the tests that run later.
  if (saved)
    setenv("XDG_DATA_HOME", savedValue.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}
