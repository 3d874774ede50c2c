// Opening OpenAL Soft on the desktop: the default output device, or a loopback device mixed in step with the
// caller's clock (tests and headless runs).
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/backends/openal_device.hpp"
#include "platform/backends/openal_voices.hpp"

namespace engine {

namespace {

template <class Fn>
Fn deviceFunction(ALCdevice* device, const char* name) {
  return reinterpret_cast<Fn>(alcGetProcAddress(device, name));
}

// While the default device is looked for, the sound libraries underneath write a dozen lines of their own to
// stderr when there is no sound card; the game says it in one. Only for that moment, at start-up, before
// anything else of the game writes there.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace

std::unique_ptr<AudioBackend> openOpenAlDevice(bool loopback, int sampleRate, std::string& error) {
  OpenAlDevicePtr device;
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
    // OpenAL Soft's own warnings as well, unless the player asked for them.
    ::setenv("ALSOFT_LOGLEVEL", "0", 0);
    QuietStderr quiet;
    device.reset(alcOpenDevice(nullptr));
    if (!device) {
      error = "no sound output device was found (ALC error " + openAlCode(alcGetError(nullptr)) + ")";
      return nullptr;
    }
  }
  attributes.push_back(0);
  OpenAlContextPtr context(alcCreateContext(device.get(), attributes.data()));
  if (!context) {
    error = "cannot create an OpenAL context (ALC error " + openAlCode(alcGetError(device.get())) + ")";
    return nullptr;
  }
  OpenAlFeatures features;
  features.renderSamples = renderSamples;
  // Game sounds are not placed in space: stereo clips keep their channels as they are.
  if (alcMakeContextCurrent(context.get()) == ALC_TRUE &&
      alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE)
    features.unplaced = {AL_DIRECT_CHANNELS_SOFT, AL_TRUE};
  if (!loopback && alcIsExtensionPresent(device.get(), "ALC_SOFT_pause_device") == ALC_TRUE) {
    features.pauseDevice = deviceFunction<LPALCDEVICEPAUSESOFT>(device.get(), "alcDevicePauseSOFT");
    features.resumeDevice = deviceFunction<LPALCDEVICERESUMESOFT>(device.get(), "alcDeviceResumeSOFT");
  }
  return makeOpenAlBackend(std::move(device), std::move(context), features);
}

}  // namespace engine
