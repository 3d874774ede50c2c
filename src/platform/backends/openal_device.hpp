// The OpenAL sound device: the default output device, or (desktop only) a loopback device that the caller
// renders in step with its own clock (tests and headless runs). The desktop opens OpenAL Soft
// (backends/desktop/openal_open.cpp); the browser opens Emscripten's OpenAL over Web Audio
// (backends/web/web_openal_open.cpp), which has no loopback device.
#pragma once

#include <memory>
#include <string>

#include "platform/backends/audio_backend.hpp"

namespace engine {

// Opens the default output device, or with `loopback` a device mixed only when render() is called, mixing at
// `sampleRate` frames per second. Returns nullptr with `error` set when no device can be opened.
std::unique_ptr<AudioBackend> openOpenAlDevice(bool loopback, int sampleRate, std::string& error);

}  // namespace engine
