// The stage selection's controller: five stage buttons choose GameManager.GameStage (the theme picture, the
// button states and the guest follow), the start button fills towards the salon, the back button and the back
// key fill towards the main menu, an exit control asks before quitting. An intro animation ("script" on the
// controller's own object) runs when the scene opens; its events reach setAniAction through AniScript relays,
// and "aniend" ends it, after which the back key acts. Each finished stage (stage_progress.hpp) shows its
// mark, and the scene opens on the first guest not yet finished from GameManager.GameStage on (every stage
// stays open: with all finished it opens on GameStage itself).
//
//   {"name": "MainMenu2Manager", "components": [
//     {"type": "Animator", "controller": "animations/MainMenu2.json#Intro"},
//     {"type": "MainMenuScript2", "BtnThema": "BtnThema", "btnObjects": ["Btn1", ..., "Btn5"],
//      "PopupExit": "PopupExit", "btnBack": "BtnBack", "guestChar": "Guest",
//      "doneMarks": ["Done1", ..., "Done5"]}]}
//   {"name": "Guest", "components": [{"type": "SkeletonView", "skeleton": "Guest"}]}
//   button bindings: "setStage" with 0..4, "startStage", "onBtnBack", "openPopupExit"
//
// Action messages (the salon's record grammar, this scene's own commands): "delay/T/nextani/x/OBJ/STATE"
// plays STATE on the object named OBJ T tenths of a second later; "nextani/x/OBJ/STATE" at once; "aniend"
// ends the intro. Other keywords are ignored.
#pragma once

#include <string>
#include <vector>

#include "core/action_message.hpp"
#include "platform/handle.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

// The name of the controller's object, which AniScript relays and the content linter look up.
inline constexpr const char* kStageSelectManager = "MainMenu2Manager";

class MainMenuScript2 : public engine::Component {
 public:
  // The large theme button; its image shows the chosen stage's theme picture (authored).
  engine::Handle<engine::Button> BtnThema;
  // The stage buttons, index = stage 0..4; each may have an animator with "btnSelect" and "btndisable"
  // (authored).
  std::vector<engine::ObjectHandle> btnObjects;
  // The exit confirmation, holding a PopupGameExit; inactive until opened (authored).
  engine::ObjectHandle PopupExit;
  // The back button; the back key acts only while its own active flag is set (authored).
  engine::ObjectHandle btnBack;
  // The guest of the chosen stage, dressed in the skin "guest" + (stage + 1) (authored).
  engine::Handle<engine::SkeletonView> guestChar;
  // Per stage button, the mark shown once that stage has been finished (authored; optional, as is each).
  std::vector<engine::ObjectHandle> doneMarks;
  // A popup is open or a stage is starting: the buttons are ignored.
  bool isPause = false;
  // The stage button selected now; -1 before the first selection.
  int preSelectBtn = -1;
  // The intro animation runs: the back key is ignored.
  bool isAni = false;
  // The fields of the last "delay" record.
  std::vector<std::string> listDelay;

  // Stage button `idx` (0..4; -1 counts as 0): the stage chosen, its theme picture, the button states, the
  // guest, a click. Nothing, not even the click, while paused or for the button already selected. Throws
  // AccessError, before changing anything, for an index outside btnObjects.
  void setStage(int idx);
  // The start button: the click, then the fill towards "MainGameScene" 0.01 s later; every button is
  // ignored from then on.
  void startStage();
  // Also the back key: the click and the fill towards "MainMenuScene", unless paused.
  void onBtnBack();
  // The exit control: unless paused, opens the exit confirmation with the game clock stopped.
  void openPopupExit();
  // The exit confirmation was cancelled; `reval` is not read.
  void callbackPopup(int reval);
  // Runs an action message: "delay", "nextani" and "aniend" records in order, others ignored. A record too
  // short for its command, or a time that is not a number, throws ContentError and abandons the rest.
  void setAniAction(const std::string& msg);
  // `pgo` itself when it is named `ObjName`, else the first active node of that name below it (depth-first,
  // inactive subtrees left out), passing over nodes named like the controller's own node; nullptr when none.
  engine::SceneObject* findChildObject(engine::SceneObject* pgo, const std::string& ObjName) const;

 protected:
  // The transition protocol of a scene's controller, then the intro "script" when the object has an animator.
  void onCreate() override;
  // Selects GameManager.GameStage and starts the intro state.
  void onStart() override;
  // The back key, once the intro is over, while nothing is open and no transition runs.
  void onUpdate() override;

 private:
  // Waits 0.01 s, then fills towards the salon.
  engine::TimedRoutine moveMainGame();
  // The deferred action of a "delay" record: keeps that record's fields, waits `t` game seconds, then plays
  // what it names. A later "delay" during the wait does not change what this one does.
  engine::TimedRoutine delay(float t);
  engine::SceneObject& stageButton(int index) const;
  // One typed record of setAniAction.
  void run(const UnknownRecord& r);
  void run(const DelayRecord& r);
  void run(const AniEndRecord& r);
  void run(const ScenePlayRecord& r);
};

// Registers MainMenuScript2 with its authored fields and the operations its buttons and events call.
void registerMainMenuScript2(engine::ComponentRegistry& registry);

}  // namespace nail
