// Turns a recipe into samples: each note rendered by its voice, mixed, echoed, and brought to the recipe's
// level.
#pragma once

#include <cstdint>
#include <vector>

#include "recipe.hpp"

namespace sfxsynth {

struct Rendered {
  std::vector<float> samples;  // interleaved, `channels` values a frame, within -1..1
  int channels = 1;
  int sampleRate = 44100;
  std::int64_t frames = 0;
  double peak = 0.0;  // loudest sample, linear
  double rms = 0.0;   // over the whole sound, linear
};

// Renders one note of `voice` as mono samples at `sampleRate`; its length is the hold plus the release.
std::vector<float> renderNote(const Voice& voice, const Note& note, int sampleRate);

// Renders the whole recipe. Music comes out exactly one loop long, with the sound ringing past the loop's end
// folded back onto its start, so it repeats without a seam. Throws RecipeError when the mix cannot fit full
// scale at the recipe's fixed gain.
Rendered render(const Recipe& recipe);

}  // namespace sfxsynth
