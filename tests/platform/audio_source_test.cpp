// The AudioSource component: its channel on the current audio system, authored settings, clones.
#include "platform/audio_source.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/scene_file.hpp"
#include "support/headless.hpp"

using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Largest absolute sample of a mix. An empty mix also gives 0, so a zero peak means silence only
// where time was advanced since the last clearCapture().
float peak(const std::vector<float>& mix) {
  float p = 0;
  for (float v : mix)
    p = std::max(p, std::fabs(v));
  return p;
}

// The scene holds no objects, so loading it makes no source; the first test clones the Speaker
// template itself. The template names neither a clip nor a voice count.
struct AudioSourceTest : ::testing::Test {
  TempDir dir;
  AudioSourceTest() {
    dir.write("scenes/S.json", R"({"objects": [], "templates": {"Speaker": {"name": "Speaker", "components": [
        {"type": "AudioSource", "volume": 0.25, "pitch": 1.5, "loop": true}]}}})");
  }
};

}  // namespace

TEST_F(AudioSourceTest, ChannelIsMadeOnTheRunsSystemWithTheAuthoredSettings) {
  {
    Headless h(dir.path().string());
    engine::AudioSystem& audio = h.host->audio();
    // Addresses are compared because a channel made on some other system would not show up in the
    // capture read through `audio` below.
    EXPECT_EQ(&h.runtime.audio(), &audio);
    h.runtime.loadSceneNow("S");
    // The template is fetched by a second build, apart from the runtime. `speaker` refers to an
    // object held through `built`, so keep `built` in scope until both clones are made.
    engine::SceneBuilder builder(h.runtime.registry(), dir.path().string());
    engine::BuiltScene built = builder.build("S");
    const engine::SceneObject& speaker = *built.templates.at("Speaker");
    engine::SceneObject& a = h.runtime.instantiate(speaker, {});
    engine::SceneObject& b = h.runtime.instantiate(speaker, {});
    engine::AudioChannel& ca = a.requireComponent<engine::AudioSource>().channel();
    engine::AudioChannel& cb = b.requireComponent<engine::AudioSource>().channel();
    EXPECT_NE(&ca, &cb);  // each clone its own voices
    // Speaker authors no `voices`, so the count comes from the system's own setting.
    EXPECT_EQ(ca.voiceCount(), audio.desc().voicesPerChannel);
    EXPECT_FLOAT_EQ(ca.volume(), 0.25f);
    EXPECT_FLOAT_EQ(cb.pitch(), 1.5f);
    EXPECT_TRUE(cb.loop());

    // A click played on one is heard; destroying its object silences it at once.
    ca.playOneShot(audio.loadClip(testing_support::assetsDir() + "/sounds/button.ogg"));
    audio.clearCapture();
    audio.advance(0.01);
    EXPECT_GT(peak(audio.captured()), 0.01f);
    h.runtime.destroy(a);
    h.frames(1);
    // Cleared after the frame, so whatever was mixed up to then cannot count. The other clone has
    // played nothing, hence an exact 0 rather than a threshold.
    audio.clearCapture();
    audio.advance(0.01);
    EXPECT_EQ(peak(audio.captured()), 0.0f);
  }
}

TEST_F(AudioSourceTest, WithoutAnAudioSystemTheChannelIsSilentButKeepsItsSettings) {
  // A bare runtime: no host handed it an audio system.
  engine::Runtime bare(testing_support::fullRegistry(), {.contentDir = dir.path().string()});
  // The runtime throws instead of handing out a null system, yet adding a source still succeeds:
  // its channel has no voices and stores its settings.
  EXPECT_THROW(bare.audio(), engine::AccessError);
  auto& source = bare.createObject("Quiet").addComponent<engine::AudioSource>();
  EXPECT_EQ(source.channel().voiceCount(), 0);
  source.channel().setVolume(0.5f);
  EXPECT_FLOAT_EQ(source.channel().volume(), 0.5f);
  EXPECT_FALSE(source.channel().isPlaying());
}

TEST_F(AudioSourceTest, AnImpossibleVoiceCountIsRefusedWhenTheSceneLoads) {
  dir.write("scenes/Bad.json",
            R"({"objects": [{"name": "Loud", "components": [{"type": "AudioSource", "voices": 0}]}]})");
  Headless h(dir.path().string());
  try {
    h.runtime.loadSceneNow("Bad");
    ADD_FAILURE() << "voices 0 loaded";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              "scenes/Bad.json: objects[0].components[0](AudioSource).voices: expected 1 to 64, got 0");
  }
}

TEST(AudioSourceClip, PlayStartsTheAuthoredClipAndStopSilencesIt) {
  engine::Log::instance().setQuiet(true);
  TempDir dir;
  // Clip paths are relative to the content folder, so linking the assets' sounds under it lets
  // `sounds/button.ogg` resolve there without copying.
  std::filesystem::create_directory_symlink(std::filesystem::path(testing_support::assetsDir()) / "sounds",
                                            dir.path() / "sounds");
  // Splash alone has a clip. Lost and Outside receive theirs in code further down, since with a
  // bad path here the scene would not load.
  dir.write("scenes/S.json", R"({"objects": [
      {"name": "Splash", "components": [{"type": "AudioSource", "clip": "sounds/button.ogg"}]},
      {"name": "Mute", "components": [{"type": "AudioSource"}]},
      {"name": "Lost", "components": [{"type": "AudioSource"}]},
      {"name": "Outside", "components": [{"type": "AudioSource"}]}]})");
  Headless h(dir.path().string());
  engine::AudioSystem& audio = h.runtime.audio();
  h.runtime.loadSceneNow("S");
  auto& source = h.runtime.find("Splash")->requireComponent<engine::AudioSource>();
  source.play();
  EXPECT_TRUE(source.channel().isPlaying());
  audio.advance(0.05);
  EXPECT_GT(peak(audio.captured()), 0.01f);
  source.stop();
  EXPECT_FALSE(source.channel().isPlaying());
  // The whole trace is compared, so this stays ahead of the failing plays. Audio time advances but
  // no frame is run, which is why the entries carry frame 0.
  EXPECT_EQ(h.runtime.trace().lines(),
            (std::vector<std::string>{
                R"({"frame":0,"event":"scene","name":"S"})",
                R"({"frame":0,"event":"sound","clip":"sounds/button.ogg","kind":"source","speed":1.0})",
                R"({"frame":0,"event":"sound-stop","kind":"source"})"}));
  const std::vector<std::pair<const char*, std::string>> bad = {
      {"Mute", "AudioSource on 'Mute': no clip to play"},
      {"Lost", "AudioSource on 'Lost': no sound file 'sounds/none.wav'"},
      {"Outside", "AudioSource on 'Outside': clip '../secret.wav' must be a path inside the content folder"},
  };
  // A scene refuses such clips when it loads; code may still set one.
  h.runtime.find("Lost")->requireComponent<engine::AudioSource>().clip = "sounds/none.wav";
  h.runtime.find("Outside")->requireComponent<engine::AudioSource>().clip = "../secret.wav";
  for (const auto& [name, message] : bad) {
    try {
      // The exact message names the object and tells the three causes apart: no clip, a missing
      // file, a path leaving the content folder.
      h.runtime.find(name)->requireComponent<engine::AudioSource>().play();
      ADD_FAILURE() << name << " played";
    } catch (const engine::AccessError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}
