#include "platform/backends/openal_device.hpp"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace engine {

namespace {

std::string hex(int code) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", code);
  return text;
}

struct DeviceCloser {
  void operator()(ALCdevice* device) const { alcCloseDevice(device); }
};
struct ContextDestroyer {
  void operator()(ALCcontext* context) const {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
};
using DevicePtr = std::unique_ptr<ALCdevice, DeviceCloser>;
using ContextPtr = std::unique_ptr<ALCcontext, ContextDestroyer>;

class OpenAlDevice final : public AudioBackend {
 public:
  OpenAlDevice(DevicePtr device, ContextPtr context, LPALCRENDERSAMPLESSOFT renderSamples)
      : device_(std::move(device)), context_(std::move(context)), renderSamples_(renderSamples) {
    bind();
    alDistanceModel(AL_NONE);
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    ALCint rate = 0;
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
    if (samples.size() > static_cast<std::size_t>(INT_MAX) / sizeof(std::int16_t))
      throw std::runtime_error("the sound is too long for one device buffer");
    bind();
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (ALenum error = alGetError(); error != AL_NO_ERROR)
      throw std::runtime_error("the device has no buffer left (OpenAL error " + hex(error) + ")");
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(std::int16_t)), sampleRate);
    if (ALenum error = alGetError(); error != AL_NO_ERROR) {
      alDeleteBuffers(1, &buffer);
      throw std::runtime_error("the device refused the samples (OpenAL error " + hex(error) + ")");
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
    if (alGetError() != AL_NO_ERROR) return 0;
    // Game sounds are not placed in space: no distance, no panning away from the centre.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (directChannels_) alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    sources_.push_back(source);
    return source;
  }

  void destroyVoice(AudioVoiceId voice) override {
    auto it = std::find(sources_.begin(), sources_.end(), voice);
    if (it == sources_.end()) return;
    bind();
    alSourceStop(voice);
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
    return state == AL_PLAYING;
  }

  void render(std::span<float> out) override {
    if (!renderSamples_) {
      std::fill(out.begin(), out.end(), 0.0f);
      return;
    }
    bind();
    renderSamples_(device_.get(), out.data(), static_cast<ALCsizei>(out.size() / 2));
  }

 private:
  // AL calls go to the current context; several systems may be open at once (tests), so make ours current.
  void bind() const {
    if (alcGetCurrentContext() != context_.get()) alcMakeContextCurrent(context_.get());
  }

  DevicePtr device_;
  ContextPtr context_;
  LPALCRENDERSAMPLESSOFT renderSamples_ = nullptr;  // set for loopback devices only
  std::vector<ALuint> sources_;
  std::vector<ALuint> buffers_;
  int sampleRate_ = 0;
  bool directChannels_ = false;
};

template <class Fn>
Fn deviceFunction(ALCdevice* device, const char* name) {
  return reinterpret_cast<Fn>(alcGetProcAddress(device, name));
}

}  // namespace

std::unique_ptr<AudioBackend> openOpenAlDevice(bool loopback, int sampleRate, std::string& error) {
  DevicePtr device;
  LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
  std::vector<ALCint> attributes = {ALC_FREQUENCY, sampleRate};
  if (loopback) {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) {
      error = "OpenAL has no loopback device (ALC_SOFT_loopback missing)";
      return nullptr;
    }
    auto openLoopback = deviceFunction<LPALCLOOPBACKOPENDEVICESOFT>(nullptr, "alcLoopbackOpenDeviceSOFT");
    auto isFormatSupported =
        deviceFunction<LPALCISRENDERFORMATSUPPORTEDSOFT>(nullptr, "alcIsRenderFormatSupportedSOFT");
    renderSamples = deviceFunction<LPALCRENDERSAMPLESSOFT>(nullptr, "alcRenderSamplesSOFT");
    if (!openLoopback || !isFormatSupported || !renderSamples) {
      error = "OpenAL lists ALC_SOFT_loopback but lacks its functions";
      return nullptr;
    }
    device.reset(openLoopback(nullptr));
    if (!device) {
      error = "cannot open an OpenAL loopback device";
      return nullptr;
    }
    if (isFormatSupported(device.get(), sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
      error = "the loopback device cannot mix float stereo at " + std::to_string(sampleRate) + " Hz";
      return nullptr;
    }
    // Tests measure the plain mix: no head-related filtering, no limiter reshaping loud overlaps.
    attributes.insert(attributes.end(),
                      {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                       ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  } else {
    device.reset(alcOpenDevice(nullptr));
    if (!device) {
      error = "no output device could be opened (ALC error " + hex(alcGetError(nullptr)) + ")";
      return nullptr;
    }
  }
  attributes.push_back(0);
  ContextPtr context(alcCreateContext(device.get(), attributes.data()));
  if (!context) {
    error = "cannot create an OpenAL context (ALC error " + hex(alcGetError(device.get())) + ")";
    return nullptr;
  }
  return std::make_unique<OpenAlDevice>(std::move(device), std::move(context), renderSamples);
}

}  // namespace engine
