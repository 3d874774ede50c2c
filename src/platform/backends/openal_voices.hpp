// The OpenAL sound device once it is open, shared by the desktop's OpenAL Soft and the browser's OpenAL over
// Web Audio. Opening differs (backends/desktop/openal_open.cpp, backends/web/web_openal_open.cpp): the
// desktop can open a loopback device and has OpenAL Soft's extensions, the browser has neither.
//
//   OpenAlDevicePtr device(alcOpenDevice(nullptr));
//   OpenAlContextPtr context(alcCreateContext(device.get(), attributes));
//   return makeOpenAlBackend(std::move(device), std::move(context), {.unplaced = {param, AL_TRUE}});
#pragma once

#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>

#include "platform/backends/audio_backend.hpp"

namespace engine {

struct OpenAlDeviceCloser {
  void operator()(ALCdevice* device) const { alcCloseDevice(device); }
};
struct OpenAlContextDestroyer {
  void operator()(ALCcontext* context) const {
    if (alcGetCurrentContext() == context) alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
  }
};
using OpenAlDevicePtr = std::unique_ptr<ALCdevice, OpenAlDeviceCloser>;
using OpenAlContextPtr = std::unique_ptr<ALCcontext, OpenAlContextDestroyer>;

// Mixes `frames` frames of interleaved stereo floats into `out` (a loopback device's render function).
using OpenAlRenderSamples = void (*)(ALCdevice* device, ALCvoid* out, ALCsizei frames);

// What the opening found out about the device.
struct OpenAlFeatures {
  // Set for loopback devices only: AudioBackend::render mixes through it.
  OpenAlRenderSamples renderSamples = nullptr;
  // A source setting that keeps game sounds off the spatial mixer (no panning, no filtering), set on every
  // new voice when `param` is not 0.
  struct SourceSetting {
    ALenum param = 0;
    ALint value = 0;
  } unplaced;
  // The device's pause and resume (ALC_SOFT_pause_device), when it has them; without them a pause mutes
  // the listener instead.
  using DeviceCall = void (*)(ALCdevice* device);
  DeviceCall pauseDevice = nullptr;
  DeviceCall resumeDevice = nullptr;
};

// The AudioBackend over an open device and its context.
std::unique_ptr<AudioBackend> makeOpenAlBackend(OpenAlDevicePtr device, OpenAlContextPtr context,
                                                OpenAlFeatures features);

// An OpenAL error code as the log shows it ("0xa003").
std::string openAlCode(int code);

}  // namespace engine
