/*
 * Turns animation and controller JSON into checked data, then answers two questions during
 * playback: a track's value at a time, and the events passed between two times. Parsing goes from
 * the outside in (controller, clip, track, key), and each level hands down a place string so that
 * an error names its exact spot. Sampling needs keys in time order, which the parser enforces.
 * ControllerStore joins the parts: it reads a file, parses one controller and has AnimationLibrary
 * find a clip for each state. Files and resolved controllers are cached, so later requests share
 * them.
 */
#include "platform/animation_clip.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"

namespace engine {

using nlohmann::json;

namespace {

// What each property is made of. Channels are bits, so that two tracks driving the same value on one target
// can be caught ("position" and "position.x", "color" and "alpha").
enum Channel : unsigned {
  kPosX = 1u << 0,
  kPosY = 1u << 1,
  kPosZ = 1u << 2,
  kRot = 1u << 3,
  kScaleX = 1u << 4,
  kScaleY = 1u << 5,
  kActive = 1u << 6,
  // Red, green and blue share one bit because no property drives them apart; alpha has its own,
  // since "alpha" can be animated without "color".
  kRgb = 1u << 7,
  kAlpha = 1u << 8,
  kPicture = 1u << 9,
};

// One row describes a property for the parser, the conflict check and the error messages, so a new
// property needs a row here as well as its enum value.
struct PropertyInfo {
  AnimatedProperty property;
  std::string_view name;
  int count;               // numbers per key
  unsigned channels;       // what it drives
  bool stepped;            // never interpolated
  bool unitRange;          // every number within [0, 1]
  std::string_view shape;  // how a value is written, for messages
};

// Picture counts 0 numbers because its value is a string kept in the key's picture. Active counts
// 1: its boolean is stored as 1 or 0.
constexpr PropertyInfo kProperties[] = {
    {AnimatedProperty::Position, "position", 3, kPosX | kPosY | kPosZ, false, false, "[x, y, z]"},
    {AnimatedProperty::PositionX, "position.x", 1, kPosX, false, false, "a number"},
    {AnimatedProperty::PositionY, "position.y", 1, kPosY, false, false, "a number"},
    {AnimatedProperty::Rotation, "rotation", 1, kRot, false, false, "a number of degrees"},
    {AnimatedProperty::Scale, "scale", 2, kScaleX | kScaleY, false, false, "[x, y]"},
    {AnimatedProperty::ScaleX, "scale.x", 1, kScaleX, false, false, "a number"},
    {AnimatedProperty::ScaleY, "scale.y", 1, kScaleY, false, false, "a number"},
    {AnimatedProperty::Active, "active", 1, kActive, true, false, "true or false"},
    {AnimatedProperty::Color, "color", 4, kRgb | kAlpha, false, true, "[r, g, b, a] with each in 0..1"},
    {AnimatedProperty::Alpha, "alpha", 1, kAlpha, false, true, "a number in 0..1"},
    {AnimatedProperty::Picture, "picture", 0, kPicture, true, false, "a resource path string"},
};

const PropertyInfo& infoOf(AnimatedProperty property) {
  for (const PropertyInfo& info : kProperties)
    if (info.property == property) return info;
  // Reached only by a property without a row, which would then be treated as Position.
  return kProperties[0];
}

using namespace json_fields;

std::string number(float value) {
  // A stream writes 1.5 as "1.5", where std::to_string would give "1.500000" in the messages.
  std::ostringstream text;
  text << value;
  return text.str();
}

std::string indexed(std::string_view name, std::size_t index) {
  return std::string(name) + "[" + std::to_string(index) + "]";
}

// A time within the clip: [0, length].
float clipTime(const json& value, float length, const std::string& place, const std::string& what) {
  const float time = toFloat(value, place, what);
  if (time < 0 || time > length)
    fail(place, what + " " + number(time) + " is outside the clip [0, " + number(length) + "]");
  return time;
}

// Reads one [time, value] pair, with the property's row deciding which JSON type and how many
// numbers are accepted.
AnimationKey parseKey(const json& value, const PropertyInfo& info, float length, const std::string& place) {
  if (!value.is_array() || value.size() != 2) fail(place, "a key is [time, value], got " + quote(value));
  AnimationKey key;
  key.time = clipTime(value[0], length, place, "key time");
  const json& v = value[1];
  // Built before the checks because each shape or range failure below reports this same text.
  const std::string wrong =
      std::string(info.name) + " takes " + std::string(info.shape) + ", got " + quote(v);
  if (info.property == AnimatedProperty::Picture) {
    if (!v.is_string()) fail(place, wrong);
    key.picture = v.get<std::string>();
  } else if (info.property == AnimatedProperty::Active) {
    if (!v.is_boolean()) fail(place, wrong);
    key.values[0] = v.get<bool>() ? 1.0f : 0.0f;
  } else if (info.count == 1) {
    if (!v.is_number()) fail(place, wrong);
    key.values[0] = toFloat(v, place, "the value");
  } else {
    if (!v.is_array() || v.size() != static_cast<std::size_t>(info.count)) fail(place, wrong);
    for (int i = 0; i < info.count; ++i)
      key.values[i] = toFloat(v[i], place, indexed("value", i));
  }
  // Runs on the converted numbers, for colour and alpha only. Both ends pass: 0 and 1 are
  // accepted, 1.01 is not.
  if (info.unitRange)
    for (int i = 0; i < info.count; ++i)
      if (key.values[i] < 0 || key.values[i] > 1) fail(place, wrong);
  return key;
}

// Cuts a path into child names: "arm/hand" gives "arm" and "hand", and an empty path gives no
// names. A leading, doubled or trailing '/' leaves an empty name and fails.
std::vector<std::string> splitPath(const std::string& path, const std::string& place) {
  std::vector<std::string> names;
  if (path.empty()) return names;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // After a trailing '/' start equals the path's size. substr then returns an empty string
    // rather than throwing, and that is how "arm/" is caught.
    std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (name.empty())
      fail(place, "path '" + path + "' has an empty name (child names are separated by one '/')");
    names.push_back(std::move(name));
    if (slash == std::string::npos) return names;
    start = slash + 1;
  }
}

// Reads one track. The property must be known before the keys, since its row sets the default
// interpolation and the form of each key's value.
AnimationTrack parseTrack(const json& value, float length, const std::string& place) {
  checkObject(value, place, "a track", {"path", "property", "interpolation", "keys"});
  AnimationTrack track;
  if (const json* path = field(value, "path")) track.path = toString(*path, place, "'path'");
  track.pathNames = splitPath(track.path, place);

  const std::string name = toString(required(value, "property", place), place, "'property'");
  const PropertyInfo* info = nullptr;
  for (const PropertyInfo& candidate : kProperties)
    if (candidate.name == name) info = &candidate;
  if (!info) {
    std::string known;
    for (const PropertyInfo& candidate : kProperties)
      known += (known.empty() ? "" : ", ") + std::string(candidate.name);
    fail(place, "unknown property '" + name + "' (expected one of: " + known + ")");
  }
  track.property = info->property;

  // A stepped property starts as Step, so its file may leave the field out. Naming "linear" for
  // one is an error rather than being quietly ignored.
  track.interpolation = info->stepped ? Interpolation::Step : Interpolation::Linear;
  if (const json* interpolation = field(value, "interpolation")) {
    const std::string mode = toString(*interpolation, place, "'interpolation'");
    if (mode == "step") {
      track.interpolation = Interpolation::Step;
    } else if (mode != "linear") {
      fail(place, "unknown interpolation '" + mode + "' (expected 'linear' or 'step')");
    } else if (info->stepped) {
      fail(place, std::string(info->name) + " is always stepped: interpolation must be 'step' or left out");
    }
  }

  const json& keys = required(value, "keys", place);
  if (!keys.is_array() || keys.empty()) fail(place, "'keys' must be a non-empty list of [time, value]");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string keyPlace = place + ": " + indexed("keys", i);
    AnimationKey key = parseKey(keys[i], *info, length, keyPlace);
    // Equal times are allowed and make a jump. With keys [0, 0], [1, 5], [1, 9] the value climbs
    // towards 5 just before time 1 and is 9 from time 1 on, because sample() takes the last key at
    // or before the time.
    if (!track.keys.empty() && key.time < track.keys.back().time)
      fail(keyPlace, "keys not sorted by time (" + number(key.time) + " comes after " +
                         number(track.keys.back().time) + ")");
    track.keys.push_back(std::move(key));
  }
  return track;
}

