// The end of a stage and the way out of the salon: the result laid out behind the tiles of the "result" fill,
// its buttons, and the exit confirmation (game time stopped while it is open) that leads on to the guest or
// back to stage selection.
#pragma once

namespace nail {

class MainGameScript;

// What confirming the exit confirmation does (popupKind).
inline constexpr int kExitToStageSelection = 0;  // the back key or back button: the stage stays as it is
inline constexpr int kExitToGuest = 1;           // the result's onward button: the guest, then the next stage

class SalonExit {
 public:
  explicit SalonExit(MainGameScript& salon);

  // The "result" fill has covered the screen: the result's layout, its sounds, then the reveal.
  void layOutResult();
  // Shows or hides the result's "ButtonCamera", "ButtonMenu" and EffectObject (around a photo).
  void showResultButtons(bool show);
  // The result panel's controls: 2 opens the confirmation that leads to the guest; others only click.
  void resultButton(int val);
  // Opens the confirmation with `kind` (popupKind) and stops game time.
  void open(int kind);
  // Back to the state it was opened in, game time running again.
  void cancel();
  // Leaves for the guest or for stage selection, by the kind it was opened with.
  void confirm();

  // kExitToStageSelection or kExitToGuest.
  int popupKind() const { return kind_; }

 private:
  MainGameScript& salon_;
  int kind_ = kExitToStageSelection;
};

}  // namespace nail
