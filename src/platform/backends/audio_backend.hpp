// What the audio facility asks of a sound device. audio.cpp talks to the device only through this interface,
// so a browser backend can stand beside the OpenAL one; every device call lives in a backend's source file.
#pragma once

#include <cstdint>
#include <span>

namespace engine {

// A sample buffer on the device; 0 is none.
using AudioBufferId = std::uint32_t;
// One playback voice (a device source); 0 is none.
using AudioVoiceId = std::uint32_t;

// Settings a voice starts with.
struct VoiceStart {
  float pitch = 1.0f;  // playback speed factor, already limited to what the device accepts
  float gain = 1.0f;   // linear, already limited to what the device accepts
  bool loop = false;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // Output rate of the mix, in frames per second.
  virtual int sampleRate() const = 0;

  // Copies interleaved 16-bit samples (1 or 2 channels) to the device; throws std::runtime_error on failure.
  virtual AudioBufferId createBuffer(std::span<const std::int16_t> samples, int channels, int sampleRate) = 0;
  // Frees a buffer; no voice may still hold it.
  virtual void destroyBuffer(AudioBufferId buffer) = 0;

  // A new silent voice, or 0 when the device has none left.
  virtual AudioVoiceId createVoice() = 0;
  // Stops and frees a voice, releasing the buffer it held.
  virtual void destroyVoice(AudioVoiceId voice) = 0;

  // Plays `buffer` on `voice` from its first frame, replacing whatever the voice played.
  virtual void start(AudioVoiceId voice, AudioBufferId buffer, const VoiceStart& settings) = 0;
  // Silences a voice at once.
  virtual void stop(AudioVoiceId voice) = 0;
  // Changes a voice while it sounds; the same limits as VoiceStart apply.
  virtual void setPitch(AudioVoiceId voice, float pitch) = 0;
  virtual void setGain(AudioVoiceId voice, float gain) = 0;
  virtual void setLooping(AudioVoiceId voice, bool loop) = 0;
  // Whether the voice is still sounding (a non-looping buffer stops by itself at its end).
  virtual bool isPlaying(AudioVoiceId voice) const = 0;

  // Holds every voice where it is (`paused`) or lets them go on; a loopback device is held by not being
  // rendered, so this leaves it alone.
  virtual void setPaused(bool paused) = 0;

  // Loopback devices only: mixes the next frames into `out` as interleaved stereo floats (two values a
  // frame).
  virtual void render(std::span<float> out) = 0;
};

}  // namespace engine
