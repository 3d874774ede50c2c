// The audio facility on the loopback device, with the game's own synthesized sounds.
#include "platform/audio.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/errors.hpp"
#include "platform/log.hpp"

namespace {

using engine::AudioChannel;
using engine::AudioClip;
using engine::AudioDesc;
using engine::AudioSystem;

std::string soundPath(const std::string& name) {
  return std::string(NAILSALON_TEST_ASSETS) + "/sounds/" + name + ".ogg";
}

constexpr int kRate = 44100;
constexpr double kStep = 0.001;  // game-clock step used to find when a voice falls silent

class LoopbackAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
  }

  // Root mean square of the captured mix between two times (seconds since the capture was cleared).
  double rms(double from, double to) const {
    const auto& mix = audio.captured();
    auto begin = std::min(mix.size(), static_cast<std::size_t>(from * kRate));
    auto end = std::min(mix.size(), static_cast<std::size_t>(to * kRate));
    double sum = 0;
    for (std::size_t i = begin; i < end; ++i)
      sum += mix[i] * mix[i];
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) : 0.0;
  }

  // Game-clock seconds until the channel falls silent (at most `limit`).
  double secondsUntilSilent(const AudioChannel& channel, double limit) {
    double t = 0;
    while (channel.isPlaying() && t < limit) {
      audio.advance(kStep);
      t += kStep;
    }
    return t;
  }

  // The mix of one one-shot of `clip`, from its start until `seconds` later.
  std::vector<float> soloCapture(const std::shared_ptr<const AudioClip>& clip, double seconds) {
    AudioChannel channel = audio.createChannel();
    audio.clearCapture();
    channel.playOneShot(clip);
    audio.advance(seconds);
    std::vector<float> mix = audio.captured();
    audio.clearCapture();
    return mix;
  }

  AudioSystem audio{{.mode = AudioDesc::Mode::Loopback, .sampleRate = kRate, .captureSeconds = 120}};
};

// Spellings of one path share one clip: the cache is keyed by the path in its lexically normal form.
TEST_F(LoopbackAudioTest, EverySpellingOfOnePathSharesOneClip) {
  const std::string assets = NAILSALON_TEST_ASSETS;
  auto click = audio.loadClip(assets + "/sounds/button.ogg");
  const std::size_t cached = audio.clipCount();
  for (const std::string& spelling :
       {assets + "/sounds/./button.ogg", assets + "/sounds//button.ogg",
        assets + "/sounds/../sounds/button.ogg", assets + "/./sounds/button.ogg"}) {
    EXPECT_EQ(audio.loadClip(spelling), click) << spelling;
  }
  EXPECT_EQ(audio.clipCount(), cached);
  EXPECT_EQ(click->name(), "button");
  EXPECT_EQ(click->path(), assets + "/sounds/button.ogg");
  EXPECT_NE(audio.loadClip(assets + "/sounds/pop.ogg"), click);
  EXPECT_EQ(audio.clipCount(), cached + 1);
}

TEST_F(LoopbackAudioTest, ClipIsDecodedOnceAndHeardForItsLength) {
  ASSERT_TRUE(audio.available());
  auto click = audio.loadClip(soundPath("button"));
  EXPECT_EQ(click, audio.loadClip(soundPath("button")));  // cached by path
  EXPECT_EQ(click->name(), "button");
  EXPECT_EQ(click->channels(), 1);
  EXPECT_EQ(click->sampleRate(), kRate);
  EXPECT_DOUBLE_EQ(click->duration(), static_cast<double>(click->frames()) / kRate);

  AudioChannel effects = audio.createChannel();
  EXPECT_EQ(effects.voiceCount(), 16);
  effects.playOneShot(click);
  EXPECT_TRUE(effects.isPlaying());
  double heard = secondsUntilSilent(effects, 2.0);
  EXPECT_NEAR(heard, click->duration(), 2 * kStep);
  audio.advance(0.2);

  EXPECT_GT(rms(0.0, click->duration()), 0.01);
  EXPECT_LT(rms(click->duration() + 0.01, heard + 0.2), 1e-5);
}

TEST_F(LoopbackAudioTest, AdvanceMixesExactlyTheGameClocksTime) {
  struct Case {
    double step;
    int steps;
    std::size_t frames;
  };
  // 1/144 s and 0.0123 s are fractions of a frame: the remainder carries over.
  for (Case c : {Case{1.0 / 60, 60, 44100}, Case{1.0 / 144, 144, 44100}, Case{0.0123, 100, 54243}}) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    audio.clearCapture();
    for (int i = 0; i < c.steps; ++i)
      audio.advance(c.step);
    EXPECT_EQ(audio.captured().size(), c.frames);
  }
  EXPECT_EQ(audio.framesMixed(), 44100 + 44100 + 54243);

  // A long run keeps only the most recent two minutes (and a little slack).
  audio.advance(150.0);
  EXPECT_GE(audio.captured().size(), std::size_t{120 * kRate});
  EXPECT_LE(audio.captured().size(), std::size_t{135 * kRate});
  EXPECT_EQ(audio.framesMixed(), 44100 + 44100 + 54243 + 150 * kRate);
}

