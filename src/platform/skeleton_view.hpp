// Skeleton views: a skeleton (skeletons/NAME.json, docs/skeleton-format.md) posed, animated and drawn on an
// object, in the world among the sprites or on a UI canvas among the images.
//
//   auto* guest = obj.getComponent<engine::SkeletonView>();
//   guest->setSkin("guest3");                      // attachments of skin "guest3", else of "default"
//   guest->setSlotsToSetupPose();                  // slot colours and attachments as the file sets them up
//   guest->refresh();                              // pose and draw list now, not at the next advance
//   guest->setAnimation(0, "idle", true);          // track 0, from its start, looping
//   int id = guest->addCompleteListener([](const engine::SkeletonTrackEntry& e) { ... });
//
// Game time drives views (time scale 0 freezes them): they advance in the runtime's animation phase in the
// order they were created, each by the frame's game time times its own timeScale. The completion listeners
// are called once when a non-looping entry reaches its duration, and at every loop end of a looping one, each
// call inside the runtime's error boundary; a listener may set another animation or destroy the object (the
// rest of that advance's notifications are then dropped).
//
// A view on a world object draws with the sprites, ordered by sortingOrder (equal orders in scene order); one
// under a canvas draws with the canvas's images in hierarchy order. Skeleton units are world units (pixels of
// the canvas under a canvas) times the object's scale, y up, turned with the object's rotation.
//
// Unknown skeletons, skins, animations and bones are content errors naming the object, the skeleton and the
// name. setSkin and setAnimation are written to the trace ("skeleton" events), also those
// that the authored skin and animation make when the view is created. Authored fields: "skeleton",
// "skin" and "animation" (set when the view is created; "" for none), "loop", "timeScale", "color",
// "sortingOrder".
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"
#include "platform/skeleton.hpp"

namespace engine {

class ComponentRegistry;
class SkeletonSystem;
struct BuiltScene;

// The animation playing on a track.
struct SkeletonTrackEntry {
  int track = 0;
  std::string animation;  // "" when nothing plays
  bool loop = false;
  double time = 0;      // seconds since it was set, its view's time scale applied; grows past the duration
  float duration = 0;   // seconds of one loop
  int completions = 0;  // times the listeners were told it completed
};

class SkeletonView : public Component {
 public:
  SkeletonView();
  // A copy has the authored fields, nothing played and no listeners; it loads its skeleton when created.
  SkeletonView(const SkeletonView& other);
  ~SkeletonView() override;

  // The skeleton file: skeletons/NAME.json of the content folder.
  std::string skeleton;
  // The skin set when the view is created; "" keeps the default skin.
  std::string skin;
  // The animation set on track 0 when the view is created, looping when `loop`; "" plays nothing.
  std::string animation;
  bool loop = true;
  // Multiplies game time for this view; 0 or less holds it.
  float timeScale = 1;
  // Multiplies every slot's colour.
  Color color;
  // Draw order among world sprites: higher on top.
  int sortingOrder = 0;

  // Shows the attachments of skin `name` from now on (slots it lacks fall back on "default"). Throws
  // ContentError for a skin the skeleton does not have.
  void setSkin(const std::string& name);
  // Notes every picture skin `name` may show (its attachments and the default skin's it falls back on) with
  // the store, so that a scene's load decodes them ahead when game code will set that skin later; nothing
  // outside a load. Throws ContentError for a skin the skeleton does not have.
  void notePictures(const std::string& name);
  // Bones and slots back to the set-up pose.
  void setToSetupPose();
  // Slot colours and attachments back to the set-up pose.
  void setSlotsToSetupPose();
  // Poses the skeleton for the current animation time at once (the same as update(0)).
  void refresh() { update(0); }
  // Advances the animation by `dt` seconds (before timeScale), poses the skeleton and tells the listeners of
  // completions passed. The animation system calls this; tests may too.
  void update(float dt);
  // Plays animation `name` on track `track` (only track 0 exists) from its start. Throws ContentError for an
  // animation the skeleton does not have, AccessError for another track.
  const SkeletonTrackEntry& setAnimation(int track, const std::string& name, bool loop);
  // setAnimation(0, name, loop) with the authored `loop` (the "setAnimation" operation of events and
  // buttons).
  void playAnimation(const std::string& name) { setAnimation(0, name, loop); }
  // Stops the animation on track 0; the pose stays.
  void clearAnimation();

  using CompleteListener = std::function<void(const SkeletonTrackEntry&)>;
  // Adds a listener for completed entries; returns an id for removeCompleteListener.
  int addCompleteListener(CompleteListener listener);
  void removeCompleteListener(int id);

  // The skin shown ("default" until one is set) and track 0's entry.
  const std::string& currentSkin() const;
  const SkeletonTrackEntry& current() const;
  // Seconds into the current animation (wrapped when looping, at most its duration otherwise).
  float animationTime() const;

  // The loaded skeleton and its pose; throw AccessError before the view has been created in a scene.
  const SkeletonData& data() const;
  const SkeletonPose& pose() const;
  // Where bone `name` lies in the world (its origin through the object's transform). Throws ContentError for
  // a bone the skeleton does not have.
  Vec3 boneWorldPosition(const std::string& name) const;
  // Skeleton units into the object's world (or canvas pixels): position, rotation and scale of the object.
  Affine2 skeletonToWorld() const;

  // One picture to draw, in slot order.
  struct Drawn {
    PictureRef picture;
    Affine2 transform;  // picture centre and axes in skeleton units (scaled by the picture's pixel size)
    Color tint;
  };
  // What the view draws now, refreshed first when something changed since the last pose (the renderer).
  const std::vector<Drawn>& drawList();

 protected:
  void onCreate() override;

 private:
  friend class SkeletonSystem;
  struct State;
  std::string where() const;
  void requireLoaded() const;
  void pose(float time);
  void rebuildDrawList();
  void traceState() const;
  std::unique_ptr<State> state_;
};

// Skins and animations that code asks of the skeleton views on certain objects, for the linter: the views on
// objects named `object` (any name when "") that carry a component registered as `component` (none needed
// when "") in scene file `sceneFile` (any when "") must have them. With neither object nor component, some
// view of that scene file must have them all.
struct SkeletonNeeds {
  std::string sceneFile;  // "scenes/GuestsatisfactionScene.json"
  std::string object;
  std::string component;
  std::vector<std::string> skins;
  std::vector<std::string> animations;
  std::string usedBy;  // who asks, for messages: "the guest's finish"
};

// Lints the SkeletonViews of a built scene (its objects and templates): each must name a skeleton of `store`
// that loads, its authored skin and animation must exist in it, and the objects `needs` names must carry a
// view whose skeleton has what they need (`registry` names the components). Calls `report` once per finding,
// naming `sceneFile` and the object, and returns the number of findings.
int checkSkeletonViews(const BuiltScene& scene, const std::string& sceneFile, SkeletonStore& store,
                       const std::function<void(const std::string&)>& report,
                       const std::vector<SkeletonNeeds>& needs = {},
                       const ComponentRegistry* registry = nullptr);

// Registers "SkeletonView" with its authored fields and operations ("setSkin", "setAnimation" (with the loop
// field), "setToSetupPose", "setSlotsToSetupPose", "refresh", "clearAnimation").
void registerSkeletonView(ComponentRegistry& registry);

}  // namespace engine
