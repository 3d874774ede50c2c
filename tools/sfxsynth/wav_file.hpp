// Writes rendered samples to a WAV file.
#pragma once

#include <string>

#include "synth.hpp"

namespace sfxsynth {

// Writes `sound` to `path` as 16-bit (dithered) or 32-bit float WAV. The file appears whole or not at all: it
// is written beside the target and renamed. Throws std::runtime_error naming the path and the reason.
void writeWav(const std::string& path, const Rendered& sound, bool floatSamples, std::uint64_t seed);

}  // namespace sfxsynth
