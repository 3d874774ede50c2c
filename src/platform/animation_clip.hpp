// Animation clips as data: keyed values for an object and its descendants, and events at chosen times; and
// the description of an animator's states. The JSON format is in docs/animation-format.md.
//
//   engine::AnimationLibrary library("assets/animations");
//   const engine::AnimationClip& clip = *library.file("hand")[0];
//   float t = clip.localTime(playbackTime);              // wrapped when looping, held at the end otherwise
//   for (const engine::AnimationTrack& track : clip.tracks)
//     apply(track.pathNames, track.property, track.sample(t));
//   std::vector<std::size_t> fired;
//   if (firstAdvance) clip.eventsOnFirstAdvance(startTime, playbackTime, fired);
//   else clip.eventsInRange(previousTime, playbackTime, fired);
//   for (std::size_t i : fired) call(clip.events[i].function, clip.events[i].argument);
//
// Playback time counts seconds of clip time since the state was entered (speed already applied) and keeps
// growing past the clip's length; clips wrap it themselves. Events fire for the times in (previous, current].
// A state's first advance closes the range at its start, so a state entered at time 0 fires its time-0 events
// then; later, a looping clip fires them again each time it wraps past 0.
//
// Parsers throw ContentError whose message names the file or place, the clip, the track and key indices and
// what is wrong.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.hpp"
#include "platform/op_arg.hpp"

namespace engine {

// What a track animates on its target.
enum class AnimatedProperty {
  Position,   // local position (x, y, z)
  PositionX,  // local position x
  PositionY,  // local position y
  Rotation,   // local rotation about z, in degrees
  Scale,      // local scale (x, y)
  ScaleX,
  ScaleY,
  Active,   // the active flag; always stepped
  Color,    // the renderer's colour (r, g, b, a), each 0..1
  Alpha,    // the renderer's colour alpha, 0..1
  Picture,  // the renderer's picture, a resource path; always stepped
};

// The property's name in animation files: "position", "position.x", ..., "picture".
std::string_view propertyName(AnimatedProperty property);
// How many numbers one key holds: 3 position, 2 scale, 4 color, 1 for the other numeric ones and active (1 or
// 0), 0 for picture (which holds a path).
int valueCount(AnimatedProperty property);

enum class Interpolation { Linear, Step };

// One key of a track.
struct AnimationKey {
  float time = 0;                 // seconds from the clip's start
  std::array<float, 4> values{};  // the first valueCount(property) are used
  std::string picture;            // picture tracks: a resource path, "" for no picture
};

// A track's value at one time. `picture` points into the track's keys: keep the clip while using it.
struct AnimationSample {
  std::array<float, 4> values{};
  std::string_view picture;

  float asFloat() const { return values[0]; }
  bool asBool() const { return values[0] != 0; }
  Vec2 asVec2() const { return {values[0], values[1]}; }
  Vec3 asVec3() const { return {values[0], values[1], values[2]}; }
  Color asColor() const { return {values[0], values[1], values[2], values[3]}; }
};

// The keyed values of one property of one target.
struct AnimationTrack {
  std::string path;  // "" the animated object itself; "Arm/Hand" a descendant by child names
  std::vector<std::string> pathNames;  // `path` split at "/"; empty for the object itself
  AnimatedProperty property = AnimatedProperty::Position;
  Interpolation interpolation = Interpolation::Linear;  // always Step for active and picture
  std::vector<AnimationKey> keys;                       // at least one; times never decrease

  // The value at `time` seconds of clip time: the first key's before it, the last key's after the last. Where
  // two keys share a time, the later one holds from that time on.
  AnimationSample sample(float time) const;
};

// A function called on the animated object when playback passes `time`.
struct AnimationEvent {
  float time = 0;        // seconds from the clip's start, within [0, length]
  std::string function;  // the operation's name, e.g. "setActionInfo"
  std::string argument;  // its string argument, "" when none was written
  // `argument` as the operation receives it, made once when the clip is read (so firing copies nothing).
  OpArg call;
};

struct AnimationClip {
  std::string name;
  float length = 0;  // seconds; above 0 when looping
  bool loop = false;
  std::vector<AnimationTrack> tracks;
  std::vector<AnimationEvent> events;  // by time; events at the same time in the order written

