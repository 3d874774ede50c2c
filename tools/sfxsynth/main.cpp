// sfxsynth: renders a sound recipe (JSON) to a sound file at build time (Ogg Vorbis, or WAV to listen to).
//
//   sfxsynth [--stats] RECIPE.json OUT.ogg|OUT.wav
//
// The recipe format is described in content/sounds/README.md. Exit status 0 on success, 1 on a bad recipe or
// a file that cannot be written (the message names the file and the field), 2 on bad arguments.
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "recipe.hpp"
#include "sound_file.hpp"
#include "synth.hpp"

namespace {

double decibels(double level) {
  return level > 0 ? 20.0 * std::log10(level) : -INFINITY;
}

int usage() {
  std::fputs("usage: sfxsynth [--stats] RECIPE.json OUT.ogg|OUT.wav\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool stats = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--stats")
      stats = true;
    else if (!arg.empty() && arg[0] == '-')
      return usage();
    else
      files.push_back(arg);
  }
  if (files.size() != 2) return usage();

  try {
    sfxsynth::Recipe recipe = sfxsynth::loadRecipe(files[0]);
    sfxsynth::Rendered sound = sfxsynth::render(recipe);
    sfxsynth::writeSound(files[1], sound, recipe.floatSamples, recipe.seed);
    if (stats)
      std::printf("%s: %.3f s, %d ch, peak %.1f dBFS, rms %.1f dBFS\n", files[1].c_str(),
                  static_cast<double>(sound.frames) / sound.sampleRate, sound.channels, decibels(sound.peak),
                  decibels(sound.rms));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "sfxsynth: %s\n", error.what());
    return 1;
  }
  return 0;
}