AnimationEvent parseEvent(const json& value, float length, const std::string& place) {
  checkObject(value, place, "an event", {"time", "function", "string"});
  AnimationEvent event;
  event.time = clipTime(required(value, "time", place), length, place, "event time");
  event.function = toString(required(value, "function", place), place, "'function'");
  if (event.function.empty()) fail(place, "'function' is empty");
  if (const json* argument = field(value, "string")) event.argument = toString(*argument, place, "'string'");
  event.call = event.argument;
  return event;
}

// Reads one clip. Until its name is known, errors are placed by unnamedPlace (such as a list
// index); after that they carry the clip's name, which is why the name is read before the other
// fields are checked.
AnimationClip parseClipAt(const json& value, const std::string& where, const std::string& unnamedPlace) {
  if (!value.is_object()) fail(unnamedPlace, "a clip must be a JSON object, got " + quote(value));
  AnimationClip clip;
  clip.name = toString(required(value, "name", unnamedPlace), unnamedPlace, "'name'");
  if (clip.name.empty()) fail(unnamedPlace, "'name' is empty");
  const std::string place = where + ": clip '" + clip.name + "'";
  checkObject(value, place, "a clip", {"name", "length", "loop", "tracks", "events"});

  clip.length = toFloat(required(value, "length", place), place, "'length'");
  if (clip.length < 0) fail(place, "'length' must be 0 or more seconds, got " + number(clip.length));
  if (const json* loop = field(value, "loop")) clip.loop = toBool(*loop, place, "'loop'");
  // localTime() and collectEvents() divide by a looping clip's length, so 0 must not get past this
  // point.
  if (clip.loop && clip.length <= 0) fail(place, "a looping clip needs a length above 0");

  if (const json* tracks = field(value, "tracks")) {
    if (!tracks->is_array()) fail(place, "'tracks' must be a list, got " + quote(*tracks));
    // Grows in step with clip.tracks, so driven[j] always belongs to clip.tracks[j].
    std::vector<unsigned> driven;  // channels of each track, to catch two tracks driving one value
    for (std::size_t i = 0; i < tracks->size(); ++i) {
      const std::string trackPlace = place + ": " + indexed("tracks", i);
      AnimationTrack track = parseTrack((*tracks)[i], clip.length, trackPlace);
      const unsigned channels = infoOf(track.property).channels;
      // Two tracks clash when their paths are the same text and their channel bits overlap.
      // "color" and "alpha" on one path share kAlpha and fail; "position.x" and "position.y" share
      // nothing and pass.
      for (std::size_t j = 0; j < clip.tracks.size(); ++j)
        if (clip.tracks[j].path == track.path && (driven[j] & channels))
          fail(trackPlace, std::string(propertyName(track.property)) + " of '" + track.path +
                               "' is already animated by " + indexed("tracks", j) + " (" +
                               std::string(propertyName(clip.tracks[j].property)) + ")");
      driven.push_back(channels);
      clip.tracks.push_back(std::move(track));
    }
  }

  if (const json* events = field(value, "events")) {
    if (!events->is_array()) fail(place, "'events' must be a list, got " + quote(*events));
    for (std::size_t i = 0; i < events->size(); ++i)
      clip.events.push_back(parseEvent((*events)[i], clip.length, place + ": " + indexed("events", i)));
    // Events, unlike keys, may be written in any order. The sort is stable, so events at the same
    // time keep their written order, and it comes after parsing so that error messages use the
    // file's own indices.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
  }
  return clip;
}

