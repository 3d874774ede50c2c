// The pointing-finger hint that the guide clones at its anchor: it plays its animation once, reports
// "shakeend" through the relay on its own object (so the guide may show its next hint) and removes itself.
//
//   template "GuideFinger": Animator (state "effect"), BaseObjectScript, GuideFingerScript, child sprite
#pragma once

#include <string>

#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class GuideFingerScript : public engine::Component {
 public:
  // The animator state played once (authored; "effect" by default).
  std::string effectState = "effect";

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  void finish();
  bool finished_ = false;
};

// Registers GuideFingerScript with its authored field.
void registerGuideFingerScript(engine::ComponentRegistry& registry);

}  // namespace nail
