// Input as the window delivers it, before the engine's input state reads it.
//
//   std::vector<engine::RawInputEvent> events;
//   window.pollEvents(events);
//   for (const auto& e : events)
//     if (e.kind == engine::RawInputEvent::Kind::PointerDown) press({e.x, e.y});
//
// Each pointer event carries its pointer's id: the mouse's left button is 0, a finger the lowest id no other
// held finger has (finger_slots.hpp), so the first finger is 0 too. The engine's input picks the primary one.
// Positions are in the screen's pixels (the frame the game draws) with origin bottom-left, y up, whatever the
// window's size; a position in the bars of a frame scaled into the window lies outside it.
#pragma once

namespace engine {

// One input event in logical frame pixels (x, y meaningful for the pointer kinds only).
struct RawInputEvent {
  enum class Kind {
    PointerDown,  // primary pointer pressed at (x, y)
    PointerMove,  // primary pointer moved to (x, y), pressed or hovering
    PointerUp,    // primary pointer released at (x, y)
    Back,         // Escape or the device's back key went down
    Quit,         // the user closed the window
    Resize,       // the window's drawable area became x by y pixels
    Fullscreen,   // F11 or Alt+Enter (the host's business): x 1 full screen, 0 a window, -1 the other one
    FocusLost,    // the window or page stopped being the one the player uses (the host pauses the game)
    FocusGained,  // it is the player's again (the host resumes the game)
  };
  Kind kind = Kind::PointerMove;
  float x = 0, y = 0;
  // Which pointer (the pointer kinds only): 0 for the mouse and the first finger, others for further fingers.
  int pointer = 0;
};

}  // namespace engine