// Collects the events of `clip` in (from, to], or [from, to] when `closed`.
void collectEvents(const AnimationClip& clip, double from, double to, bool closed,
                   std::vector<std::size_t>& out) {
  // Cleared before the early returns, so a vector reused between calls never keeps old events.
  out.clear();
  // Written as a negation so that a NaN bound is refused along with a range that runs backwards.
  if (clip.events.empty() || !(to >= from)) return;
  const auto inRange = [&](double t) { return (closed ? t >= from : t > from) && t <= to; };
  if (!clip.loop) {
    // Times are not clamped to the length here: a range running past the end still picks up an
    // event at the end, and a range starting beyond it picks up nothing.
    for (std::size_t i = 0; i < clip.events.size(); ++i)
      if (inRange(clip.events[i].time)) out.push_back(i);
    return;
  }
  const double length = clip.length;
  // Earlier loops have nothing left to fire: the previous loop's end lies at the start of `from`'s loop, and
  // a state entered exactly there begins the new loop rather than finishing the old one.
  double first = std::max(0.0, std::floor(from / length));
  // With length 2, events at 0.5 and 2, and the range (1.9, 4.6], first is 0 and last is 2. The
  // loops below then yield the events at 2, 2.5, 4 and 4.5.
  const double last = std::floor(to / length);
  // Limits the work after a big jump in time: only the newest kMaxEventLoopsPerRange loops are
  // searched, and events of older ones are dropped. With a limit of 3 and last at 7, loops 5, 6
  // and 7 remain.
  first = std::max(first, last - (kMaxEventLoopsPerRange - 1));
  // An index is added once for each loop it falls in, so out may repeat it. Going loop by loop
  // also puts an event at the clip's end before one at 0 of the next loop, although both fall on
  // the same moment.
  for (double loop = first; loop <= last; ++loop)
    for (std::size_t i = 0; i < clip.events.size(); ++i)
      if (inRange(loop * length + clip.events[i].time)) out.push_back(i);
}

}  // namespace

