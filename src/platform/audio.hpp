// Audio: clips decoded from sound files, channels that play them, and the system that owns the sound device.
//
//   engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Device});  // silent without a device
//   auto click = audio.loadClip(assets + "/sounds/button.ogg");   // reads the header; cached by path
//   engine::AudioChannel effects = audio.createChannel();
//   effects.setPitch(3.0f);         // reaches every voice of the channel, also those still sounding
//   effects.playOneShot(click);     // overlaps whatever the channel is playing
//   engine::AudioChannel music = audio.createChannel();
//   music.setClip(audio.loadClip(assets + "/sounds/titlebgm.ogg"));
//   music.setLoop(true);
//   music.play();                        // restarts the set clip from its first frame
//   audio.advance(frameSeconds);         // loopback mode: mixes exactly this much into captured()
//
// When files are read: loadClip opens the file and reads its header at once (a file that cannot be read or is
// unfit throws there), and keeps no file open; the samples are decoded into a device buffer once, the first
// time a channel plays the clip. So nothing is read before it is asked for: the game's sound tables call
// loadClip when a name is first played, never while a scene is built.
//
// A channel is one sound source of the game: a group of device voices sharing one pitch and one volume. Clips
// and channels hold the device weakly: once the system is closed they go silent but keep their settings, and
// a channel of a system that is Off or has no device behaves the same way from the start.
//
// Tests open the system in Loopback mode and step it with advance(), in step with their own game clock; the
// mix is captured as mono floats ((left + right) / 2) at sampleRate() frames per second, as many seconds of
// it as AudioDesc::captureSeconds asks (none by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;

// How to open the audio system.
struct AudioDesc {
  // Device: the default output device (silent when there is none). Loopback: mixed only by advance(),
  // captured for tests. Off: no device at all.
  enum class Mode { Device, Loopback, Off };
  Mode mode = Mode::Device;
  // Mix rate, in frames per second (8000 to 192000).
  int sampleRate = 44100;
  // Voices each channel owns, i.e. how many of its sounds may overlap (1 to 64).
  int voicesPerChannel = 16;
  // Loopback: seconds of the most recent mix kept in captured() (0 to 3600); 0 keeps none, which a run that
  // nobody listens to wants.
  double captureSeconds = 0;
};

// A sound file held by the device. Shared: the system's cache and every channel playing it hold it. Its
// header is read when it is loaded; its samples are decoded into a device buffer when it is first played.
class AudioClip {
  struct Key {};

 public:
  // Made by AudioSystem::loadClip only (the key keeps everyone else out).
  AudioClip(Key, std::string path, std::int64_t frames, int channels, int sampleRate,
            std::weak_ptr<AudioBackend> backend, std::uint32_t buffer);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The path it was loaded from, as given to loadClip.
  const std::string& path() const { return path_; }
  // The file name without folder and extension ("button" for "sounds/button.ogg").
  const std::string& name() const { return name_; }
  // Length at normal pitch, in seconds.
  double duration() const { return static_cast<double>(frames_) / sampleRate_; }
  // Length in frames at the file's own rate.
  std::int64_t frames() const { return frames_; }
  // 1 (mono) or 2 (stereo).
  int channels() const { return channels_; }
  // The file's rate, in frames per second.
  int sampleRate() const { return sampleRate_; }
  // Starts decoding the samples on a thread beside the frame (where the platform has threads), so that the
  // first play only hands them to the device: a long clip (a scene's music) costs a frame tens of
  // milliseconds to decode. Nothing happens when it is decoded already, is being decoded, or has no device.
  // A file that fails is logged at the first play, as without this.
  void decodeAhead() const;

 private:
  friend class AudioSystem;
  friend class AudioChannel;

  // Decodes the samples into a device buffer on first call; false when there is no device or decoding
  // failed (logged once).
  bool ensureDecoded() const;

  std::string path_;
  std::string name_;
  std::int64_t frames_ = 0;
  int channels_ = 0;
  int sampleRate_ = 0;
  std::weak_ptr<AudioBackend> backend_;  // none when loaded without a device
  mutable std::uint32_t buffer_ = 0;     // the device buffer, 0 until decoded or when there is none
  mutable bool decodeTried_ = false;
  struct Ahead;
  mutable std::unique_ptr<Ahead> ahead_;  // the decoding decodeAhead() started, until the first play takes it
};

// One sound source of the game: voices sharing a pitch and a volume. Movable, not copyable; frees its voices.
class AudioChannel {
 public:
  // A channel with no device: keeps its settings, plays nothing.
  AudioChannel() = default;
  ~AudioChannel();
  AudioChannel(AudioChannel&& other) noexcept;
  AudioChannel& operator=(AudioChannel&& other) noexcept;
  AudioChannel(const AudioChannel&) = delete;
  AudioChannel& operator=(const AudioChannel&) = delete;