TEST_F(LoopbackAudioTest, QuickOneShotsOverlapInsteadOfCuttingEachOther) {
  auto click = audio.loadClip(soundPath("button"));
  const double gap = 0.02;  // well inside the click
  ASSERT_GT(click->duration(), 2 * gap);
  std::vector<float> one = soloCapture(click, 0.2);

  AudioChannel effects = audio.createChannel();
  effects.playOneShot(click);
  audio.advance(gap);
  effects.playOneShot(click);
  EXPECT_EQ(effects.soundingVoices(), 2);
  audio.advance(0.2 - gap);

  // Both clicks sound in full: the mix is the click plus the same click `gap` later.
  const auto& both = audio.captured();
  ASSERT_EQ(both.size(), one.size());
  auto shift = static_cast<std::size_t>(gap * kRate);
  double worst = 0, overlapEnergy = 0;
  for (std::size_t i = 0; i < both.size(); ++i) {
    float expected = one[i] + (i >= shift ? one[i - shift] : 0.0f);
    worst = std::max(worst, static_cast<double>(std::abs(both[i] - expected)));
    if (i >= shift && i < static_cast<std::size_t>(click->duration() * kRate))
      overlapEnergy += one[i - shift] * one[i - shift];
  }
  EXPECT_LT(worst, 1e-4);
  EXPECT_GT(overlapEnergy, 0.1);
}

TEST_F(LoopbackAudioTest, PitchScalesHowLongAOneShotLasts) {
  auto hum = audio.loadClip(soundPath("dryer"));
  for (float pitch : {0.5f, 1.0f, 2.0f, 3.0f}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    AudioChannel effects = audio.createChannel();
    effects.setPitch(pitch);
    EXPECT_EQ(effects.pitch(), pitch);
    effects.playOneShot(hum);
    EXPECT_NEAR(secondsUntilSilent(effects, 5.0), hum->duration() / pitch, 3 * kStep);
  }
}

TEST_F(LoopbackAudioTest, PitchChangeReachesAOneShotStillSounding) {
  // A fast one-shot, then a normal one on top: the first carries on at normal speed from that moment.
  auto hum = audio.loadClip(soundPath("dryer"));
  AudioChannel effects = audio.createChannel();
  effects.setPitch(3.0f);
  effects.playOneShot(hum);
  audio.advance(0.1);  // 0.3 s of the clip consumed
  effects.setPitch(1.0f);
  effects.playOneShot(hum);

  double firstEnds = 0.1 + (hum->duration() - 0.3);
  double secondEnds = 0.1 + hum->duration();
  audio.advance(firstEnds - 0.1 - 0.01);
  EXPECT_EQ(effects.soundingVoices(), 2);
  audio.advance(0.02);
  EXPECT_EQ(effects.soundingVoices(), 1);
  audio.advance(secondEnds - firstEnds);
  EXPECT_EQ(effects.soundingVoices(), 0);
}

TEST_F(LoopbackAudioTest, StopSilencesEveryVoice) {
  auto hum = audio.loadClip(soundPath("dryer"));
  AudioChannel channel = audio.createChannel();
  channel.setClip(audio.loadClip(soundPath("playbgm")));
  channel.setLoop(true);
  channel.play();
  for (int i = 0; i < 3; ++i) {
    channel.playOneShot(hum);
    audio.advance(0.05);
  }
  EXPECT_EQ(channel.soundingVoices(), 4);
  EXPECT_GT(rms(0.1, 0.15), 0.01);

  channel.stop();
  EXPECT_FALSE(channel.isPlaying());
  audio.clearCapture();
  audio.advance(0.3);
  EXPECT_LT(rms(0.0, 0.3), 1e-6);
  EXPECT_FALSE(channel.isPlaying());
}

TEST_F(LoopbackAudioTest, LoopingMusicOutlastsItsClipAndPlayRestartsIt) {
  auto music = audio.loadClip(soundPath("titlebgm"));
  EXPECT_EQ(music->channels(), 2);
  AudioChannel bgm = audio.createChannel();
  bgm.setClip(music);
  bgm.setLoop(true);
  bgm.play();
  audio.advance(music->duration() + 1.0);
  EXPECT_TRUE(bgm.isPlaying());
  EXPECT_GT(rms(music->duration(), music->duration() + 1.0), 0.01);
  std::vector<float> opening(audio.captured().begin(), audio.captured().begin() + kRate / 2);

  // play() again: the same opening, from the clip's first frame.
  bgm.play();
  audio.clearCapture();
  audio.advance(0.5);
  ASSERT_EQ(audio.captured().size(), opening.size());
  double worst = 0;
  for (std::size_t i = 0; i < opening.size(); ++i)
    worst = std::max(worst, static_cast<double>(std::abs(audio.captured()[i] - opening[i])));
  EXPECT_LT(worst, 1e-5);

  // Loop off while it plays: it ends at the clip's end.
  bgm.setLoop(false);
  EXPECT_NEAR(secondsUntilSilent(bgm, music->duration()), music->duration() - 0.5, 3 * kStep);
}