std::string_view propertyName(AnimatedProperty property) {
  return infoOf(property).name;
}

int valueCount(AnimatedProperty property) {
  return infoOf(property).count;
}

// Gives the track's value at a clip time. Before the first key it holds that key's value, after
// the last key the last one's; a track without keys gives a default sample.
AnimationSample AnimationTrack::sample(float time) const {
  AnimationSample out;
  if (keys.empty()) return out;
  // Finds the first key later than time, so the key before it is the one in force, even when time
  // lies exactly on a key.
  const auto after = std::upper_bound(keys.begin(), keys.end(), time,
                                      [](float t, const AnimationKey& key) { return t < key.time; });
  const AnimationKey& a = after == keys.begin() ? keys.front() : *(after - 1);
  out.values = a.values;
  out.picture = a.picture;
  if (after == keys.begin() || after == keys.end() || interpolation == Interpolation::Step) return out;
  // a.time <= time < b.time, so the span is above 0.
  const AnimationKey& b = *after;
  // With keys [1, 10] and [3, 20], time 1.5 gives f = 0.25 and a value of 12.5.
  const float f = (time - a.time) / (b.time - a.time);
  for (std::size_t i = 0; i < out.values.size(); ++i)
    out.values[i] = a.values[i] + (b.values[i] - a.values[i]) * f;
  return out;
}

// Maps playback time onto the clip. Zero, negative and NaN times all give 0.
float AnimationClip::localTime(double playbackTime) const {
  if (!(playbackTime > 0)) return 0;
  // A looping clip of length 2 is at 1 after 5 seconds and back at 0 after 4, not at 2. The
  // remainder is taken in double and narrowed afterwards, which keeps precision when playback has
  // run for long.
  if (loop) return static_cast<float>(std::fmod(playbackTime, static_cast<double>(length)));
  return static_cast<float>(std::min(playbackTime, static_cast<double>(length)));
}

// Leaves out `from` and includes `to`, so calls that each start where the previous one ended fire
// an event on the boundary once.
void AnimationClip::eventsInRange(double from, double to, std::vector<std::size_t>& out) const {
  collectEvents(*this, from, to, false, out);
}

// Includes the start, so that an event lying exactly there, such as one at time 0, is not lost
// when playback begins.
void AnimationClip::eventsOnFirstAdvance(double start, double to, std::vector<std::size_t>& out) const {
  collectEvents(*this, start, to, true, out);
}

AnimationClip parseAnimationClip(const json& clip, std::string_view where) {
  return parseClipAt(clip, std::string(where), std::string(where) + ": clip");
}

std::vector<AnimationClip> parseAnimationClips(const json& clips, std::string_view where) {
  const std::string at(where);
  if (!clips.is_array()) fail(at, "an animation list must be a JSON array of clips, got " + quote(clips));
  std::vector<AnimationClip> out;
  for (std::size_t i = 0; i < clips.size(); ++i) {
    AnimationClip clip = parseClipAt(clips[i], at, at + ": " + indexed("clips", i));
    // States choose a clip by name, so a name must be unique within its list. Clashes between
    // different lists are left to resolve().
    for (std::size_t j = 0; j < out.size(); ++j)
      if (out[j].name == clip.name)
        fail(at + ": " + indexed("clips", i),
             "clip name '" + clip.name + "' is used twice (also by " + indexed("clips", j) + ")");
    out.push_back(std::move(clip));
  }
  return out;
}

std::vector<AnimationClip> parseAnimationText(std::string_view text, std::string_view where) {
  const std::string name(where);
  return parseAnimationClips(parseJsonText(std::string(text), name), name);
}

