// Controls: the canvas components the player works with the pointer (buttons, sliders, slider clickers,
// dropdowns). Code that switches a panel's controls off finds them by this one type.
//
//   for (const auto& c : panel.components())
//     if (auto* control = dynamic_cast<engine::Control*>(c.get())) control->setEnabled(false);
//   button.interactable = false;     // shown and shielding what lies under it, but it ignores the pointer
#pragma once

#include "platform/input_dispatcher.hpp"
#include "platform/runtime.hpp"
#include "platform/scene.hpp"

namespace engine {

class Control : public Component, public PointerListener {
 public:
  // A control that is not interactable ignores the pointer; it still shields what lies under it.
  bool interactable = true;

  // Whether it answers the pointer now: enabled, on an active object, and interactable.
  bool answersPointer() const { return isActiveAndEnabled() && interactable; }

 protected:
  // Controls hear the pointer on their canvas (PointerReach::Canvas) unless they say otherwise.
  void listenToPointer(PointerReach reach = PointerReach::Canvas) {
    runtime().pointers().listen(*this, reach);
  }
};

}  // namespace engine
