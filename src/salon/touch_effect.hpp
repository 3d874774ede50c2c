// A one-time touch hint on a skeleton: plays the view's "effect" animation once, then tells the salon that
// the hint is over (so its guide may count down to the next one) and removes its object.
//
//   template "GuideFinger": SkeletonView (skeleton "GuideFinger", no authored animation), TouchEffect
//
// Outside the salon (no "MainGameManager") it still removes itself. Without a SkeletonView it fails before
// its first frame: nothing plays, nothing is reported and the object stays, so the fault shows.
#pragma once

#include "platform/handle.hpp"
#include "platform/scene.hpp"
#include "platform/skeleton_view.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class TouchEffect : public engine::Component {
 public:
  // The view on this object, looked up before the first frame.
  engine::Handle<engine::SkeletonView> skeletonGraphic;

  // The view's completion notification: the "effect" entry has ended (`entry` is not read).
  void EffectEndEvent(const engine::SkeletonTrackEntry& entry);

 protected:
  void onStart() override;
};

// Registers TouchEffect (it has no authored fields).
void registerTouchEffect(engine::ComponentRegistry& registry);

}  // namespace nail
