/*
 * Three pure switches over the salon's enums: two give printable names, the third answers where an
 * event leads. None keeps any state, so the caller holds the salon's state and passes it in. No
 * switch has a default label, so compilers that warn about unhandled enumerators can point out a
 * value added to an enum but not here.
 */
#include "salon/salon_state.hpp"

namespace nail {

std::string_view stateName(GAME_STATE state) {
  switch (state) {
    case GAME_STATE::NONE:
      return "NONE";
    case GAME_STATE::STAY:
      return "STAY";
    case GAME_STATE::ANIMATIONING:
      return "ANIMATIONING";
    case GAME_STATE::PAINTING:
      return "PAINTING";
    case GAME_STATE::BEADSING:
      return "BEADSING";
    case GAME_STATE::POPUPEXIT:
      return "POPUPEXIT";
    case GAME_STATE::RESULT:
      return "RESULT";
  }
  // Reached by a value that is no enumerator, such as a cast 2, which the enum skips.
  return "?";
}

std::string_view eventName(SalonEvent event) {
  switch (event) {
    case SalonEvent::GuideArmed:
      return "GuideArmed";
    case SalonEvent::GuideCompleted:
      return "GuideCompleted";
    case SalonEvent::FingerOpened:
      return "FingerOpened";
    case SalonEvent::FingerClosing:
      return "FingerClosing";
    case SalonEvent::PaintStarted:
      return "PaintStarted";
    case SalonEvent::BeadTrayOpened:
      return "BeadTrayOpened";
    case SalonEvent::ExitOpened:
      return "ExitOpened";
    case SalonEvent::ExitCancelled:
      return "ExitCancelled";
    case SalonEvent::ResultStarted:
      return "ResultStarted";
  }
  return "?";
}

// `from` and `left` count for a cancel alone: PAINTING with ExitOpened gives POPUPEXIT, and
// ExitCancelled with `left` PAINTING then leads back to PAINTING.
std::optional<GAME_STATE> nextState(GAME_STATE from, SalonEvent event, GAME_STATE left) {
  using S = GAME_STATE;
  switch (event) {
    case SalonEvent::GuideArmed:
      return S::STAY;
    case SalonEvent::GuideCompleted:
    case SalonEvent::FingerOpened:
    case SalonEvent::FingerClosing:
      return S::ANIMATIONING;
    case SalonEvent::PaintStarted:
      return S::PAINTING;
    case SalonEvent::BeadTrayOpened:
      return S::BEADSING;
    case SalonEvent::ExitOpened:
      return S::POPUPEXIT;
    case SalonEvent::ExitCancelled:
      // Only an open confirmation can be cancelled.
      if (from == S::POPUPEXIT) return left;
      return std::nullopt;
    case SalonEvent::ResultStarted:
      return S::RESULT;
  }
  return std::nullopt;
}

}  // namespace nail
