#include "platform/audio_source.hpp"

#include <filesystem>
#include <string>

#include "platform/content_files.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace engine {

namespace {

constexpr int kMaxVoices = 64;

}  // namespace

// channel_ is left out and starts null, so the copy never shares voices with the original.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      volume(other.volume),
      pitch(other.pitch),
      loop(other.loop),
      voices(other.voices),
      clip(other.clip) {}

void AudioSource::play() {
  const std::string where = "AudioSource on '" + object().name() + "'";
  if (clip.empty()) throw AccessError(where + ": no clip to play");
  Runtime& rt = runtime();
  // Inside the content folder only: a clip is content, never an arbitrary file.
  const std::filesystem::path relative(clip);
  if (relative.is_absolute() || clip.find("..") != std::string::npos)
    throw AccessError(where + ": clip '" + clip + "' must be a path inside the content folder");
  const std::filesystem::path full = std::filesystem::path(rt.contentDir()) / relative;
  if (!isContentFile(full.string())) throw AccessError(where + ": no sound file '" + clip + "'");
  AudioChannel& ch = channel();
  if (AudioSystem* system = rt.services().audio) ch.setClip(system->loadClip(full.string()));
  ch.setLoop(loop);
  ch.play();
  rt.trace().sound(clip, "source", ch.pitch());
}

void AudioSource::stop() {
  channel().stop();
  runtime().trace().soundStop("source");
}

AudioChannel& AudioSource::channel() {
  if (!channel_) makeChannel();
  return *channel_;
}

void AudioSource::onCreate() {
  if (!channel_) makeChannel();
}

void AudioSource::onDestroy() {
  // Silence at once: the voices go back to the device with the channel.
  channel_.reset();
}

void AudioSource::makeChannel() {
  const std::string where = hasObject() ? " on '" + object().name() + "'" : std::string();
  // Checked even when no system exists, so a bad count fails in silent runs too.
  if (voices < 1 || voices > kMaxVoices)
    throw AccessError("AudioSource" + where + ": voices " + std::to_string(voices) + " is outside 1.." +
                      std::to_string(kMaxVoices));
  Runtime* rt = runtimeOrNull();
  AudioSystem* system = rt ? rt->services().audio : nullptr;
  channel_ = std::make_unique<AudioChannel>(system ? system->createChannel(voices) : AudioChannel());
  channel_->setVolume(volume);
  channel_->setPitch(pitch);
  channel_->setLoop(loop);
}

namespace {

// An authored clip is a sound file inside the content folder, there when the scene loads: a run and the
// content check refuse a missing one alike (the content check opens it too).
std::string checkClip(const std::string& clip, const LoadContext& ctx) {
  if (clip.empty()) return "expected a sound file path (leave the field out for a source without a clip)";
  const std::filesystem::path relative(clip);
  if (relative.is_absolute() || clip.find("..") != std::string::npos)
    return "clip '" + clip + "' must be a path inside the content folder";
  try {
    if (!isContentFile(ctx.contentDir() + "/" + clip)) return "no sound file '" + clip + "'";
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

// A run opens the clip when it first plays it; the content check opens it here, so a file that is not a
// sound it can play is found before.
void checkOpensClip(const AudioSource& source, ComponentCheckContext& ctx) {
  if (source.clip.empty() || !ctx.opensFiles()) return;
  try {
    ctx.audio().loadClip(ctx.contentDir() + "/" + source.clip);
  } catch (const std::exception& e) {
    ctx.report(ctx.place(source) + ": AudioSource.clip '" + source.clip + "': " + e.what());
  }
}

}  // namespace

void registerAudioSource(ComponentRegistry& registry) {
  registry.define<AudioSource>("AudioSource")
      .field("volume", &AudioSource::volume, fieldcheck::unit)
      .field("pitch", &AudioSource::pitch, fieldcheck::positive)
      .field("loop", &AudioSource::loop)
      .field("voices", &AudioSource::voices, fieldcheck::between(1, 64))
      .field("clip", &AudioSource::clip, checkClip)
      .check(checkOpensClip)
      .op("play", &AudioSource::play)
      .op("stop", &AudioSource::stop);
}

}  // namespace engine
