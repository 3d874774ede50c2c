// Pointer and keys as the game reads them: the primary pointer and the back key, per frame.
//
// clang-format off
//   const engine::Input& in = runtime().input();
//   if (in.pointerWentDown()) { engine::Vec2 p = in.pointerPosition(); ... }   // screen pixels, y up
//   if (in.backWentDown()) backButton();
//   runtime().input().consumeBack();     // the press is handled; later handlers of this frame do not see it
// clang-format on
//
// Events come from the window (mouse and touch) or, headless, from a scripted input file; the runtime applies
// each frame's events before anything else runs in that frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/math.hpp"
#include "platform/raw_input.hpp"

namespace engine {

class Runtime;

class Input {
 public:
  // The primary pointer went down / is held / went up in this frame.
  bool pointerWentDown() const { return wentDown_; }
  bool pointerHeld() const { return held_; }
  bool pointerWentUp() const { return wentUp_; }
  // Last known pointer position, screen pixels from the bottom-left corner.
  Vec2 pointerPosition() const { return position_; }
  // The back key (Escape, or the device's back button) went down in this frame.
  bool backWentDown() const { return backDown_; }
  // Marks this frame's back-key press as handled: backWentDown() reads false for the rest of the frame, so a
  // press that closed a popup does not also reach a handler that runs after it in the same frame.
  void consumeBack() { backDown_ = false; }
  // The window was asked to close.
  bool quitRequested() const { return quit_; }

  // Multi-touch switch: while off only one touch is reported (a second pointer going down is ignored).
  bool multiTouchEnabled() const { return multiTouch_; }
  void setMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }

  // Runtime side: starts a frame, then applies that frame's events in order.
  void beginFrame();
  void apply(const RawInputEvent& event);

 private:
  Vec2 position_;
  bool wentDown_ = false, held_ = false, wentUp_ = false, backDown_ = false, quit_ = false;
  bool multiTouch_ = true;
};

// Where a frame's events come from.
class InputSource {
 public:
  virtual ~InputSource() = default;
  // Appends the events of `runtime`'s current frame to `out`; the runtime is the one being fed (a script's
  // taps on objects look them up in its scene).
  virtual void poll(Runtime& runtime, std::vector<RawInputEvent>& out) = 0;
};

}  // namespace engine