TEST_F(LoopbackAudioTest, VolumeScalesTheMixAndKeepsTheValueTheGameSet) {
  auto hum = audio.loadClip(soundPath("dryer"));
  std::vector<float> full = soloCapture(hum, 0.5);
  struct Case {
    float volume;
    double level;  // of the full-volume mix
  };
  for (Case c : {Case{0.5f, 0.5}, Case{0.25f, 0.25}, Case{0.0f, 0.0}, Case{-1.0f, 0.0},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0.0}}) {
    SCOPED_TRACE("volume " + std::to_string(c.volume));
    AudioChannel effects = audio.createChannel();
    effects.setVolume(c.volume);
    EXPECT_TRUE(effects.volume() == c.volume || (std::isnan(c.volume) && std::isnan(effects.volume())));
    audio.clearCapture();
    effects.playOneShot(hum);
    audio.advance(0.5);
    double worst = 0;
    for (std::size_t i = 0; i < full.size(); ++i)
      worst = std::max(worst, std::abs(audio.captured()[i] - c.level * full[i]));
    EXPECT_LT(worst, 1e-4);
  }
}

TEST_F(LoopbackAudioTest, BusyChannelStealsTheOldestOneShotAndSparesTheMusic) {
  audio.open(
      {.mode = AudioDesc::Mode::Loopback, .sampleRate = kRate, .voicesPerChannel = 2, .captureSeconds = 120});
  auto hum = audio.loadClip(soundPath("dryer"));        // 0.9 s
  auto sparkle = audio.loadClip(soundPath("sparkle"));  // longer than the hum
  auto click = audio.loadClip(soundPath("button"));
  ASSERT_GT(sparkle->duration(), hum->duration() + 0.05);

  AudioChannel effects = audio.createChannel();
  effects.playOneShot(hum);
  audio.advance(0.01);
  effects.playOneShot(sparkle);
  audio.advance(0.01);
  effects.playOneShot(click);  // both voices busy: the hum, started first, gives way
  EXPECT_EQ(effects.soundingVoices(), 2);
  audio.advance(hum->duration());  // the hum would have ended by now anyway; the sparkle has not
  EXPECT_EQ(effects.soundingVoices(), 1);

  AudioChannel music = audio.createChannel();
  music.setClip(audio.loadClip(soundPath("shopbgm")));
  music.setLoop(true);
  music.play();
  music.playOneShot(click);
  music.playOneShot(hum);  // takes the click's voice, not the music's
  audio.advance(hum->duration() + 0.1);
  EXPECT_EQ(music.soundingVoices(), 1);
  double now = static_cast<double>(audio.captured().size()) / kRate;
  EXPECT_GT(rms(now - 0.1, now), 0.005);  // the music still sounds
}

