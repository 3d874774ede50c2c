// Writes rendered samples to a sound file: Ogg Vorbis (what the game ships) or WAV (for listening closely).
#pragma once

#include <string>

#include "synth.hpp"

namespace sfxsynth {

// The Vorbis quality the game's sounds are encoded at, as libsndfile's compression level (0 best, 1
// smallest): about 110 kbit/s for stereo music, where the synthesized tones and noises still sound as the WAV
// does.
inline constexpr double kVorbisCompression = 0.6;

// Writes `sound` to `path`, by its extension: ".ogg" as Ogg Vorbis, ".wav" as 16-bit (dithered) or 32-bit
// float WAV. The file appears whole or not at all: it is written beside the target and renamed. Throws
// std::runtime_error naming the path and the reason (an unknown extension too).
void writeSound(const std::string& path, const Rendered& sound, bool floatSamples, std::uint64_t seed);

}  // namespace sfxsynth
