/*
 * Notes become samples in two stages. One stage renders a single note in mono: its oscillators are
 * summed, passed through the voice's filters in series, then scaled by the envelope. The other
 * stage pans each note into a mix and an optional echo send, adds the echoes, and scales the
 * result to its final level. Oscillator phases, filter memory and noise state live only for one
 * note, so notes cannot affect each other until they meet in the mix. The echo pass must follow
 * the last note, and the level is measured after the echoes.
 */
#include "synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sfxsynth {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The shortest attack and release a note gets, so no note starts or ends with a click.
constexpr double kMinRamp = 0.001;
// Echo repeats stop once they are this quiet.
constexpr double kEchoFloor = 1e-3;
// Filter coefficients are recomputed this often while the cutoff glides.
constexpr int kFilterUpdateFrames = 16;

// Corrects a naive waveform's jump at phase 0 (band-limits it, so bright waves do not alias into harshness).
double polyBlep(double phase, double step) {
  // The two branches cover one step on either side of the wrap. They meet at the jump's midpoint:
  // at phase 0 this returns -1, which turns the saw's raw -1 into 0. The caller caps step at 0.5,
  // so the branches never overlap.
  if (phase < step) {
    double t = phase / step;
    return t + t - t * t - 1.0;
  }
  if (phase > 1.0 - step) {
    double t = (phase - 1.0) / step;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// Xorshift generator, seeded per note so that the same seed gives the same noise. All noise
// oscillators of a note draw from one instance in turn, so adding one changes what the others
// receive.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    // The top 53 bits fill a double's mantissa exactly, giving 0 up to but not including 1, then
    // stretched to -1..1.
    return static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
  }

 private:
  std::uint64_t state_;
};

