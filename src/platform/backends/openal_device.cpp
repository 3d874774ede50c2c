/*
 * Plays 16-bit sounds through an OpenAL device that is already open. Samples are uploaded into
 * buffers, and a voice is an OpenAL source that gets a buffer attached when it starts. The ids
 * handed out are OpenAL's own names; the object lists them, so that destroying an unknown id does
 * nothing and the destructor can free whatever is left. A failed buffer throws, while a failed
 * voice is returned as 0.
 */
#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/backends/openal_voices.hpp"

namespace engine {

namespace {

class OpenAlDevice final : public AudioBackend {
 public:
  OpenAlDevice(OpenAlDevicePtr device, OpenAlContextPtr context, OpenAlFeatures features)
      : device_(std::move(device)), context_(std::move(context)), features_(features) {
    bind();
    // Distance attenuation is a setting of the context, so our context must be current by now.
    alDistanceModel(AL_NONE);
    ALCint rate = 0;
    // The rate is read back because the device may run at another one than was asked for.
    alcGetIntegerv(device_.get(), ALC_FREQUENCY, 1, &rate);
    sampleRate_ = rate;
  }

  ~OpenAlDevice() override {
    // Sources first: a buffer still attached to a source cannot be deleted. The context goes before the
    // device (member order).
    bind();
    for (ALuint source : sources_) {
      alSourceStop(source);
      alSourcei(source, AL_BUFFER, 0);
    }
    if (!sources_.empty()) alDeleteSources(static_cast<ALsizei>(sources_.size()), sources_.data());
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
  }

  int sampleRate() const override { return sampleRate_; }

  AudioBufferId createBuffer(std::span<const std::int16_t> samples, int channels, int sampleRate) override {
    if (channels != 1 && channels != 2)
      throw std::runtime_error("the device plays mono or stereo sounds only");
    // The byte count must fit OpenAL's int-sized ALsizei: at two bytes a sample that allows
    // 1073741823 samples.
    if (samples.size() > static_cast<std::size_t>(INT_MAX) / sizeof(std::int16_t))
      throw std::runtime_error("the sound is too long for one device buffer");
    bind();
    // Clears any error left by an earlier call; otherwise the check below would blame it on
    // alGenBuffers.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (ALenum error = alGetError(); error != AL_NO_ERROR)
      throw std::runtime_error("the device has no buffer left (OpenAL error " + openAlCode(error) + ")");
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), sampleRate);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
      // The buffer is not in buffers_ yet, so the destructor would not free it after the throw.
      alDeleteBuffers(1, &buffer);
      throw std::runtime_error("the device refused the samples (OpenAL error " + openAlCode(error) + ")");
    }
    buffers_.push_back(buffer);
    return buffer;
  }

  void destroyBuffer(AudioBufferId buffer) override {
    auto it = std::find(buffers_.begin(), buffers_.end(), buffer);
    if (it == buffers_.end()) return;
    bind();
    alDeleteBuffers(1, &buffer);
    buffers_.erase(it);
  }

  AudioVoiceId createVoice() override {
    bind();
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    // Having no source left is an ordinary result here, not an exception: 0 tells the caller that
    // there is no voice.
    if (alGetError() != AL_NO_ERROR) return 0;
    // Game sounds are not placed in space: no distance, no panning away from the centre.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (features_.unplaced.param != 0) alSourcei(source, features_.unplaced.param, features_.unplaced.value);
    sources_.push_back(source);
    return source;
  }

  void destroyVoice(AudioVoiceId voice) override {
    auto it = std::find(sources_.begin(), sources_.end(), voice);
    if (it == sources_.end()) return;
    bind();
    alSourceStop(voice);
    // Detaches the buffer, so that the source no longer counts as one of its users.
    alSourcei(voice, AL_BUFFER, 0);
    alDeleteSources(1, &voice);
    sources_.erase(it);
  }

  void start(AudioVoiceId voice, AudioBufferId buffer, const VoiceStart& settings) override {
    bind();
    // A playing source refuses a new buffer, so stop it first; playing a stopped source starts at frame 0.
    alSourceStop(voice);
    // Attaching a buffer makes the library allocate a new queue, so a source that holds it already keeps it.
    ALint current = 0;
    alGetSourcei(voice, AL_BUFFER, &current);
    if (current != static_cast<ALint>(buffer)) alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcef(voice, AL_PITCH, settings.pitch);
    alSourcef(voice, AL_GAIN, settings.gain);
    alSourcei(voice, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(voice);
  }

  void stop(AudioVoiceId voice) override {
    bind();
    alSourceStop(voice);
  }

  void setPitch(AudioVoiceId voice, float pitch) override {
    bind();
    alSourcef(voice, AL_PITCH, pitch);
  }

  void setGain(AudioVoiceId voice, float gain) override {
    bind();
    alSourcef(voice, AL_GAIN, gain);
  }

  void setLooping(AudioVoiceId voice, bool loop) override {
    bind();
    alSourcei(voice, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  }

  bool isPlaying(AudioVoiceId voice) const override {
    bind();
    ALint state = AL_STOPPED;
    alGetSourcei(voice, AL_SOURCE_STATE, &state);
    // A source that was never started, or that has reached its end, counts as not playing.
    return state == AL_PLAYING;
  }

  void setPaused(bool paused) override {
    // A loopback device advances only when render() is called, so its caller pauses it by not
    // rendering.
    if (features_.renderSamples) return;
    bind();
    // Both functions are required, since a device paused without a way to resume would stay
    // silent. The fallback only mutes: sources keep advancing, and a short sound can end during
    // the pause.
    if (features_.pauseDevice && features_.resumeDevice)
      (paused ? features_.pauseDevice : features_.resumeDevice)(device_.get());
    else
      alListenerf(AL_GAIN, paused ? 0.0f : 1.0f);
  }

  void render(std::span<float> out) override {
    // Without a loopback render function the device plays by itself, so the caller gets silence.
    if (!features_.renderSamples) {
      std::fill(out.begin(), out.end(), 0.0f);
      return;
    }
    bind();
    // The output is interleaved stereo, so 512 floats are 256 frames.
    features_.renderSamples(device_.get(), out.data(), static_cast<ALCsizei>(out.size() / 2));
  }

 private:
  // AL calls go to the current context; several systems may be open at once (tests), so make ours current.
  void bind() const {
    // Skips the switch when our context is already current, the usual case with one device.
    if (alcGetCurrentContext() != context_.get()) alcMakeContextCurrent(context_.get());
  }

  OpenAlDevicePtr device_;
  OpenAlContextPtr context_;
  OpenAlFeatures features_;
  // Live names only: added once creation has succeeded and erased on destruction, so that none is
  // deleted twice.
  std::vector<ALuint> sources_;
  std::vector<ALuint> buffers_;
  int sampleRate_ = 0;
};

}  // namespace

std::string openAlCode(int code) {
  char text[16];
  // Pads to at least four hex digits, so 40961 gives "0xa001"; even eight digits with the prefix
  // and terminator need only 11 of the 16 characters.
  std::snprintf(text, sizeof text, "0x%04x", code);
  return text;
}

std::unique_ptr<AudioBackend> makeOpenAlBackend(OpenAlDevicePtr device, OpenAlContextPtr context,
                                                OpenAlFeatures features) {
  return std::make_unique<OpenAlDevice>(std::move(device), std::move(context), features);
}

}  // namespace engine