// The pointer leads into states and goes stale when that vector grows. The parser uses this same
// search to catch duplicate names while it fills the list.
const AnimatorStateData* AnimatorControllerData::findState(std::string_view name) const {
  for (const AnimatorStateData& state : states)
    if (state.name == name) return &state;
  return nullptr;
}

// Checks everything that can be judged from the controller's JSON alone. Whether a state's clip
// exists is left to AnimationLibrary::resolve(), since the named animation files are not opened
// here.
AnimatorControllerData parseAnimatorController(const json& value, std::string_view where) {
  const std::string at(where);
  checkObject(value, at, "an animator controller", {"animations", "clips", "states", "defaultState"});
  AnimatorControllerData out;
  if (const json* files = field(value, "animations")) {
    if (!files->is_array()) fail(at, "'animations' must be a list of file names, got " + quote(*files));
    for (std::size_t i = 0; i < files->size(); ++i) {
      const std::string place = at + ": " + indexed("animations", i);
      std::string name = toString((*files)[i], place, "an animation file name");
      const std::filesystem::path path(name);
      // Compares whole path parts, so "a/../b" is refused while a name such as "a..b" passes.
      const bool climbs = std::find(path.begin(), path.end(), std::filesystem::path("..")) != path.end();
      // The library appends ".json" itself, so "wave.json" would end up as "wave.json.json". A
      // subfolder, as in "hands/wave", is fine.
      if (name.empty() || path.is_absolute() || climbs || path.extension() == ".json")
        fail(place,
             "'" + name + "' must name a file under content/animations/, relative and without '.json'");
      out.animations.push_back(std::move(name));
    }
  }
  if (const json* clips = field(value, "clips")) out.clips = parseAnimationClips(*clips, at);

  const json& states = required(value, "states", at);
  if (!states.is_array() || states.empty()) fail(at, "'states' must be a non-empty list of states");
  for (std::size_t i = 0; i < states.size(); ++i) {
    const std::string unnamed = at + ": " + indexed("states", i);
    checkObject(states[i], unnamed, "a state", {"name", "clip", "speed"});
    AnimatorStateData state;
    state.name = toString(required(states[i], "name", unnamed), unnamed, "'name'");
    if (state.name.empty()) fail(unnamed, "'name' is empty");
    const std::string place = at + ": state '" + state.name + "'";
    if (out.findState(state.name)) fail(place, "state name '" + state.name + "' is used twice");
    // A state plays the clip of its own name unless "clip" says otherwise, so several states can
    // share one clip under different names.
    state.clip = state.name;
    if (const json* clip = field(states[i], "clip")) state.clip = toString(*clip, place, "'clip'");
    if (state.clip.empty()) fail(place, "'clip' is empty");
    if (const json* speed = field(states[i], "speed")) state.speed = toFloat(*speed, place, "'speed'");
    if (state.speed < 0) fail(place, "'speed' must be 0 or more, got " + number(state.speed));
    out.states.push_back(std::move(state));
  }

  // Looked at after the whole list has been read, so it may name a state in any position. When
  // left out, defaultState keeps its initial value.
  if (const json* initial = field(value, "defaultState")) {
    out.defaultState = toString(*initial, at, "'defaultState'");
    if (!out.findState(out.defaultState))
      fail(at, "'defaultState' names no state: '" + out.defaultState + "'");
  }
  return out;
}

AnimatorControllerData loadAnimatorControllerFile(const std::filesystem::path& path) {
  const std::string where = path.string();
  return parseAnimatorController(readJsonFile(where), where);
}

namespace {

// Reads and parses an animation file (content/animations/NAME.json). Throws ContentError.
std::vector<AnimationClip> loadAnimationFile(const std::filesystem::path& path) {
  return parseAnimationClips(readJsonFile(path.string()), path.string());
}

}  // namespace