// Second-order filter in transposed direct form II. Reconfiguring replaces the coefficients but
// keeps z1_ and z2_, so a gliding cutoff does not restart the filter.
class Biquad {
 public:
  void configure(FilterType type, double cutoff, double q, int sampleRate) {
    // The cap keeps the cutoff below half the sample rate, beyond which the formulas no longer
    // describe the wanted filter.
    double w0 = kTwoPi * std::min(cutoff, 0.45 * sampleRate) / sampleRate;
    double cosw = std::cos(w0), alpha = std::sin(w0) / (2.0 * q);
    double a0 = 1.0 + alpha;
    switch (type) {
      case FilterType::Lowpass:
        b0_ = (1.0 - cosw) / 2.0, b1_ = 1.0 - cosw, b2_ = (1.0 - cosw) / 2.0;
        break;
      case FilterType::Highpass:
        b0_ = (1.0 + cosw) / 2.0, b1_ = -(1.0 + cosw), b2_ = (1.0 + cosw) / 2.0;
        break;
      case FilterType::Bandpass:  // 0 dB at the centre
        b0_ = alpha, b1_ = 0.0, b2_ = -alpha;
        break;
      case FilterType::None:
        b0_ = a0, b1_ = 0.0, b2_ = 0.0;
        break;
    }
    a1_ = -2.0 * cosw / a0, a2_ = (1.0 - alpha) / a0;
    b0_ /= a0, b1_ /= a0, b2_ /= a0;
  }
  double process(double x) {
    double y = b0_ * x + z1_;
    // z1_ needs the previous sample's z2_, so it must be updated first.
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Envelope level while the note is held; decays are curved so they fall fast and land softly.
double heldLevel(const Envelope& env, double attack, double t) {
  if (t < attack) return t / attack;
  t -= attack;
  if (t < env.decay) {
    // With sustain 0.5, halfway through the decay x is 0.5 and the level is 0.5 + 0.5 * 0.125 =
    // 0.5625, already near its rest.
    double x = 1.0 - t / env.decay;
    return env.sustain + (1.0 - env.sustain) * x * x * x;
  }
  return env.sustain;
}

double oscillate(const Oscillator& osc, double phase, double step, Noise& noise) {
  switch (osc.wave) {
    case Wave::Sine:
      return std::sin(kTwoPi * phase);
    case Wave::Saw:
      return 2.0 * phase - 1.0 - polyBlep(phase, step);
    case Wave::Square: {
      // The falling edge sits at phase == width, so the phase is shifted to put that edge at 0,
      // where polyBlep expects it.
      double shifted = phase + 1.0 - osc.width;
      shifted -= std::floor(shifted);
      double value = (phase < osc.width ? 1.0 : -1.0) + polyBlep(phase, step) - polyBlep(shifted, step);
      // At width 0.25 the raw wave averages -0.5; subtracting that moves the levels to 1.5 and
      // -0.5, which average zero.
      return value - (2.0 * osc.width - 1.0);  // no offset for narrow pulses
    }
    case Wave::Triangle: {
      double p = phase + 0.25;  // starts at zero, rising
      p -= std::floor(p);
      return 1.0 - 4.0 * std::abs(p - 0.5);
    }
    case Wave::Noise:
      return noise.next();
  }
  return 0.0;
}

// Spreads a mono sample over the output channels, keeping the centre at full level.
void panGains(double pan, int channels, double gains[2]) {
  if (channels == 1) {
    gains[0] = 1.0;
    return;
  }
  // Equal-power law scaled by the square root of 2: pan 0 gives 1.0 on both sides, while pan -1
  // gives about 1.41 left and 0 right.
  double angle = (pan + 1.0) * std::numbers::pi / 4.0;
  gains[0] = std::cos(angle) * std::numbers::sqrt2;
  gains[1] = std::sin(angle) * std::numbers::sqrt2;
}

}  // namespace

std::vector<float> renderNote(const Voice& voice, const Note& note, int sampleRate) {
  const Envelope& env = voice.envelope;
  double attack = std::max(env.attack, kMinRamp);
  double release = std::max(env.release, kMinRamp);
  double length = note.hold + release;
  auto frames = static_cast<std::size_t>(std::ceil(length * sampleRate));
  std::vector<float> out(frames);

  // The release starts from the level actually reached, so a note let go during its attack does
  // not jump. A hold of 0.005 s with a 0.01 s attack releases from 0.5.
  double releaseFrom = heldLevel(env, attack, note.hold);
  std::vector<double> phases(voice.oscillators.size(), 0.0);
  std::vector<double> ratios;
  for (const Oscillator& osc : voice.oscillators)
    ratios.push_back(osc.ratio * std::pow(2.0, osc.detuneCents / 1200.0));
  Noise noise(note.seed);
  std::vector<Biquad> filters(voice.filters.size());

  for (std::size_t i = 0; i < frames; ++i) {
    double t = static_cast<double>(i) / sampleRate;
    double level;
    if (t < note.hold) {
      level = heldLevel(env, attack, t);
    } else {
      double x = 1.0 - std::min((t - note.hold) / release, 1.0);
      level = releaseFrom * x * x * x;
    }

    double hz = note.frequency;
    if (voice.sweep.time > 0)
      hz *= std::pow(2.0, voice.sweep.semitones * std::min(t / voice.sweep.time, 1.0) / 12.0);
    if (voice.vibrato.depthCents > 0 && t > voice.vibrato.delay) {
      // Vibrato depth grows from zero over 0.15 s, so the pitch does not jump when the delay ends.
      double fadeIn = std::min((t - voice.vibrato.delay) / 0.15, 1.0);
      hz *= std::pow(2.0,
                     fadeIn * voice.vibrato.depthCents * std::sin(kTwoPi * voice.vibrato.rate * t) / 1200.0);
    }

    double sum = 0.0;
    for (std::size_t k = 0; k < voice.oscillators.size(); ++k) {
      const Oscillator& osc = voice.oscillators[k];
      double step = std::min(hz * ratios[k] / sampleRate, 0.5);
      double value = oscillate(osc, phases[k], step, noise) * osc.gain;
      if (osc.decay > 0) value *= std::exp(-t / osc.decay);
      sum += value;
      // Phase is accumulated rather than computed from t, so sweeps and vibrato bend the pitch
      // without breaking the waveform.
      phases[k] += step;
      phases[k] -= std::floor(phases[k]);
    }

    for (std::size_t k = 0; k < filters.size(); ++k) {
      const Filter& f = voice.filters[k];
      // Frame 0 satisfies this too, so each filter is configured before its first sample.
      if (i % kFilterUpdateFrames == 0) {
        double cutoff = f.cutoff;
        double sweepTime = f.sweepTime > 0 ? f.sweepTime : length;
        // The glide is exponential, even in pitch: from 400 to 1600 Hz it passes 800 Hz at half
        // time. Without a sweep time it spans the whole note, release included.
        if (f.cutoffEnd > 0) cutoff *= std::pow(f.cutoffEnd / f.cutoff, std::min(t / sweepTime, 1.0));
        filters[k].configure(f.type, cutoff, f.q, sampleRate);
      }
      sum = filters[k].process(sum);
    }
    out[i] = static_cast<float>(sum * level * voice.gain * note.gain);
  }
  return out;
}

Rendered render(const Recipe& recipe) {
  Rendered result;
  result.channels = recipe.channels;
  result.sampleRate = recipe.sampleRate;
  const int rate = recipe.sampleRate;
  const int channels = recipe.channels;

  // Echo repeats needed until they fade below the floor.
  int echoRepeats = 0;
  if (recipe.echo.delay > 0 && recipe.echo.mix > 0) {
    echoRepeats = 1;
    // Counts repeats whose gain is above the floor, at most 64. With mix 0.5 and feedback 0.5 the
    // ninth has gain 0.00195 and a tenth would fall to 0.00098, so there are 9.
    for (double g = recipe.echo.mix * recipe.echo.feedback; g > kEchoFloor && echoRepeats < 64;
         g *= recipe.echo.feedback)
      ++echoRepeats;
  }

  std::int64_t frames = 0;
  if (recipe.music) {
    frames = std::llround(recipe.loopSeconds * rate);
  } else {
    double end = 0.0;
    for (const Note& note : recipe.notes) {
      const Voice& voice = recipe.voices[static_cast<std::size_t>(note.voice)];
      // Must use the same minimum release as renderNote, or the last note could be cut short.
      end = std::max(end, note.start + note.hold + std::max(voice.envelope.release, kMinRamp));
    }
    end += recipe.tail + echoRepeats * recipe.echo.delay;
    frames = static_cast<std::int64_t>(std::ceil(end * rate));
  }
  std::vector<double> mix(static_cast<std::size_t>(frames * channels), 0.0);
  std::vector<double> send(echoRepeats > 0 ? mix.size() : 0, 0.0);

  // Music wraps everything past the loop's end onto its start: the loop then sounds as if it had always
  // played.
  auto place = [&](std::int64_t frame) -> std::int64_t {
    if (recipe.music) return frame % frames;
    return frame < frames ? frame : -1;
  };

  for (const Note& note : recipe.notes) {
    std::vector<float> samples = renderNote(recipe.voices[static_cast<std::size_t>(note.voice)], note, rate);
    double gains[2];
    panGains(note.pan, channels, gains);
    std::int64_t first = std::llround(note.start * rate);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      std::int64_t at = place(first + static_cast<std::int64_t>(i));
      // Frames only move forward, so once one is past the end of an effect, all later ones are
      // too.
      if (at < 0) break;
      for (int c = 0; c < channels; ++c) {
        auto index = static_cast<std::size_t>(at * channels + c);
        mix[index] += samples[i] * gains[c];
        if (!send.empty()) send[index] += samples[i] * gains[c] * note.echoSend;
      }
    }
  }

