/*
 * Encodes rendered samples through libsndfile and puts the finished file in place in one step. The
 * path's extension picks the format, and only 16-bit WAV passes through the seeded dither.
 * Everything goes to a ".part" file first, which must be closed successfully before it is renamed
 * over the target, so an existing sound stays intact if writing or closing fails.
 */
#include "sound_file.hpp"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace sfxsynth {

namespace {

struct SoundFileCloser {
  // The close result is lost here, so the success path in writeSound closes the file itself.
  void operator()(SNDFILE* file) const { sf_close(file); }
};

// Triangular dither: quiet tails fade into soft noise instead of stepping down in audible quantisation.
std::vector<short> toPcm16(const std::vector<float>& samples, std::uint64_t seed) {
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The top 53 bits fill a double's mantissa exactly, giving a value in [0, 1).
    return static_cast<double>(state >> 11) / static_cast<double>(1ull << 53);
  };
  std::vector<short> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double v = samples[i] * 32767.0 + (uniform() - uniform());
    // Dither can push a full-scale sample out of range: 1.0 with +0.7 gives 32767.7, which rounds
    // to 32768 and would not fit a short.
    out[i] = static_cast<short>(std::clamp(std::lround(v), -32767l, 32767l));
  }
  return out;
}

}  // namespace

void writeSound(const std::string& path, const Rendered& sound, bool floatSamples, std::uint64_t seed) {
  const std::string extension = std::filesystem::path(path).extension().string();
  const bool vorbis = extension == ".ogg";
  // The match is case-sensitive, so ".OGG" is rejected, before anything is created.
  if (!vorbis && extension != ".wav")
    throw std::runtime_error(path + ": unknown sound file type '" + extension + "' (use .ogg or .wav)");
  std::string partial = path + ".part";
  SF_INFO info{};
  info.samplerate = sound.sampleRate;
  info.channels = sound.channels;
  info.format = vorbis ? (SF_FORMAT_OGG | SF_FORMAT_VORBIS)
                       : (SF_FORMAT_WAV | (floatSamples ? SF_FORMAT_FLOAT : SF_FORMAT_PCM_16));
  {
    std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(partial.c_str(), SFM_WRITE, &info));
    if (!file) throw std::runtime_error(path + ": cannot write (" + sf_strerror(nullptr) + ")");
    if (vorbis) {
      double compression = kVorbisCompression;
      sf_command(file.get(), SFC_SET_COMPRESSION_LEVEL, &compression, sizeof compression);
    }
    // Counted in frames, not values: 100 stereo frames read 200 values from the buffer.
    sf_count_t written = 0;
    if (floatSamples || vorbis) {
      // Vorbis codes the float samples themselves; dither would only add noise to code.
      written = sf_writef_float(file.get(), sound.samples.data(), sound.frames);
    } else {
      std::vector<short> pcm = toPcm16(sound.samples, seed);
      written = sf_writef_short(file.get(), pcm.data(), sound.frames);
    }
    if (written != sound.frames) {
      // Fetch the message while the handle is still open; reset() closes it before the partial
      // file is removed.
      std::string reason = sf_strerror(file.get());
      file.reset();
      std::filesystem::remove(partial);
      throw std::runtime_error(path + ": writing failed after " + std::to_string(written) + " of " +
                               std::to_string(sound.frames) + " frames (" + reason + ")");
    }
    // release() gives up ownership, so the deleter cannot close the handle a second time.
    if (sf_close(file.release()) != 0) {
      std::filesystem::remove(partial);
      throw std::runtime_error(path + ": writing failed when closing the file (disk full?)");
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, path, error);
  if (error) {
    std::filesystem::remove(partial);
    throw std::runtime_error(path + ": cannot move the finished file into place (" + error.message() + ")");
  }
}

}  // namespace sfxsynth
