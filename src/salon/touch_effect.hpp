// A one-time touch hint on a skeleton: plays the view's "effect" animation once, then tells the salon that
// the hint is over (so its guide may count down to the next one) and removes its object, or hands it to the
// salon, which hides it and shows it again for a later hint (the effect then plays again from the next
// frame).
//
//   template "GuideFinger": SkeletonView (skeleton "GuideFinger", no authored animation), TouchEffect
//
// Outside the salon (no "MainGameManager") it still removes itself. Without a SkeletonView it fails before
// its first frame: nothing plays, nothing is reported and the object stays, so the fault shows.
#pragma once

#include <cstdint>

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
  engine::Handle<engine::SkeletonView> skeletonView;

  // The view's completion notification: the "effect" entry has ended (`entry` is not read).
  void EffectEndEvent(const engine::SkeletonTrackEntry& entry);

 protected:
  void onStart() override;
  void onEnable() override;
  void onUpdate() override;

 private:
  bool started_ = false;
  std::int64_t replayAfter_ = -1;  // shown again in this frame: the effect plays from the next one
};

// Registers TouchEffect (it has no authored fields).
void registerTouchEffect(engine::ComponentRegistry& registry);

}  // namespace nail
