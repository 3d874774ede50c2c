// Skeletons as data: a tree of bones, slots that draw pictures on bones in draw order, skins that choose the
// pictures by name, and animations of bones and slots. The JSON format is in docs/skeleton-format.md.
//
//   engine::SkeletonStore store("build/assets");                     // skeletons/NAME.json, loaded once
//   std::shared_ptr<const engine::SkeletonData> guest = store.skeleton("Guest");
//   engine::SkeletonPose pose(*guest);                               // the set-up pose
//   pose.apply(*guest->findAnimation("idle"), 0.5f);                 // bones and slots at 0.5 s
//   pose.updateWorld();
//   engine::Affine2 head = pose.boneWorld(guest->boneIndex("head"));
//
// Bones are listed parents first; each has a local transform (position, rotation in degrees
// counter-clockwise, scale) under its parent, so a bone's world transform is its parent's times its own.
// Skeleton units are pixels at scale 1, y up, the origin at the skeleton's object. Parsers throw ContentError
// whose message names the file, the place ("bones[2]", "skins 'guest1': attachments 'hair'") and what is
// wrong.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.hpp"

namespace engine {

class Resources;

// A 2D affine transform: [a c tx; b d ty] maps (x, y) to (a x + c y + tx, b x + d y + ty).
struct Affine2 {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // Translate, then rotate (degrees counter-clockwise), then scale: the local transform of a bone.
  static Affine2 fromParts(Vec2 position, float degrees, Vec2 scale);
  Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // This transform after `inner`: (this * inner)(p) = this(inner(p)).
  Affine2 operator*(const Affine2& inner) const;
  // The image of the x axis, in degrees counter-clockwise.
  float rotationDegrees() const;
  // Lengths of the images of the unit x and y axes.
  float scaleX() const;
  float scaleY() const;
  float determinant() const { return a * d - b * c; }
};

// The local transform of a bone or an attachment.
struct LocalTransform {
  Vec2 position{};
  float rotation = 0;  // degrees, counter-clockwise
  Vec2 scale{1, 1};
};

struct BoneData {
  std::string name;
  int parent = -1;  // index into the skeleton's bones, always lower than the bone's own; -1 for a root
  LocalTransform setup;
};

// A picture shown by a slot, placed on the slot's bone.
struct AttachmentData {
  std::string name;     // the name slots and animations use
  std::string picture;  // a picture path under art/ ("Guest/hair_1"), drawn centred on the attachment point
  LocalTransform transform;
};

struct SlotData {
  std::string name;
  int bone = 0;
  Color color;             // multiplies the picture's colour and alpha
  std::string attachment;  // shown in the set-up pose; "" shows nothing
};

// Attachments by slot and attachment name.
struct SkinData {
  std::string name;
  // One map per slot (by slot index): attachment name -> attachment.
  std::vector<std::unordered_map<std::string, AttachmentData>> slots;

  const AttachmentData* find(std::size_t slot, const std::string& attachment) const;
};

// Keys of one animated value; times never decrease. Values are linear between keys unless stepped, held
// before the first key and after the last.
struct FloatKey {
  float time = 0;
  float value = 0;
  bool stepped = false;  // holds its value until the next key
};
struct Vec2Key {
  float time = 0;
  Vec2 value{};
  bool stepped = false;
};
struct ColorKey {
  float time = 0;
  Color value{};
  bool stepped = false;
};
struct AttachmentKey {
  float time = 0;
  std::string attachment;  // "" hides the slot's picture
};

// A bone's timelines: rotation is added to the set-up rotation (degrees), translation to the set-up position,
// scale multiplies the set-up scale.
struct BoneTimeline {
  int bone = 0;
  std::vector<FloatKey> rotate;
  std::vector<Vec2Key> translate;
  std::vector<Vec2Key> scale;
};

// A slot's timelines: the colour and the attachment shown, as they stand (not relative to the set-up pose).
struct SlotTimeline {
  int slot = 0;
  std::vector<ColorKey> color;
  std::vector<AttachmentKey> attachment;
};

struct SkeletonClip {
  std::string name;
  float duration = 0;  // seconds; one loop of a looping entry
  std::vector<BoneTimeline> bones;
  std::vector<SlotTimeline> slots;
};

struct SkeletonData {
  std::string name;  // the file's name without ".json"
  std::vector<BoneData> bones;
  std::vector<SlotData> slots;  // in draw order: the first is drawn first (at the back)
  std::vector<SkinData> skins;  // skins[0] is "default": attachments every skin falls back on
  std::vector<SkeletonClip> animations;

  // Index of the named bone or slot, -1 when there is none.
  int boneIndex(std::string_view name) const;
  int slotIndex(std::string_view name) const;
  const SkinData* findSkin(std::string_view name) const;
  const SkeletonClip* findAnimation(std::string_view name) const;
  // "a, b, c": the names of the skins or animations, for messages.
  std::string skinNames() const;
  std::string animationNames() const;
};

// Parses a skeleton (a JSON object); `where` names the place for messages. Throws ContentError.
SkeletonData parseSkeleton(const nlohmann::json& value, std::string_view where, std::string name = {});
// Reads and parses a skeleton file; its name is the file's stem. Throws ContentError.
SkeletonData loadSkeletonFile(const std::filesystem::path& path);

// The bones and slots of one skeleton at one moment.
class SkeletonPose {
 public:
  explicit SkeletonPose(const SkeletonData& data);

  // Bones back to their set-up transforms.
  void setBonesToSetupPose();
  // Slots back to their set-up colours and attachments.
  void setSlotsToSetupPose();
  // Bones to the set-up pose, then `animation` at `time` seconds (clamped into [0, duration]) on bones and
  // slots; slots the animation does not key keep their state.
  void apply(const SkeletonClip& animation, float time);
  // Recomputes every bone's world transform from the local ones.
  void updateWorld();

  const LocalTransform& boneLocal(std::size_t bone) const { return local_.at(bone); }
  // The bone's transform into skeleton space, as of the last updateWorld().
  const Affine2& boneWorld(std::size_t bone) const { return world_.at(bone); }
  const Color& slotColor(std::size_t slot) const { return slotColor_.at(slot); }
  const std::string& slotAttachment(std::size_t slot) const { return slotAttachment_.at(slot); }

 private:
  const SkeletonData* data_;
  std::vector<LocalTransform> local_;
  std::vector<Affine2> world_;
  std::vector<Color> slotColor_;
  std::vector<std::string> slotAttachment_;
};

// Skeleton files of one content folder (skeletons/NAME.json), each loaded once and shared.
class SkeletonStore {
 public:
  explicit SkeletonStore(std::string contentDir);

  // The skeleton `name` (letters, digits, '_' and '-'). Throws ContentError saying what is wrong.
  std::shared_ptr<const SkeletonData> skeleton(const std::string& name);
  // The names of the skeleton files in the folder, sorted.
  std::vector<std::string> names() const;
  const std::string& contentDir() const { return contentDir_; }

 private:
  std::string contentDir_;
  std::unordered_map<std::string, std::shared_ptr<const SkeletonData>> loaded_;
};

// Lints every skeleton file of `contentDir`: each must load, and every attachment's picture must exist under
// art/ and, with `pictures` (the content's store), have a sound header and, with `decode`, decode. Calls
// `report` once per finding with "skeletons/NAME.json: ..." and returns the number of findings.
int checkSkeletonFiles(const std::string& contentDir, const std::function<void(const std::string&)>& report,
                       Resources* pictures = nullptr, bool decode = true);

}  // namespace engine