// Samples decoded ahead on a worker sound as those decoded at the first play; a file that goes bad after its
// header was read is logged at the first play either way and stays silent.
TEST_F(LoopbackAudioTest, DecodedAheadSoundsAsDecodedAtThePlay) {
  auto dir = std::filesystem::temp_directory_path() / ("nail_audio_ahead_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const char* name : {"at_play.ogg", "ahead.ogg", "gone.ogg"})
    std::filesystem::copy_file(soundPath("button"), dir / name);
  auto atPlay = audio.loadClip((dir / "at_play.ogg").string());
  auto ahead = audio.loadClip((dir / "ahead.ogg").string());
  ahead->decodeAhead();
  ahead->decodeAhead();  // a second call starts nothing more
  const std::vector<float> heard = soloCapture(ahead, ahead->duration() + 0.05);
  EXPECT_EQ(heard, soloCapture(atPlay, atPlay->duration() + 0.05));
  EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 0.01f);
  ahead->decodeAhead();  // decoded already: nothing happens
  EXPECT_EQ(soloCapture(ahead, ahead->duration() + 0.05), heard);

  auto gone = audio.loadClip((dir / "gone.ogg").string());
  std::filesystem::remove(dir / "gone.ogg");
  gone->decodeAhead();
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);  // not before the play
  const std::vector<float> silence = soloCapture(gone, 0.2);
  EXPECT_TRUE(std::all_of(silence.begin(), silence.end(), [](float v) { return v == 0.0f; }));
  ASSERT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);
  for (const auto& line : engine::Log::instance().lines()) {
    if (line.level == engine::LogLevel::Error) {
      EXPECT_NE(line.message.find("gone.ogg"), std::string::npos) << line.message;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(LoopbackAudioTest, UnreadableFilesAreClearErrors) {
  auto dir = std::filesystem::temp_directory_path() / ("nail_audio_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "garbage.wav") << "this is not a sound file";
  std::ofstream(dir / "empty.ogg");
  for (const auto& path :
       {(dir / "missing.wav").string(), (dir / "garbage.wav").string(), (dir / "empty.ogg").string()}) {
    SCOPED_TRACE(path);
    try {
      audio.loadClip(path);
      ADD_FAILURE() << "no error";
    } catch (const engine::ContentError& error) {
      std::string message = error.what();
      EXPECT_NE(message.find("cannot load sound '" + path + "': "), std::string::npos) << message;
      EXPECT_GT(message.size(), path.size() + 24) << "the reason is missing: " << message;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST_F(LoopbackAudioTest, ClipsAndChannelsGoSilentButKeepStateWithoutADevice) {
  auto path = soundPath("button");
  AudioSystem off({.mode = AudioDesc::Mode::Off});
  EXPECT_FALSE(off.available());
  auto clip = off.loadClip(path);  // still read: bad content shows up without a device too
  EXPECT_EQ(clip->frames(), audio.loadClip(path)->frames());

  AudioChannel detached = off.createChannel();
  AudioChannel orphan = audio.createChannel();
  audio.close();  // the loopback channel loses its device
  for (AudioChannel* channel : {&detached, &orphan}) {
    channel->setClip(clip);
    channel->setPitch(2.5f);
    channel->setVolume(-3.0f);
    channel->setLoop(true);
    channel->play();
    channel->playOneShot(clip);
    channel->stop();
    EXPECT_FALSE(channel->isPlaying());
    EXPECT_EQ(channel->clip(), clip);
    EXPECT_EQ(channel->pitch(), 2.5f);
    EXPECT_EQ(channel->volume(), -3.0f);
    EXPECT_TRUE(channel->loop());
  }
  off.advance(1.0);
  EXPECT_TRUE(off.captured().empty());
}

TEST_F(LoopbackAudioTest, DeviceModeWithoutADeviceRunsSilentlyAndSaysSoOnce) {
  AudioSystem device({.mode = AudioDesc::Mode::Device});
  int notices = 0;
  for (const auto& line : engine::Log::instance().lines())
    if (line.source == "audio" && line.level == engine::LogLevel::Info) {
      ++notices;
      EXPECT_NE(line.message.find("the game runs silent"), std::string::npos) << line.message;
    }
  EXPECT_EQ(notices, device.available() ? 0 : 1);
  AudioChannel channel = device.createChannel();
  channel.playOneShot(device.loadClip(soundPath("button")));
  device.advance(0.1);
  EXPECT_TRUE(device.captured().empty());
}

TEST(AudioDescTest, SettingsOutOfRangeAreRefused) {
  for (AudioDesc desc : {AudioDesc{.mode = AudioDesc::Mode::Off, .sampleRate = 0},
                         AudioDesc{.mode = AudioDesc::Mode::Off, .voicesPerChannel = 0},
                         AudioDesc{.mode = AudioDesc::Mode::Loopback, .voicesPerChannel = 1000},
                         AudioDesc{.mode = AudioDesc::Mode::Loopback, .captureSeconds = -1},
                         AudioDesc{.mode = AudioDesc::Mode::Loopback, .captureSeconds = 3601},
                         AudioDesc{.mode = AudioDesc::Mode::Loopback, .captureSeconds = std::nan("")}})
    EXPECT_THROW(AudioSystem{desc}, std::invalid_argument);
}

// A loopback run that nobody listens to keeps no mix: a long headless session stays small.
TEST(AudioDescTest, ALoopbackKeepsOnlyTheCaptureItIsAskedFor) {
  AudioSystem quiet({.mode = AudioDesc::Mode::Loopback, .sampleRate = 8000});
  AudioSystem kept({.mode = AudioDesc::Mode::Loopback, .sampleRate = 8000, .captureSeconds = 2});
  for (int i = 0; i < 5; ++i) {
    quiet.advance(1.0);
    kept.advance(1.0);
  }
  EXPECT_EQ(quiet.framesMixed(), 40000);
  EXPECT_TRUE(quiet.captured().empty());
  EXPECT_EQ(kept.framesMixed(), 40000);
  // Trimmed in steps of an eighth: never more than 2.25 s, never less than 2 s.
  EXPECT_EQ(kept.captured().size(), 16000u);
}

}  // namespace
