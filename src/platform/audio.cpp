#include "platform/audio.hpp"

#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/backends/audio_backend.hpp"
#include "platform/backends/openal_device.hpp"
#include "platform/backends/worker_threads.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/off_frame_job.hpp"

namespace engine {

namespace {

constexpr int kMinSampleRate = 8000;
constexpr int kMaxSampleRate = 192000;
constexpr int kMaxVoicesPerChannel = 64;
constexpr double kMaxCaptureSeconds = 3600.0;
constexpr std::int64_t kRenderBlockFrames = 1024;
// Files past this many samples would not fit one device buffer.
constexpr std::int64_t kMaxClipSamples = INT_MAX / 2;

struct SoundFileCloser {
  void operator()(SNDFILE* file) const { sf_close(file); }
};

struct DecodedSound {
  std::vector<std::int16_t> samples;  // interleaved
  std::int64_t frames = 0;
  int channels = 0;
  int sampleRate = 0;
};

[[noreturn]] void failLoad(const std::string& path, const std::string& reason) {
  throw ContentError("cannot load sound '" + path + "': " + reason);
}

// What a sound file's header says, checked: throws ContentError naming the file and the reason.
struct SoundFileInfo {
  std::int64_t frames = 0;
  int channels = 0;
  int sampleRate = 0;
};

std::unique_ptr<SNDFILE, SoundFileCloser> openSoundFile(const std::string& path, SoundFileInfo& out) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, SoundFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
  if (!file) failLoad(path, sf_strerror(nullptr));
  if (info.channels != 1 && info.channels != 2)
    failLoad(path, "it has " + std::to_string(info.channels) + " channels; sounds must be mono or stereo");
  if (info.samplerate < kMinSampleRate || info.samplerate > kMaxSampleRate)
    failLoad(path, "its sample rate " + std::to_string(info.samplerate) + " Hz is outside " +
                       std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
  if (info.frames <= 0) failLoad(path, "it holds no samples");
  if (info.frames > kMaxClipSamples / info.channels) failLoad(path, "it is too long for one sound buffer");
  out = {info.frames, info.channels, info.samplerate};
  return file;
}

DecodedSound decodeSoundFile(const std::string& path) {
  SoundFileInfo header;
  std::unique_ptr<SNDFILE, SoundFileCloser> file = openSoundFile(path, header);
  SF_INFO info{};
  info.frames = header.frames;
  info.channels = header.channels;
  info.samplerate = header.sampleRate;

  DecodedSound sound;
  sound.channels = info.channels;
  sound.sampleRate = info.samplerate;
  sound.samples.reserve(static_cast<std::size_t>(info.frames * info.channels));
  std::vector<float> block(static_cast<std::size_t>(4096 * info.channels));
  for (;;) {
    sf_count_t got = sf_readf_float(file.get(), block.data(), 4096);
    if (got <= 0) break;
    for (sf_count_t i = 0; i < got * info.channels; ++i) {
      float value = std::clamp(block[static_cast<std::size_t>(i)], -1.0f, 1.0f);
      sound.samples.push_back(static_cast<std::int16_t>(std::lrint(value * 32767.0f)));
    }
    sound.frames += got;
  }
  if (sf_error(file.get()) != SF_ERR_NO_ERROR) failLoad(path, sf_strerror(file.get()));
  if (sound.frames != info.frames)
    failLoad(path, "it ends after " + std::to_string(sound.frames) + " of its " +
                       std::to_string(info.frames) + " frames");
  return sound;
}

// Whether `path` is in lexically normal form already (no empty, "." or ".." parts), so that it can key the
// clip cache as it is: normalizing through a path object costs a dozen allocations, at a clip's first play.
bool isLexicallyNormal(std::string_view path) {
  if (path.empty() || path.substr(0, 2) == "//") return false;
  for (std::size_t start = path[0] == '/' ? 1 : 0; start <= path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

// The file name without folder and extension, as std::filesystem::path::stem gives it.
std::string stemOf(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);  // npos + 1: the whole path
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name == "..") return std::string(name);
  return std::string(name.substr(0, dot));
}

// The device refuses negative and not-a-number pitches and gains; those become 0 (silence, standstill).
float deviceLimit(float value) {
  constexpr float kLargest = 1.0e6f;
  return value >= 0.0f ? std::min(value, kLargest) : 0.0f;
}

}  // namespace

// ---- AudioClip ----

struct AudioClip::Ahead {
  explicit Ahead(std::string path) : job([path = std::move(path)] { return decodeSoundFile(path); }) {}
  OffFrameJob<DecodedSound> job;
};

AudioClip::AudioClip(Key, std::string path, std::int64_t frames, int channels, int sampleRate,
                     std::weak_ptr<AudioBackend> backend, std::uint32_t buffer)
    : path_(std::move(path)),
      name_(stemOf(path_)),
      frames_(frames),
      channels_(channels),
      sampleRate_(sampleRate),
      backend_(std::move(backend)),
      buffer_(buffer) {}

void AudioClip::decodeAhead() const {
  if (decodeTried_ || ahead_ || backend_.expired()) return;
  ahead_ = std::make_unique<Ahead>(path_);
}

bool AudioClip::ensureDecoded() const {
  if (decodeTried_) return buffer_ != 0;
  decodeTried_ = true;
  // The samples decoded ahead, or the error that stopped them, are taken either way.
  std::unique_ptr<Ahead> ahead = std::move(ahead_);
  auto device = backend_.lock();
  if (!device) return false;
  try {
    DecodedSound sound = ahead ? std::move(ahead->job.result()) : decodeSoundFile(path_);
    buffer_ = device->createBuffer(sound.samples, sound.channels, sound.sampleRate);
  } catch (const std::exception& error) {
    logError("audio", error.what());  // the clip stays silent; the header was fine when it was loaded
  }
  return buffer_ != 0;
}

AudioClip::~AudioClip() {
  // Voices hold their clip, so no voice still uses the buffer; a closed device freed it already.
  if (auto device = backend_.lock(); device && buffer_ != 0) device->destroyBuffer(buffer_);
}

// ---- AudioChannel ----

AudioChannel::AudioChannel(std::weak_ptr<AudioBackend> backend, int voices) : backend_(std::move(backend)) {
  auto dev = backend_.lock();
  if (!dev) return;
  for (int i = 0; i < voices; ++i) {
    AudioVoiceId id = dev->createVoice();
    if (id == 0) {
      logWarning("audio", "the device has no voice left: channel gets " + std::to_string(i) + " of " +
                              std::to_string(voices) + " voices");
      break;
    }
    Voice voice;
    voice.id = id;
    voices_.push_back(std::move(voice));
  }
}

AudioChannel::~AudioChannel() {
  release();
}

AudioChannel::AudioChannel(AudioChannel&& other) noexcept
    : backend_(std::move(other.backend_)),
      voices_(std::exchange(other.voices_, {})),
      clip_(std::move(other.clip_)),
      starts_(other.starts_),
      pitch_(other.pitch_),
      volume_(other.volume_),
      loop_(other.loop_) {}

AudioChannel& AudioChannel::operator=(AudioChannel&& other) noexcept {
  if (this != &other) {
    release();
    backend_ = std::move(other.backend_);
    voices_ = std::exchange(other.voices_, {});
    clip_ = std::move(other.clip_);
    starts_ = other.starts_;
    pitch_ = other.pitch_;
    volume_ = other.volume_;
    loop_ = other.loop_;
  }
  return *this;
}

void AudioChannel::release() {
  if (auto dev = device())
    for (const Voice& voice : voices_)
      dev->destroyVoice(voice.id);
  voices_.clear();
}

std::shared_ptr<AudioBackend> AudioChannel::device() const {
  return voices_.empty() ? nullptr : backend_.lock();
}

bool AudioChannel::playable(const AudioBackend& device, const AudioClip& clip) const {
  // A clip loaded before the system was reopened belongs to a device that is gone.
  return clip.backend_.lock().get() == &device && clip.ensureDecoded();
}

void AudioChannel::startVoice(AudioBackend& device, Voice& voice,
                              const std::shared_ptr<const AudioClip>& clip, bool main) {
  voice.sound = clip;
  voice.startedAt = ++starts_;
  voice.isMain = main;
  device.start(voice.id, clip->buffer_,
               {.pitch = deviceLimit(pitch_), .gain = deviceLimit(volume_), .loop = main && loop_});
}

void AudioChannel::playOneShot(const std::shared_ptr<const AudioClip>& clip) {
  if (!clip) {
    logError("audio", "playOneShot called without a clip");
    return;
  }
  auto dev = device();
  if (!dev || !playable(*dev, *clip)) return;
  Voice* chosen = nullptr;
  // A free voice, sparing the first one (play()'s) while another is free. Attaching a clip to a voice costs
  // the device a heap call, so one that holds this clip already comes first, then one that never played.
  Voice* unused = nullptr;
  for (std::size_t i = 1; i < voices_.size(); ++i) {
    if (dev->isPlaying(voices_[i].id)) continue;
    if (voices_[i].sound == clip) {
      chosen = &voices_[i];
      break;
    }
    if (!voices_[i].sound && !unused) unused = &voices_[i];
    if (!chosen) chosen = &voices_[i];
  }
  if (unused && (!chosen || chosen->sound != clip)) chosen = unused;
  if (!chosen && !dev->isPlaying(voices_[0].id)) chosen = &voices_[0];
  if (!chosen) {
    for (Voice& voice : voices_)
      if (!voice.isMain && (!chosen || voice.startedAt < chosen->startedAt)) chosen = &voice;
    if (!chosen) chosen = &voices_[0];
  }
  startVoice(*dev, *chosen, clip, false);
}

void AudioChannel::setClip(std::shared_ptr<const AudioClip> clip) {
  clip_ = std::move(clip);
}

void AudioChannel::play() {
  if (!clip_) return;
  auto dev = device();
  if (!dev || !playable(*dev, *clip_)) return;
  startVoice(*dev, voices_[0], clip_, true);
}

void AudioChannel::stop() {
  if (auto dev = device())
    for (const Voice& voice : voices_)
      dev->stop(voice.id);
}

void AudioChannel::setPitch(float pitch) {
  pitch_ = pitch;
  if (auto dev = device())
    for (const Voice& voice : voices_)
      dev->setPitch(voice.id, deviceLimit(pitch));
}

void AudioChannel::setVolume(float volume) {
  volume_ = volume;
  if (auto dev = device())
    for (const Voice& voice : voices_)
      dev->setGain(voice.id, deviceLimit(volume));
}

void AudioChannel::setLoop(bool loop) {
  loop_ = loop;
  if (auto dev = device(); dev && voices_[0].isMain) dev->setLooping(voices_[0].id, loop);
}

bool AudioChannel::isPlaying() const {
  return soundingVoices() > 0;
}

int AudioChannel::soundingVoices() const {
  auto dev = device();
  if (!dev) return 0;
  return static_cast<int>(std::count_if(voices_.begin(), voices_.end(),
                                        [&](const Voice& voice) { return dev->isPlaying(voice.id); }));
}

// ---- AudioSystem ----

AudioSystem::AudioSystem(const AudioDesc& desc) {
  open(desc);
}

AudioSystem::~AudioSystem() {
  close();
}

void AudioSystem::open(const AudioDesc& desc) {
  close();
  if (desc.sampleRate < kMinSampleRate || desc.sampleRate > kMaxSampleRate)
    throw std::invalid_argument("audio: sampleRate " + std::to_string(desc.sampleRate) + " is outside " +
                                std::to_string(kMinSampleRate) + ".." + std::to_string(kMaxSampleRate));
  if (desc.voicesPerChannel < 1 || desc.voicesPerChannel > kMaxVoicesPerChannel)
    throw std::invalid_argument("audio: voicesPerChannel " + std::to_string(desc.voicesPerChannel) +
                                " is outside 1.." + std::to_string(kMaxVoicesPerChannel));
  if (!(desc.captureSeconds >= 0 && desc.captureSeconds <= kMaxCaptureSeconds))
    throw std::invalid_argument("audio: captureSeconds " + std::to_string(desc.captureSeconds) +
                                " is outside 0.." + std::to_string(static_cast<int>(kMaxCaptureSeconds)));
  desc_ = desc;
  sampleRate_ = desc.sampleRate;
  if (desc.mode == AudioDesc::Mode::Off) return;

  std::string error;
  std::unique_ptr<AudioBackend> device =
      openOpenAlDevice(desc.mode == AudioDesc::Mode::Loopback, desc.sampleRate, error);
  if (!device) {
    if (desc.mode == AudioDesc::Mode::Loopback) {
      desc_.mode = AudioDesc::Mode::Off;
      throw std::runtime_error("audio: " + error);
    }
    logInfo("audio", error + ": the game runs silent");
    return;
  }
  if (device->sampleRate() > 0) sampleRate_ = device->sampleRate();
  backend_ = std::move(device);
}

void AudioSystem::close() {
  // Clips only the cache holds free their buffers while the device is still there; the device frees the rest.
  clips_.clear();
  backend_.reset();
  capture_.clear();
  pendingFrames_ = 0.0;
  framesMixed_ = 0;
  desc_.mode = AudioDesc::Mode::Off;
}

std::shared_ptr<const AudioClip> AudioSystem::loadClip(const std::string& path) {
  std::string key = isLexicallyNormal(path) ? path : std::filesystem::path(path).lexically_normal().string();
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;

  // Only the header now: the samples are decoded when the clip is first played, so a scene's sound table
  // costs nothing before its sounds are needed. A file that cannot be read still fails here.
  SoundFileInfo sound;
  openSoundFile(path, sound);
  const AudioBufferId buffer = 0;
  auto clip = std::make_shared<const AudioClip>(AudioClip::Key{}, path, sound.frames, sound.channels,
                                                sound.sampleRate, backend_, buffer);
  clips_.emplace(std::move(key), clip);
  return clip;
}

void AudioSystem::loadClips(const std::vector<std::string>& paths) {
  std::vector<std::string> keys, files;  // the cache's key and the path as given, as loadClip keeps them
  for (const std::string& path : paths) {
    std::string key =
        isLexicallyNormal(path) ? path : std::filesystem::path(path).lexically_normal().string();
    if (clips_.count(key) || std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(std::move(key));
    files.push_back(path);
  }
  if (keys.empty()) return;
  // The workers only read headers into their own slots; the cache takes them on this thread.
  std::vector<std::optional<SoundFileInfo>> headers(keys.size());
  const int shares = haveWorkerThreads() ? std::min(workerShareCount(0), static_cast<int>(keys.size())) : 1;
  runWorkerShares(shares, [&](int share, int count) {
    for (std::size_t i = static_cast<std::size_t>(share); i < keys.size();
         i += static_cast<std::size_t>(count))
      try {
        SoundFileInfo sound;
        openSoundFile(files[i], sound);
        headers[i] = sound;
      } catch (const std::exception&) {
        // Left out: loadClip opens it again and says why.
      }
  });
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (const std::optional<SoundFileInfo>& sound = headers[i])
      clips_.emplace(keys[i], std::make_shared<const AudioClip>(AudioClip::Key{}, files[i], sound->frames,
                                                                sound->channels, sound->sampleRate, backend_,
                                                                AudioBufferId{0}));
}

AudioChannel AudioSystem::createChannel() {
  return createChannel(desc_.voicesPerChannel);
}

AudioChannel AudioSystem::createChannel(int voices) {
  if (voices < 1 || voices > kMaxVoicesPerChannel)
    throw std::invalid_argument("audio: a channel of " + std::to_string(voices) + " voices (1.." +
                                std::to_string(kMaxVoicesPerChannel) + ")");
  if (!backend_) return AudioChannel();
  return AudioChannel(backend_, voices);
}

void AudioSystem::setPaused(bool paused) {
  paused_ = paused;
  if (backend_) backend_->setPaused(paused);
}

void AudioSystem::advance(double seconds) {
  if (!backend_ || desc_.mode != AudioDesc::Mode::Loopback) return;
  if (!std::isfinite(seconds) || seconds < 0.0) {
    logError("audio", "advance by " + std::to_string(seconds) + " s ignored: time must be finite and >= 0");
    return;
  }
  pendingFrames_ += seconds * sampleRate_;
  // The small allowance keeps steps such as 1/60 s from losing a frame to rounding.
  auto frames = static_cast<std::int64_t>(std::floor(pendingFrames_ + 1e-6));
  pendingFrames_ = std::max(0.0, pendingFrames_ - static_cast<double>(frames));
  mix(frames);
}

void AudioSystem::mix(std::int64_t frames) {
  scratch_.resize(static_cast<std::size_t>(2 * kRenderBlockFrames));
  const auto keep = static_cast<std::size_t>(desc_.captureSeconds * sampleRate_);
  // Kept once, at its full length, so that a steady run appends without growing it.
  if (keep > 0 && capture_.capacity() < keep + keep / 8) capture_.reserve(keep + keep / 8);
  while (frames > 0) {
    std::int64_t block = std::min(frames, kRenderBlockFrames);
    std::span<float> out(scratch_.data(), static_cast<std::size_t>(2 * block));
    backend_->render(out);
    if (keep > 0)
      for (std::int64_t i = 0; i < block; ++i)
        capture_.push_back(0.5f * (out[2 * i] + out[2 * i + 1]));
    frames -= block;
    framesMixed_ += block;
  }
  // Drop the oldest audio in large steps, so trimming stays cheap per call.
  if (capture_.size() > keep + keep / 8)
    capture_.erase(capture_.begin(), capture_.begin() + static_cast<std::ptrdiff_t>(capture_.size() - keep));
}

}  // namespace engine
