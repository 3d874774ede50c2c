// A sound recipe, read and checked from JSON: the instruments (voices) and every note they play, already
// placed in time. content/sounds/README.md describes the file format.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace sfxsynth {

// A recipe that cannot be used; the message names the file and the field.
class RecipeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Wave { Sine, Square, Saw, Triangle, Noise };

// One oscillator of a voice.
struct Oscillator {
  Wave wave = Wave::Sine;
  double ratio = 1.0;        // frequency as a multiple of the note's
  double detuneCents = 0.0;  // extra offset, in cents
  double gain = 1.0;         // linear
  double decay = 0.0;        // exponential fade time constant, in seconds; 0 keeps it steady
  double width = 0.5;        // duty cycle of a square wave, 0.05..0.95
};

// Attack, decay, sustain, release; times in seconds, sustain a level 0..1.
struct Envelope {
  double attack = 0.005;
  double decay = 0.05;
  double sustain = 1.0;
  double release = 0.05;
};

// Pitch glide from the note's frequency by `semitones`, over `time` seconds, then held.
struct Sweep {
  double semitones = 0.0;
  double time = 0.0;
};

// Periodic pitch wobble: `rate` Hz, `depthCents` deep, fading in after `delay` seconds.
struct Vibrato {
  double rate = 0.0;
  double depthCents = 0.0;
  double delay = 0.0;
};

enum class FilterType { None, Lowpass, Highpass, Bandpass };

// A resonant filter whose cutoff may glide from `cutoff` to `cutoffEnd` (Hz) over `sweepTime` seconds.
struct Filter {
  FilterType type = FilterType::None;
  double cutoff = 1000.0;
  double cutoffEnd = 0.0;  // 0: no glide
  double q = 0.707;
  double sweepTime = 0.0;  // 0: the whole note, release included
};

// An instrument: oscillators summed, shaped by one envelope and a chain of filters.
struct Voice {
  std::string name;
  std::vector<Oscillator> oscillators;
  Envelope envelope;
  Sweep sweep;
  Vibrato vibrato;
  std::vector<Filter> filters;  // applied in order
  double gain = 1.0;
};

// One sounding note.
struct Note {
  int voice = 0;           // index into Recipe::voices
  double start = 0.0;      // seconds from the start of the sound (of the loop, for music)
  double hold = 0.0;       // seconds before the release begins
  double frequency = 0.0;  // Hz
  double gain = 1.0;       // linear
  double pan = 0.0;        // -1 left .. 1 right (stereo output only)
  double echoSend = 1.0;   // share of the note fed to the echo, 0..1
  std::uint64_t seed = 0;  // noise seed
};

// A feedback echo: repeats of what the notes send to it, added to the mix.
struct Echo {
  double delay = 0.0;     // seconds between repeats; 0 is no echo
  double feedback = 0.0;  // gain of each repeat relative to the previous one, 0..0.9
  double mix = 0.0;       // gain of the first repeat, 0..1
};

struct Recipe {
  std::string file;    // where it was read from, for messages
  bool music = false;  // music loops seamlessly over `loopSeconds`
  int sampleRate = 44100;
  int channels = 1;
  bool floatSamples = false;  // 32-bit float WAV instead of 16-bit
  double peak = 0.0;          // normalise the loudest sample to this level (0: use `gain` as it is)
  double gain = 1.0;
  double tail = 0.0;         // effects: seconds of ringing kept after the last release
  double loopSeconds = 0.0;  // music: the loop's length
  std::uint64_t seed = 1;
  Echo echo;
  std::vector<Voice> voices;
  std::vector<Note> notes;
};

// Reads and checks the recipe in `path`; throws RecipeError naming the file and the field at fault.
Recipe loadRecipe(const std::string& path);

// The frequency of a note name such as "A4" (440 Hz), "C#5" or "Bb3"; false when it is not one.
bool noteFrequency(const std::string& name, double& frequency);

}  // namespace sfxsynth
