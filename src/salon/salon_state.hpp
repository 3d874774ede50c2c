// The salon's states and the events that move it between them, as one table. Every event but one leads to
// the same state from wherever the salon is, because the authored animations may send their records at any
// moment and the trays enter their states even when the scene lacks them:
//
//   event            from            to               sent by
//   GuideArmed       any             STAY             a "guide" record, the finger choice (FingerGuide),
//   GameInit GuideCompleted   any             ANIMATIONING     a touch on the target, fast-forward, fast mode
//   FingerOpened     any (STAY)      ANIMATIONING     a touch on a finger in the finger choice (setManicure)
//   FingerClosing    any (PAINTING,  ANIMATIONING     back in the polish tray, finishing from the bead tray
//                    BEADSING)                        (closeManicure)
//   PaintStarted     any             PAINTING         the polish tray opening, a polish or the eraser chosen,
//   "paint" BeadTrayOpened   any (PAINTING)  BEADSING         the bead tray opening (onMoveBeads) ExitOpened
//   any             POPUPEXIT        back outside the trays, the result's onward button ExitCancelled
//   POPUPEXIT       the state left   cancel, or back while the confirmation is open ResultStarted    any
//   RESULT           a "result" record
//
// In brackets: where play normally is when the event comes. An event with no entry leaves the state as it is.
#pragma once

#include <optional>
#include <string_view>

namespace nail {

// The salon's states, with the values they are stored as.
enum class GAME_STATE {
  NONE = 0,          // before set-up
  STAY = 1,          // waiting for the touch on the guide target; the hint timer runs
  ANIMATIONING = 3,  // an authored animation plays; touches on targets are ignored
  PAINTING = 4,      // the polish tray is open
  BEADSING = 5,      // the bead tray is open
  POPUPEXIT = 6,     // the exit confirmation is open, game time stopped
  RESULT = 7,        // the finished hand is shown
};

// What happens to the salon, as the state table reads it.
enum class SalonEvent {
  GuideArmed,      // a guide waits for the player's touch (a "guide" record, the finger choice, the set-up)
  GuideCompleted,  // the player did what the guide asked (or fast mode did it)
  FingerOpened,    // a finger was touched in the finger choice
  FingerClosing,   // the finger's work is over: its close animation plays
  PaintStarted,    // the polish tray opened, a polish or the eraser was chosen, or a "paint" record
  BeadTrayOpened,  // the bead tray opened from the polish tray
  ExitOpened,      // the exit confirmation opened
  ExitCancelled,   // the exit confirmation was cancelled
  ResultStarted,   // a "result" record: the finished hand is shown
};

// The state's name as the trace writes it ("STAY").
std::string_view stateName(GAME_STATE state);
std::string_view eventName(SalonEvent event);

// The state `event` leads to from `from`; `left` is the state the exit confirmation was opened in. None when
// the table has no entry.
std::optional<GAME_STATE> nextState(GAME_STATE from, SalonEvent event, GAME_STATE left);

}  // namespace nail