  // Clip time at `playbackTime` seconds of playback: wrapped into [0, length) when looping, else held in
  // [0, length].
  float localTime(double playbackTime) const;
  // Indices into `events` of those whose playback times lie in (from, to], in firing order: by playback time,
  // a looping clip's events once for every loop the range passes. Empty when `to` < `from`. `out` is
  // replaced.
  void eventsInRange(double from, double to, std::vector<std::size_t>& out) const;
  // As eventsInRange, for a state's first advance: the range is [start, to], so events at `start` fire too.
  void eventsOnFirstAdvance(double start, double to, std::vector<std::size_t>& out) const;
};

// The most whole loops a single range fires events for; a longer step fires those of its last loops only.
inline constexpr int kMaxEventLoopsPerRange = 1000;

// Parses one clip written inline (a JSON object); `where` names the place for messages. Throws ContentError.
AnimationClip parseAnimationClip(const nlohmann::json& clip, std::string_view where);
// Parses a list of clips (a JSON array; names must be unique). Throws ContentError.
std::vector<AnimationClip> parseAnimationClips(const nlohmann::json& clips, std::string_view where);
// Parses the text of an animation file. Throws ContentError.
std::vector<AnimationClip> parseAnimationText(std::string_view text, std::string_view where);

// One state of an animator: the clip it plays and how fast.
struct AnimatorStateData {
  std::string name;
  std::string clip;  // a clip name; the state's name when not written
  float speed = 1;   // multiplies game time; 0 or more
};

// An animator's states and where their clips come from.
struct AnimatorControllerData {
  std::vector<std::string> animations;  // animation files to take clips from: names under content/animations/
  std::vector<AnimationClip> clips;     // clips written inline
  std::vector<AnimatorStateData> states;
  std::string defaultState;  // the state played when the animator starts; "" for none (it waits to be told)

  // The state named `name`, or nullptr.
  const AnimatorStateData* findState(std::string_view name) const;
};

// Parses a controller (a JSON object); `where` names the place for messages. Throws ContentError.
AnimatorControllerData parseAnimatorController(const nlohmann::json& controller, std::string_view where);
// Reads and parses a controller file. Throws ContentError.
AnimatorControllerData loadAnimatorControllerFile(const std::filesystem::path& path);

// Animation files of one folder, each loaded once and shared by every animator that draws on it.
class AnimationLibrary {
 public:
  // `folder` holds the animation files (the built content's animations/ folder).
  explicit AnimationLibrary(std::filesystem::path folder);

  // The clips of file `name` (NAME.json in the folder), loaded on first use. Throws ContentError.
  const std::vector<std::shared_ptr<const AnimationClip>>& file(const std::string& name);
  // The clip each state of `controller` plays, in state order: looked up among its inline clips and the clips
  // of its animation files. Throws ContentError naming `where`, the state and the clip when a clip is missing
  // or defined more than once there.
  std::vector<std::shared_ptr<const AnimationClip>> resolve(const AnimatorControllerData& controller,
                                                            std::string_view where);

 private:
  std::filesystem::path folder_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<const AnimationClip>>> files_;
};

// A controller with the clip each of its states plays, in state order.
struct ResolvedController {
  AnimatorControllerData data;
  std::vector<std::shared_ptr<const AnimationClip>> clips;
};

// Controllers as an Animator names them, loaded once from one content folder: "FILE#NAME" is controller NAME
// of the JSON object of named controllers in FILE, "FILE" alone a file holding one controller (FILE relative
// to the folder, without ".."). Animators and the content linter share this.
class ControllerStore {
 public:
  explicit ControllerStore(std::string contentDir);

  // The controller named by `value`; throws ContentError saying what is wrong.
  std::shared_ptr<const ResolvedController> controller(const std::string& value);
  // The animation files the controllers' clips come from.
  AnimationLibrary& library() { return library_; }

 private:
  const nlohmann::json& fileJson(const std::string& file);

  std::string contentDir_;
  AnimationLibrary library_;
  std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> files_;
  std::unordered_map<std::string, std::shared_ptr<const ResolvedController>> controllers_;
};

}  // namespace engine
