// Pointers and keys as the engine reads them once a frame: the primary pointer and the back key.
//
// clang-format off
//   const engine::Input& in = runtime().input();
//   if (in.backWentDown()) backButton();
//   runtime().input().consumeBack();     // the press is handled; later handlers of this frame do not see it
// clang-format on
//
// Components hear the pointer through the input dispatcher (input_dispatcher.hpp), which reads this state
// once a frame; the pointer accessors below are for the engine, tools and tests.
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

// One pointer's state in this frame.
struct PointerState {
  int id = 0;
  Vec2 position;  // last known, screen pixels from the bottom-left corner
  bool wentDown = false, held = false, wentUp = false;
};

class Input {
 public:
  // The primary pointer (the first one down while none is held) went down / is held / went up in this frame.
  bool pointerWentDown() const { return primary_.wentDown; }
  bool pointerHeld() const { return primary_.held; }
  bool pointerWentUp() const { return primary_.wentUp; }
  // Last known position of the primary pointer, screen pixels from the bottom-left corner.
  Vec2 pointerPosition() const { return primary_.position; }
  const PointerState& primaryPointer() const { return primary_; }
  // The other pointers held or lifted in this frame (multi-touch on), in the order they went down.
  const std::vector<PointerState>& otherPointers() const { return others_; }
  // The back key (Escape, or the device's back button) went down in this frame.
  bool backWentDown() const { return backDown_; }
  // Marks this frame's back-key press as handled: backWentDown() reads false for the rest of the frame, so a
  // press that closed a popup does not also reach a handler that runs after it in the same frame.
  void consumeBack() { backDown_ = false; }
  // The window was asked to close.
  bool quitRequested() const { return quit_; }

  // Multi-touch switch: while off only one pointer is reported (another going down is ignored).
  bool multiTouchEnabled() const { return multiTouch_; }
  void setMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }

  // Runtime side: starts a frame, then applies that frame's events in order.
  void beginFrame();
  void apply(const RawInputEvent& event);

 private:
  PointerState* other(int id);

  PointerState primary_;
  std::vector<PointerState> others_;
  bool backDown_ = false, quit_ = false;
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