  if (echoRepeats > 0) {
    double gain = recipe.echo.mix;
    for (int k = 1; k <= echoRepeats; ++k, gain *= recipe.echo.feedback) {
      // Computed from k each time, so rounding does not build up over the repeats. Each repeat
      // reads the untouched send and writes to the mix; feedback is applied through gain alone.
      std::int64_t shift = std::llround(k * recipe.echo.delay * rate);
      for (std::int64_t i = 0; i < frames; ++i) {
        std::int64_t at = place(i + shift);
        if (at < 0) break;
        for (int c = 0; c < channels; ++c)
          mix[static_cast<std::size_t>(at * channels + c)] +=
              gain * send[static_cast<std::size_t>(i * channels + c)];
      }
    }
  }

  double peak = 0.0;
  for (double v : mix)
    peak = std::max(peak, std::abs(v));
  double scale = recipe.gain;
  // A peak target replaces the recipe's gain: a mix peaking at 0.4 with a target of 0.8 is scaled
  // by 2.
  if (recipe.peak > 0) {
    if (peak <= 0) throw RecipeError(recipe.file + ": the recipe renders only silence");
    scale = recipe.peak / peak;
  } else if (peak * scale > 1.0) {
    throw RecipeError(recipe.file + ": gain: the mix peaks at " + std::to_string(peak * scale) +
                      " (above full scale 1.0); lower 'gain' or set 'peak'");
  }

  if (!recipe.music) {
    // A short fade guarantees the effect ends at rest even when a tail is cut.
    std::int64_t fade = std::min<std::int64_t>(frames, rate / 200);
    for (std::int64_t i = 0; i < fade; ++i)
      for (int c = 0; c < channels; ++c)
        mix[static_cast<std::size_t>((frames - 1 - i) * channels + c)] *= static_cast<double>(i) / fade;
  }

  result.frames = frames;
  result.samples.resize(mix.size());
  double energy = 0.0;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    double v = mix[i] * scale;
    result.samples[i] = static_cast<float>(v);
    // Measured after the fade, so it can be lower than the recipe's target if the loudest sample
    // lay in the faded part.
    result.peak = std::max(result.peak, std::abs(v));
    energy += v * v;
  }
  result.rms = mix.empty() ? 0.0 : std::sqrt(energy / static_cast<double>(mix.size()));
  return result;
}

}  // namespace sfxsynth
