// Opening Emscripten's OpenAL, which plays through the page's Web Audio context. The browser starts that
// context suspended until the player's first gesture; the page resumes it from its start overlay (see
// web_services.js, nailsalonResumeAudio). Sounds started before that are scheduled and heard once it runs.
#include <AL/al.h>
#include <AL/alc.h>

#include <vector>

#include "platform/backends/openal_device.hpp"
#include "platform/backends/openal_voices.hpp"

namespace engine {

namespace {
// AL_SOFT_source_spatialize (Emscripten's OpenAL lists it, its headers do not name it).
constexpr ALenum kSourceSpatialize = 0x1214;
}  // namespace

std::unique_ptr<AudioBackend> openOpenAlDevice(bool loopback, int sampleRate, std::string& error) {
  if (loopback) {
    // Headless runs mix through a loopback device in step with their frames; the browser has none.
    error = "the browser has no loopback sound device: headless runs need the desktop build";
    return nullptr;
  }
  OpenAlDevicePtr device(alcOpenDevice(nullptr));
  if (!device) {
    error = "the browser has no Web Audio output (ALC error " + openAlCode(alcGetError(nullptr)) + ")";
    return nullptr;
  }
  const std::vector<ALCint> attributes = {ALC_FREQUENCY, sampleRate, 0};
  OpenAlContextPtr context(alcCreateContext(device.get(), attributes.data()));
  if (!context) {
    error = "cannot create an OpenAL context over Web Audio (ALC error " +
            openAlCode(alcGetError(device.get())) + ")";
    return nullptr;
  }
  OpenAlFeatures features;
  // Game sounds are not placed in space: keep them off the panner, which would lower a centred mono sound.
  if (alcMakeContextCurrent(context.get()) == ALC_TRUE &&
      alIsExtensionPresent("AL_SOFT_source_spatialize") == AL_TRUE)
    features.unplaced = {kSourceSpatialize, AL_FALSE};
  return makeOpenAlBackend(std::move(device), std::move(context), features);
}

}  // namespace engine