AnimationLibrary::AnimationLibrary(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Reads an animation file on the first request and afterwards hands out the same shared clips. If
// reading or parsing throws, nothing has been stored yet, and the next request tries again.
const std::vector<std::shared_ptr<const AnimationClip>>& AnimationLibrary::file(const std::string& name) {
  if (auto it = files_.find(name); it != files_.end()) return it->second;
  std::vector<std::shared_ptr<const AnimationClip>> clips;
  for (AnimationClip& clip : loadAnimationFile(folder_ / (name + ".json")))
    clips.push_back(std::make_shared<const AnimationClip>(std::move(clip)));
  return files_.emplace(name, std::move(clips)).first->second;
}

// Returns one clip per state, in the order of controller.states, so the two lists can be indexed
// together. A clip that several states play appears once for each.
std::vector<std::shared_ptr<const AnimationClip>> AnimationLibrary::resolve(
    const AnimatorControllerData& controller, std::string_view where) {
  struct Source {
    std::shared_ptr<const AnimationClip> clip;
    std::string from;
  };
  std::vector<Source> sources;
  for (const AnimationClip& clip : controller.clips)
    sources.push_back({std::make_shared<const AnimationClip>(clip), "its inline clips"});
  // Each listed file is loaded even if no state plays from it, so a broken or absent one shows up
  // here.
  for (const std::string& name : controller.animations)
    for (const auto& clip : file(name))
      sources.push_back({clip, "animation file '" + name + "'"});

  std::vector<std::shared_ptr<const AnimationClip>> out;
  for (const AnimatorStateData& state : controller.states) {
    const std::string place = std::string(where) + ": state '" + state.name + "'";
    const Source* found = nullptr;
    // Does not stop at the first match, because a second one is an error. Only names that a state
    // plays are checked this way, and a file listed twice also counts as two sources. found points
    // into sources, which must not grow during this loop.
    for (const Source& source : sources) {
      if (source.clip->name != state.clip) continue;
      if (found)
        fail(place, "clip '" + state.clip + "' is defined in both " + found->from + " and " + source.from);
      found = &source;
    }
    if (!found)
      fail(place,
           "plays clip '" + state.clip + "', which neither its inline clips nor its animation files define");
    out.push_back(found->clip);
  }
  return out;
}

// The parameter has been moved from by the time library_ is built, so the folder is taken from
// contentDir_. That requires contentDir_ to be declared before library_.
ControllerStore::ControllerStore(std::string contentDir)
    : contentDir_(std::move(contentDir)), library_(std::filesystem::path(contentDir_) / "animations") {}

// Accepts a file that is itself a controller, or "file#name" for one entry in a file of named
// controllers. The whole text is the cache key, so two names in one file are resolved separately
// but share its parsed JSON.
std::shared_ptr<const ResolvedController> ControllerStore::controller(const std::string& value) {
  if (auto it = controllers_.find(value); it != controllers_.end()) return it->second;
  if (value.empty()) throw ContentError("no controller is set");
  // For "ui/panel.json#open" the hash is at 13, giving the file "ui/panel.json" and the name
  // "open". Without a '#', substr(0, npos) keeps the whole text as the file.
  const std::size_t hash = value.find('#');
  const std::string file = value.substr(0, hash);
  const std::string name = hash == std::string::npos ? std::string() : value.substr(hash + 1);
  const std::filesystem::path path(file);
  if (file.empty() || path.is_absolute() ||
      std::find(path.begin(), path.end(), std::filesystem::path("..")) != path.end())
    throw ContentError("'" + file + "' must name a file under the content folder (relative, without '..')");
  if (hash != std::string::npos && name.empty()) throw ContentError("no controller name after '#'");

  const nlohmann::json& doc = fileJson(file);
  // Points into the document cached by fileJson(), so picking out a named controller copies no
  // JSON.
  const nlohmann::json* body = &doc;
  std::string where = file;
  if (hash != std::string::npos) {
    if (!doc.is_object()) throw ContentError(file + ": expected a JSON object of named controllers");
    auto it = doc.find(name);
    if (it == doc.end()) {
      std::string known;
      for (const auto& item : doc.items())
        known += (known.empty() ? "" : ", ") + item.key();
      throw ContentError(file + ": no controller '" + name + "' (it has: " + known + ")");
    }
    body = &*it;
    where += ": controller '" + name + "'";
  }
  auto resolved = std::make_shared<ResolvedController>();
  resolved->data = parseAnimatorController(*body, where);
  resolved->clips = library_.resolve(resolved->data, where);
  // Stored only once parsing and resolving have both succeeded, so a faulty controller throws
  // again on each request. The file's JSON stays cached even then, so an edit on disk is not
  // picked up by this store.
  controllers_.emplace(value, resolved);
  return resolved;
}

// The document sits behind a shared pointer, so the returned reference stays valid when files_
// gains further entries.
const nlohmann::json& ControllerStore::fileJson(const std::string& file) {
  if (auto it = files_.find(file); it != files_.end()) return *it->second;
  auto doc = std::make_shared<const nlohmann::json>(
      readJsonFile((std::filesystem::path(contentDir_) / file).string()));
  return *files_.emplace(file, std::move(doc)).first->second;
}

}  // namespace engine