  // Plays `clip` once on top of what is sounding; when every voice is busy, the one-shot that started longest
  // ago is cut for it (the looping clip started by play() is cut last).
  void playOneShot(const std::shared_ptr<const AudioClip>& clip);
  // The clip play() starts; none clears it. Does not touch what is sounding.
  void setClip(std::shared_ptr<const AudioClip> clip);
  const std::shared_ptr<const AudioClip>& clip() const { return clip_; }
  // Starts the set clip from its first frame on the channel's first voice (looping when loop() is set); other
  // voices keep sounding. Nothing happens without a clip.
  void play();
  // Silences every voice of the channel.
  void stop();

  // Playback speed factor (1 normal, 2 twice as fast and an octave up), applied to every voice at once.
  void setPitch(float pitch);
  float pitch() const { return pitch_; }
  // Linear volume as the game set it; the device gets 0 for values it cannot take (negative, not a number).
  void setVolume(float volume);
  float volume() const { return volume_; }
  // Whether play() loops its clip; also changes the clip play() started if it still sounds.
  void setLoop(bool loop);
  bool loop() const { return loop_; }

  // True while any voice of the channel is sounding.
  bool isPlaying() const;
  // Voices sounding right now.
  int soundingVoices() const;
  // Voices the channel owns on the device (0 when it has no device).
  int voiceCount() const { return static_cast<int>(voices_.size()); }

 private:
  friend class AudioSystem;
  AudioChannel(std::weak_ptr<AudioBackend> backend, int voices);

  struct Voice {
    std::uint32_t id = 0;                    // the device voice
    std::shared_ptr<const AudioClip> sound;  // kept alive while the voice holds its buffer
    std::uint64_t startedAt = 0;             // start order within the channel, for stealing
    bool isMain = false;                     // started by play()
  };

  std::shared_ptr<AudioBackend> device() const;
  bool playable(const AudioBackend& device, const AudioClip& clip) const;
  void startVoice(AudioBackend& device, Voice& voice, const std::shared_ptr<const AudioClip>& clip,
                  bool main);
  void release();

  std::weak_ptr<AudioBackend> backend_;
  std::vector<Voice> voices_;
  std::shared_ptr<const AudioClip> clip_;
  std::uint64_t starts_ = 0;
  float pitch_ = 1.0f;
  float volume_ = 1.0f;
  bool loop_ = false;
};

// Owns the sound device (RAII), the clip cache and, in loopback mode, the captured mix.
class AudioSystem {
 public:
  // Off until open() is called.
  AudioSystem() = default;
  // Same as open(desc).
  explicit AudioSystem(const AudioDesc& desc);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // Closes what was open, then opens `desc`. Throws std::invalid_argument for settings out of range and
  // std::runtime_error when a loopback device cannot be made; a missing output device only logs, once.
  void open(const AudioDesc& desc);
  // Frees the device and the clip cache; clips and channels still held go silent.
  void close();

  // Whether sounds reach a device (false when Off or when no output device was found).
  bool available() const { return backend_ != nullptr; }
  const AudioDesc& desc() const { return desc_; }
  // The device's mix rate, in frames per second (the requested rate when there is no device).
  int sampleRate() const { return sampleRate_; }

  // The clip of `path` (WAV, OGG or FLAC; mono or stereo), made on first request and shared after; its
  // samples are decoded once, when it is first played. Throws ContentError (a std::runtime_error) naming the
  // path and the reason when the file cannot be opened or its header is unfit.
  std::shared_ptr<const AudioClip> loadClip(const std::string& path);
  // Loads the clips of `paths` not in the cache yet, their headers read side by side on worker threads where
  // the platform has them. One that cannot be opened is left out, so that its loadClip throws as always.
  void loadClips(const std::vector<std::string>& paths);
  // Clips in the cache: the files loaded since the system was opened, each once.
  std::size_t clipCount() const { return clips_.size(); }
  // A channel with desc().voicesPerChannel voices; silent (but keeping its settings) without a device.
  AudioChannel createChannel();
  // A channel with `voices` voices (1 to 64; std::invalid_argument otherwise).
  AudioChannel createChannel(int voices);

  // Loopback mode: mixes exactly `seconds` more audio (the fraction of a frame carries over to the next call)
  // and appends it to captured(). Does nothing in the other modes.
  void advance(double seconds);
  // The captured mix, mono, oldest first; the most recent desc().captureSeconds are kept.
  const std::vector<float>& captured() const { return capture_; }
  // Frames mixed since the system was opened, including those dropped from captured().
  std::int64_t framesMixed() const { return framesMixed_; }
  void clearCapture() { capture_.clear(); }
  // Holds every sound where it is while the player is away (`paused`), or lets them go on. A loopback
  // device is held by its caller not advancing it.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

 private:
  void mix(std::int64_t frames);

  AudioDesc desc_{.mode = AudioDesc::Mode::Off};
  std::shared_ptr<AudioBackend> backend_;
  std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
  std::vector<float> capture_;
  std::vector<float> scratch_;  // one rendered block, interleaved stereo
  double pendingFrames_ = 0.0;  // fraction of a frame owed to the next advance()
  std::int64_t framesMixed_ = 0;
  int sampleRate_ = 44100;
  bool paused_ = false;
};

}  // namespace engine
