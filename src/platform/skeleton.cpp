/*
 * Reads skeleton descriptions from JSON, poses them over time, and caches and checks the files
 * that hold them. Parsing turns bone and slot names into indices, so each section is read after
 * the ones it refers to: bones, slots, skins, animations. A pose starts from the set-up values,
 * has a clip's sampled keys laid over them by apply(), and needs updateWorld() afterwards to turn
 * local bone transforms into world ones. The store parses a file once per name and shares the
 * result, and the checker runs the files of a content folder through a store of its own, then
 * looks at the pictures they name.
 */
#include "platform/skeleton.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/content_files.hpp"
#include "platform/content_limits.hpp"
#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/resources.hpp"

namespace engine {

using nlohmann::json;

// --- Transforms

Affine2 Affine2::fromParts(Vec2 position, float degrees, Vec2 scale) {
  const float r = degrees * 3.14159265358979f / 180.0f;
  const float cs = std::cos(r), sn = std::sin(r);
  // (a, b) is where the x axis lands and (c, d) where the y axis lands. For 90 degrees and scale
  // (2, 3) that gives about a = 0, b = 2, c = -3, d = 0, so the point (1, 0) goes to (0, 2) before
  // the position is added.
  return {cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

// The right-hand side is applied first: parent * local takes a point from the bone's space to the
// parent's and then onward. Swapping the operands gives a different result.
Affine2 Affine2::operator*(const Affine2& m) const {
  return {a * m.a + c * m.b, b * m.a + d * m.b,        a * m.c + c * m.d,
          b * m.c + d * m.d, a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
}

float Affine2::rotationDegrees() const {
  // The direction of the transformed x axis, in -180 .. 180. Whole turns are not kept, and a
  // negative x scale shows up here as a half turn.
  return std::atan2(b, a) * 180.0f / 3.14159265358979f;
}

float Affine2::scaleX() const {
  // A length, so it has no sign: x scales of -2 and 2 both give 2.
  return std::hypot(a, b);
}

float Affine2::scaleY() const {
  return std::hypot(c, d);
}

// --- Lookups

const AttachmentData* SkinData::find(std::size_t slot, const std::string& attachment) const {
  // An index beyond the skin's slots counts as not found. The returned pointer refers to the entry
  // inside this skin, so it is valid only while the skin and that entry exist.
  if (slot >= slots.size()) return nullptr;
  auto it = slots[slot].find(attachment);
  return it == slots[slot].end() ? nullptr : &it->second;
}

// A linear search, and the first match wins; parseBones refuses duplicates, so there is just one.
// While bones are still being parsed, it sees only those already added.
int SkeletonData::boneIndex(std::string_view name) const {
  for (std::size_t i = 0; i < bones.size(); ++i)
    if (bones[i].name == name) return static_cast<int>(i);
  return -1;
}

int SkeletonData::slotIndex(std::string_view name) const {
  for (std::size_t i = 0; i < slots.size(); ++i)
    if (slots[i].name == name) return static_cast<int>(i);
  return -1;
}

const SkinData* SkeletonData::findSkin(std::string_view name) const {
  for (const SkinData& skin : skins)
    if (skin.name == name) return &skin;
  // There is no fall-back to "default" here; the caller gets null for an unknown name.
  return nullptr;
}

const SkeletonClip* SkeletonData::findAnimation(std::string_view name) const {
  for (const SkeletonClip& animation : animations)
    if (animation.name == name) return &animation;
  return nullptr;
}

std::string SkeletonData::skinNames() const {
  std::string text;
  for (const SkinData& skin : skins)
    text += (text.empty() ? "" : ", ") + skin.name;
  return text;
}

std::string SkeletonData::animationNames() const {
  std::string text;
  for (const SkeletonClip& animation : animations)
    text += (text.empty() ? "" : ", ") + animation.name;
  // A skeleton may have no animations, so the list can be empty. skinNames needs no such case for
  // parsed data, because parseSkeleton puts in a "default" skin.
  return text.empty() ? "none" : text;
}

// --- Parsing

namespace {

using namespace json_fields;

std::string number(float value) {
  std::ostringstream text;
  // Stream output drops trailing zeros: 0.5 reads "0.5" in a message, where std::to_string would
  // give "0.500000".
  text << value;
  return text.str();
}

std::string toName(const json& value, const std::string& place, const std::string& what) {
  std::string text = toString(value, place, what);
  // An empty attachment name stands for no attachment in slots and keys, so an empty name in the
  // file must not pass as a real one.
  if (text.empty()) fail(place, what + " is empty");
  return text;
}

Vec2 toVec2(const json& value, const std::string& place, const std::string& what) {
  if (!value.is_array() || value.size() != 2) fail(place, what + " must be [x, y], got " + quote(value));
  return {toFloat(value[0], place, what + "[0]"), toFloat(value[1], place, what + "[1]")};
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
Color toColor(const json& value, const std::string& place, const std::string& what) {
  const std::string wrong =
      what + " must be [r, g, b(, a)] with each in 0..1 or \"#rrggbb(aa)\", got " + quote(value);
  // Alpha starts at 1 and stays there when the value has only three channels.
  float channels[4] = {1, 1, 1, 1};
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    // The exact length also guarantees that each digit read below has its partner at i + 1.
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') fail(place, wrong);
    for (std::size_t i = 1; i < text.size(); i += 2) {
      const int hi = hexDigit(text[i]), lo = hexDigit(text[i + 1]);
      if (hi < 0 || lo < 0) fail(place, wrong);
      // Index 1, 3, 5, 7 maps to channel 0, 1, 2, 3. In "#ff8000" the pair "80" is 8 * 16 + 0 =
      // 128, and 128 / 255 is about 0.5 for green.
      channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
  } else {
    if (!value.is_array() || value.size() < 3 || value.size() > 4) fail(place, wrong);
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!value[i].is_number()) fail(place, wrong);
      channels[i] = toFloat(value[i], place, what);
      if (channels[i] < 0 || channels[i] > 1) fail(place, wrong);
    }
  }
  return {channels[0], channels[1], channels[2], channels[3]};
}

// Each number within its limit, as a scene's transforms are (content_limits.hpp).
void within(float value, double limit, const std::string& place, const std::string& what) {
  if (std::string problem = rangeProblem(value, -limit, limit); !problem.empty())
    fail(place, what + ": " + problem);
}

LocalTransform parseTransform(const json& value, const std::string& place) {
  // Fields that are absent keep LocalTransform's own defaults. Bones and attachments share this
  // function, so a limit changed here applies to both.
  LocalTransform t;
  if (const json* p = field(value, "position")) {
    t.position = toVec2(*p, place, "'position'");
    within(t.position.x, kMaxSceneCoordinate, place, "'position'[0]");
    within(t.position.y, kMaxSceneCoordinate, place, "'position'[1]");
  }
  if (const json* r = field(value, "rotation")) {
    t.rotation = toFloat(*r, place, "'rotation'");
    within(t.rotation, kMaxSceneRotation, place, "'rotation'");
  }
  if (const json* s = field(value, "scale")) {
    if (s->is_number()) {
      const float k = toFloat(*s, place, "'scale'");
      // A single number scales both axes alike: 2 becomes (2, 2).
      t.scale = {k, k};
    } else {
      t.scale = toVec2(*s, place, "'scale'");
    }
    within(t.scale.x, kMaxSceneScale, place, "'scale'[0]");
    within(t.scale.y, kMaxSceneScale, place, "'scale'[1]");
  }
  return t;
}

// "'bones': 100000 bones, more than the limit of 1000" when `list` holds more than `limit` entries.
void checkCount(const json& list, std::size_t limit, const std::string& where, const std::string& what) {
  if (list.size() > limit)
    fail(where, what + ": " + std::to_string(list.size()) + " entries, more than the limit of " +
                    std::to_string(limit));
}

void parseBones(const json& bones, SkeletonData& out, const std::string& where) {
  if (!bones.is_array() || bones.empty()) fail(where, "'bones' must be a non-empty list of bones");
  // Checked before the loop, since each bone's name is searched for among the earlier ones and the
  // work grows with the square of the count.
  checkCount(bones, kMaxSkeletonBones, where, "'bones'");
  for (std::size_t i = 0; i < bones.size(); ++i) {
    std::string place = where + ": bones[" + std::to_string(i) + "]";
    checkObject(bones[i], place, "a bone", {"name", "parent", "position", "rotation", "scale"});
    BoneData bone;
    bone.name = toName(required(bones[i], "name", place), place, "'name'");
    place += " '" + bone.name + "'";
    if (out.boneIndex(bone.name) >= 0) fail(place, "bone name '" + bone.name + "' is used twice");
    if (const json* parent = field(bones[i], "parent")) {
      const std::string name = toName(*parent, place, "'parent'");
      // out.bones holds only the bones before this one, so a bone cannot name itself or a later
      // one. That rules out cycles and gives updateWorld() the parents-first order it depends on.
      bone.parent = out.boneIndex(name);
      if (bone.parent < 0) fail(place, "parent '" + name + "' is no bone listed before it");
    }
    bone.setup = parseTransform(bones[i], place);
    out.bones.push_back(std::move(bone));
  }
}

void parseSlots(const json& slots, SkeletonData& out, const std::string& where) {
  if (!slots.is_array()) fail(where, "'slots' must be a list of slots, got " + quote(slots));
  checkCount(slots, kMaxSkeletonSlots, where, "'slots'");
  for (std::size_t i = 0; i < slots.size(); ++i) {
    std::string place = where + ": slots[" + std::to_string(i) + "]";
    checkObject(slots[i], place, "a slot", {"name", "bone", "color", "attachment"});
    SlotData slot;
    slot.name = toName(required(slots[i], "name", place), place, "'name'");
    place += " '" + slot.name + "'";
    if (out.slotIndex(slot.name) >= 0) fail(place, "slot name '" + slot.name + "' is used twice");
    const std::string bone = toName(required(slots[i], "bone", place), place, "'bone'");
    // Needs the complete bone list, so parseSlots must run after parseBones.
    slot.bone = out.boneIndex(bone);
    if (slot.bone < 0) fail(place, "bone '" + bone + "' is no bone of the skeleton");
    if (const json* color = field(slots[i], "color")) slot.color = toColor(*color, place, "'color'");
    // null is accepted and means the same as leaving the field out: the slot has no attachment in
    // its set-up.
    if (const json* a = field(slots[i], "attachment"); a && !a->is_null())
      slot.attachment = toName(*a, place, "'attachment'");
    out.slots.push_back(std::move(slot));
  }
}

SkinData parseSkin(const std::string& name, const json& value, const SkeletonData& data,
                   const std::string& where) {
  const std::string place = where + ": skins '" + name + "'";
  if (!value.is_object()) fail(place, "a skin must be a JSON object of slots, got " + quote(value));
  SkinData skin;
  skin.name = name;
  // One entry per skeleton slot, also for slots this skin does not mention. A slot index is
  // therefore valid in every parsed skin, and the slots of skin and skeleton run in parallel.
  skin.slots.resize(data.slots.size());
  for (const auto& [slotName, attachments] : value.items()) {
    const std::string slotPlace = place + ": slot '" + slotName + "'";
    const int slot = data.slotIndex(slotName);
    if (slot < 0) fail(slotPlace, "no such slot");
    if (!attachments.is_object())
      fail(slotPlace, "expected a JSON object of attachments, got " + quote(attachments));
    for (const auto& [attachmentName, attachment] : attachments.items()) {
      const std::string at = slotPlace + ": attachment '" + attachmentName + "'";
      checkObject(attachment, at, "an attachment", {"picture", "position", "rotation", "scale"});
      AttachmentData a;
      a.name = attachmentName;
      a.picture = toName(required(attachment, "picture", at), at, "'picture'");
      // Checks only the form of the path. Whether the picture exists is looked at by
      // checkSkeletonFiles, so a skeleton can be parsed without its art.
      if (!Resources::isValidPath(a.picture))
        fail(at, "'picture' must be a path under art/ without '.png' (\"Guest/hair_1\"), got " +
                     quote(attachment["picture"]));
      a.transform = parseTransform(attachment, at);
      skin.slots[static_cast<std::size_t>(slot)].emplace(attachmentName, std::move(a));
    }
  }
  return skin;
}

// A key's time and whether it is stepped: [time, value] or [time, value, "step"].
template <class Key, class ReadValue>
std::vector<Key> parseKeys(const json& keys, const std::string& place, float& lastTime, ReadValue readValue) {
  // A key list is never empty once parsed: the sampling functions read a key without testing for
  // one, and apply() takes an empty vector to mean that there is no such timeline.
  if (!keys.is_array() || keys.empty()) fail(place, "expected a non-empty list of [time, value] keys");
  checkCount(keys, kMaxTimelineKeys, place, "keys");
  std::vector<Key> out;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::string at = place + "[" + std::to_string(i) + "]";
    const json& k = keys[i];
    if (!k.is_array() || k.size() < 2 || k.size() > 3)
      fail(at, "a key is [time, value] or [time, value, \"step\"], got " + quote(k));
    Key key;
    key.time = toFloat(k[0], at, "the key time");
    if (key.time < 0) fail(at, "the key time must be 0 or more, got " + number(key.time));
    // The binary search in keyAt needs sorted times. Equal times are allowed and make a jump: with
    // two keys at 1.0, the later one counts from 1.0 on.
    if (!out.empty() && key.time < out.back().time)
      fail(at,
           "keys not sorted by time (" + number(key.time) + " comes after " + number(out.back().time) + ")");
    readValue(k[1], at, key);
    if (k.size() == 3) {
      if (k[2] != "step") fail(at, "the third entry of a key can only be \"step\", got " + quote(k[2]));
      // Key types without a `stepped` member accept the word "step" too, but have nothing to
      // store.
      if constexpr (requires { key.stepped; }) key.stepped = true;
    }
    // lastTime is shared by all timelines of one animation, so it ends as the latest key time
    // among them.
    lastTime = std::max(lastTime, key.time);
    out.push_back(std::move(key));
  }
  return out;
}

SkeletonClip parseAnimation(const std::string& name, const json& value, const SkeletonData& data,
                            const std::string& where) {
  const std::string place = where + ": animations '" + name + "'";
  checkObject(value, place, "an animation", {"duration", "bones", "slots"});
  SkeletonClip animation;
  animation.name = name;
  // Key times are 0 or more, so 0 works as the starting maximum and is the length of an animation
  // without keys.
  float lastTime = 0;
  if (const json* bones = field(value, "bones")) {
    if (!bones->is_object()) fail(place, "'bones' must be a JSON object of bones, got " + quote(*bones));
    for (const auto& [boneName, timelines] : bones->items()) {
      const std::string at = place + ": bone '" + boneName + "'";
      BoneTimeline timeline;
      timeline.bone = data.boneIndex(boneName);
      if (timeline.bone < 0) fail(at, "no such bone");
      checkObject(timelines, at, "a bone's timelines", {"rotate", "translate", "scale"});
      if (const json* k = field(timelines, "rotate"))
        timeline.rotate = parseKeys<FloatKey>(*k, at + ": rotate", lastTime,
                                              [](const json& v, const std::string& p, FloatKey& key) {
                                                key.value = toFloat(v, p, "the rotation");
                                              });
      const auto vec2 = [](const json& v, const std::string& p, Vec2Key& key) {
        key.value = toVec2(v, p, "the value");
      };
      if (const json* k = field(timelines, "translate"))
        timeline.translate = parseKeys<Vec2Key>(*k, at + ": translate", lastTime, vec2);
      if (const json* k = field(timelines, "scale"))
        timeline.scale = parseKeys<Vec2Key>(*k, at + ": scale", lastTime, vec2);
      animation.bones.push_back(std::move(timeline));
    }
  }
  if (const json* slots = field(value, "slots")) {
    if (!slots->is_object()) fail(place, "'slots' must be a JSON object of slots, got " + quote(*slots));
    for (const auto& item : slots->items()) {
      // Named, not a structured binding: the attachment check's lambda captures it.
      const std::string slotName = item.key();
      const json& timelines = item.value();
      const std::string at = place + ": slot '" + slotName + "'";
      SlotTimeline timeline;
      timeline.slot = data.slotIndex(slotName);
      if (timeline.slot < 0) fail(at, "no such slot");
      checkObject(timelines, at, "a slot's timelines", {"color", "attachment"});
      if (const json* k = field(timelines, "color"))
        timeline.color = parseKeys<ColorKey>(*k, at + ": color", lastTime,
                                             [](const json& v, const std::string& p, ColorKey& key) {
                                               key.value = toColor(v, p, "the colour");
                                             });
      if (const json* k = field(timelines, "attachment")) {
        const std::size_t slot = static_cast<std::size_t>(timeline.slot);
        timeline.attachment = parseKeys<AttachmentKey>(
            *k, at + ": attachment", lastTime, [&](const json& v, const std::string& p, AttachmentKey& key) {
              // null leaves the key's name empty, which sets the slot to no attachment from that
              // time on.
              if (v.is_null()) return;
              key.attachment = toName(v, p, "the attachment");
              // One skin having the attachment is enough, since a key stores only a name and does
              // not say which skin will be worn. This needs data.skins to be complete.
              for (const SkinData& skin : data.skins)
                if (skin.find(slot, key.attachment)) return;
              fail(p, "no skin has an attachment '" + key.attachment + "' for slot '" + slotName + "'");
            });
      }
      animation.slots.push_back(std::move(timeline));
    }
  }
  animation.duration = lastTime;
  if (const json* duration = field(value, "duration")) {
    animation.duration = toFloat(*duration, place, "'duration'");
    // With the last key at 1.2, a duration of 2 holds the final keys from 1.2 to 2, and a duration
    // of 1 is refused. The result is never negative, which the clamp in apply() needs.
    if (animation.duration < lastTime)
      fail(place,
           "'duration' " + number(animation.duration) + " ends before its last key at " + number(lastTime));
  }
  return animation;
}

}  // namespace

SkeletonData parseSkeleton(const json& value, std::string_view whereView, std::string name) {
  const std::string where(whereView);
  checkObject(value, where, "a skeleton", {"comment", "bones", "slots", "skins", "animations"});
  SkeletonData out;
  out.name = std::move(name);
  parseBones(required(value, "bones", where), out, where);
  // Skins size their slot lists by out.slots, so slots must be finished before the first skin is
  // made, even the empty default one.
  if (const json* slots = field(value, "slots")) parseSlots(*slots, out, where);

  // "default" first: every other skin falls back on it.
  out.skins.push_back(
      {"default", std::vector<std::unordered_map<std::string, AttachmentData>>(out.slots.size())});
  if (const json* skins = field(value, "skins")) {
    if (!skins->is_object())
      fail(where, "'skins' must be a JSON object of named skins, got " + quote(*skins));
    checkCount(*skins, kMaxSkeletonSkins, where, "'skins'");
    // Replaces the empty entry at index 0 instead of adding one; the loop below skips "default" so
    // that it does not appear twice.
    if (const json* d = field(*skins, "default")) out.skins[0] = parseSkin("default", *d, out, where);
    for (const auto& [skinName, skin] : skins->items())
      if (skinName != "default") out.skins.push_back(parseSkin(skinName, skin, out, where));
  }
  // Only now can set-up attachments be checked, because the name may come from any skin and the
  // slots were read before them.
  for (std::size_t i = 0; i < out.slots.size(); ++i) {
    const SlotData& slot = out.slots[i];
    if (!slot.attachment.empty() && std::none_of(out.skins.begin(), out.skins.end(), [&](const SkinData& s) {
          return s.find(i, slot.attachment) != nullptr;
        }))
      fail(where + ": slot '" + slot.name + "'",
           "no skin has its set-up attachment '" + slot.attachment + "'");
  }
  if (const json* animations = field(value, "animations")) {
    if (!animations->is_object())
      fail(where, "'animations' must be a JSON object of named animations, got " + quote(*animations));
    // Animations come last: their bone, slot and attachment names are looked up in what has been
    // built so far.
    for (const auto& [animationName, animation] : animations->items())
      out.animations.push_back(parseAnimation(animationName, animation, out, where));
  }
  return out;
}

SkeletonData loadSkeletonFile(const std::filesystem::path& path) {
  // The skeleton's name is the file name without its extension: "skeletons/guest.json" gives
  // "guest".
  return parseSkeleton(readJsonFile(path.string()), path.string(), path.stem().string());
}

// --- Pose

namespace {

// upper_bound finds the first key after `time`, and the one before it is the answer. With keys at
// 0, 1 and 2, time 1.5 finds the key at 2 and returns index 1; time 1 returns 1 as well. An empty
// list also gives 0, so callers must have at least one key.
template <class Key>
std::size_t keyAt(const std::vector<Key>& keys, float time) {
  // The last key at or before `time` (the first when `time` is before all).
  auto it =
      std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
  return it == keys.begin() ? 0 : static_cast<std::size_t>(it - keys.begin()) - 1;
}

// 0 at key i, 1 at key i + 1; 0 when the keys are stepped or share a time.
template <class Key>
float blendAt(const std::vector<Key>& keys, std::size_t i, float time) {
  // A result of 0 tells the samplers to use key i alone. That matters for the last key, where
  // there is no key i + 1 to read.
  if (i + 1 >= keys.size() || keys[i].stepped || time <= keys[i].time) return 0;
  const float span = keys[i + 1].time - keys[i].time;
  // Keys at 1 and 3 with time 1.5 give 0.5 / 2 = 0.25.
  return span > 0 ? std::min((time - keys[i].time) / span, 1.0f) : 1.0f;
}

float sample(const std::vector<FloatKey>& keys, float time) {
  const std::size_t i = keyAt(keys, time);
  const float t = blendAt(keys, i, time);
  // Angles are blended as plain numbers, not along the shorter way round: halfway from 350 to 10
  // is 180. To turn onward through 360, the second key has to say 370.
  return t == 0 ? keys[i].value : keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

Vec2 sample(const std::vector<Vec2Key>& keys, float time) {
  const std::size_t i = keyAt(keys, time);
  const float t = blendAt(keys, i, time);
  if (t == 0) return keys[i].value;
  return keys[i].value + (keys[i + 1].value - keys[i].value) * t;
}

Color sample(const std::vector<ColorKey>& keys, float time) {
  const std::size_t i = keyAt(keys, time);
  const float t = blendAt(keys, i, time);
  if (t == 0) return keys[i].value;
  const Color& a = keys[i].value;
  const Color& b = keys[i + 1].value;
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

}  // namespace

// The pose keeps a pointer to `data`, not a copy, so the skeleton must outlive it. The arrays are
// sized here by bones and slots, and the three calls below leave the new pose ready to use.
SkeletonPose::SkeletonPose(const SkeletonData& data)
    : data_(&data),
      local_(data.bones.size()),
      world_(data.bones.size()),
      slotColor_(data.slots.size()),
      slotAttachment_(data.slots.size()) {
  setBonesToSetupPose();
  setSlotsToSetupPose();
  updateWorld();
}

void SkeletonPose::setBonesToSetupPose() {
  for (std::size_t i = 0; i < local_.size(); ++i)
    local_[i] = data_->bones[i].setup;
}

// Undoes colour and attachment changes left by animations. apply() does not call this, so it is up
// to the caller when slots return to their set-up.
void SkeletonPose::setSlotsToSetupPose() {
  for (std::size_t i = 0; i < slotColor_.size(); ++i) {
    slotColor_[i] = data_->slots[i].color;
    slotAttachment_[i] = data_->slots[i].attachment;
  }
}

void SkeletonPose::apply(const SkeletonClip& animation, float time) {
  // Bones start afresh each time, so a bone without a timeline in this clip does not keep the
  // previous clip's movement, and the additions below do not pile up. Slots are not reset: one
  // without a timeline keeps its present colour and attachment.
  setBonesToSetupPose();
  // Times outside the clip hold its first or last pose. Looping therefore has to be done by the
  // caller, by wrapping the time before the call.
  time = std::clamp(time, 0.0f, animation.duration);
  for (const BoneTimeline& timeline : animation.bones) {
    LocalTransform& bone = local_[static_cast<std::size_t>(timeline.bone)];
    const LocalTransform& setup = data_->bones[static_cast<std::size_t>(timeline.bone)].setup;
    // Keys are relative to the set-up pose: rotation and position are added, scale is multiplied.
    // A set-up rotation of 30 with a key value of 15 gives 45, and a set-up scale of 2 with 0.5
    // gives 1.
    if (!timeline.rotate.empty()) bone.rotation = setup.rotation + sample(timeline.rotate, time);
    if (!timeline.translate.empty()) bone.position = setup.position + sample(timeline.translate, time);
    if (!timeline.scale.empty()) {
      const Vec2 s = sample(timeline.scale, time);
      bone.scale = {setup.scale.x * s.x, setup.scale.y * s.y};
    }
  }
  for (const SlotTimeline& timeline : animation.slots) {
    const auto slot = static_cast<std::size_t>(timeline.slot);
    // Unlike the bone values, a colour key replaces the set-up colour instead of being combined
    // with it.
    if (!timeline.color.empty()) slotColor_[slot] = sample(timeline.color, time);
    // Names cannot be blended, so the attachment switches at its key. Before the first key, keyAt
    // returns 0 and the first key's attachment already shows.
    if (!timeline.attachment.empty())
      slotAttachment_[slot] = timeline.attachment[keyAt(timeline.attachment, time)].attachment;
  }
}

// world_ is filled only here, so after apply() or a reset of the bones the old world transforms
// remain until this is called.
void SkeletonPose::updateWorld() {
  for (std::size_t i = 0; i < local_.size(); ++i) {
    const Affine2 local = Affine2::fromParts(local_[i].position, local_[i].rotation, local_[i].scale);
    const int parent = data_->bones[i].parent;
    // Parents come first, so the parent's world transform is already this pass's.
    world_[i] = parent < 0 ? local : world_[static_cast<std::size_t>(parent)] * local;
  }
}

// --- Store

namespace {

bool validName(const std::string& name) {
  // Without '/' and '.', a name cannot lead out of the skeletons folder. The ranges are spelled
  // out so that the result does not depend on the locale.
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

}  // namespace

SkeletonStore::SkeletonStore(std::string contentDir) : contentDir_(std::move(contentDir)) {}

std::shared_ptr<const SkeletonData> SkeletonStore::skeleton(const std::string& name) {
  // Looked up before the name is checked, which is fine because only names that passed the check
  // are ever stored. A file changed on disk after its first load is not read again by this store.
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (!validName(name))
    throw ContentError("skeleton '" + name + "': a skeleton name is letters, digits, '_' and '-'");
  const std::string relative = "skeletons/" + name + ".json";
  const std::filesystem::path path = std::filesystem::path(contentDir_) / relative;
  if (!isContentFile(path.string())) throw ContentError(relative + ": no such skeleton file");
  // Messages name the file under the content folder, as scene files do.
  const Json doc = readJsonFile(path.string(), relative);
  auto data = std::make_shared<const SkeletonData>(parseSkeleton(doc, relative, name));
  // Reached only when reading and parsing succeeded; after an error nothing is stored, and the
  // next call tries the file again.
  loaded_.emplace(name, data);
  return data;
}

std::vector<std::string> SkeletonStore::names() const {
  return contentFileNames(contentDir_ + "/skeletons", ".json");
}

int checkSkeletonFiles(const std::string& contentDir, const std::function<void(const std::string&)>& report,
                       Resources* pictures, bool decode) {
  // A store of its own, so the files are read from disk for this check and not taken from another
  // store's cache.
  SkeletonStore store(contentDir);
  int findings = 0;
  std::vector<std::string> names;
  try {
    names = store.names();
  } catch (const ContentError& e) {
    report(e.what());
    // When the names cannot be listed there is nothing further to check, and this counts as the
    // single finding.
    return 1;
  }
  for (const std::string& name : names) {
    std::shared_ptr<const SkeletonData> data;
    try {
      data = store.skeleton(name);
    } catch (const std::exception& e) {
      report(e.what());
      // Parsing stops at the first problem, so a broken file adds one finding however many
      // mistakes it has. The remaining files are still checked.
      ++findings;
      continue;
    }
    for (const SkinData& skin : data->skins)
      for (std::size_t slot = 0; slot < skin.slots.size(); ++slot) {
        // Sorted, so the findings come in the same order every run.
        std::vector<const AttachmentData*> attachments;
        for (const auto& entry : skin.slots[slot])
          attachments.push_back(&entry.second);
        std::sort(attachments.begin(), attachments.end(),
                  [](const AttachmentData* x, const AttachmentData* y) { return x->name < y->name; });
        for (const AttachmentData* attachment : attachments) {
          const auto file = std::filesystem::path(contentDir) / "art" / (attachment->picture + ".png");
          const std::string where = "skeletons/" + name + ".json: skins '" + skin.name + "': slot '" +
                                    data->slots[slot].name + "': attachment '" + attachment->name + "': ";
          // Without `pictures`, the existence of the file is all that is checked.
          if (!isContentFile(file.string())) {
            report(where + "no picture art/" + attachment->picture + ".png");
            ++findings;
          } else if (pictures) {
            std::string problem;
            if (decode) {
              // decodePicture hands back its problem as text, while pictureOrError below throws
              // it. Both end up in `problem`, where empty means that nothing was found.
              problem = pictures->decodePicture(attachment->picture);
            } else {
              try {
                pictures->pictureOrError(attachment->picture);
              } catch (const ContentError& e) {
                problem = e.what();
              }
            }
            if (!problem.empty()) {
              // The same picture used by several attachments is reported for each of them, since
              // `where` names the place and not just the file.
              report(where + problem);
              ++findings;
            }
          }
        }
      }
  }
  return findings;
}

}  // namespace engine
