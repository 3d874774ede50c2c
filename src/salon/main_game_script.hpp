// The salon controller: one instance on the scene node "MainGameManager" of "MainGameScene". It holds what
// the scene authors and the operations that controls and animation events call, interprets the action
// messages that the salon's animations send through their relays (BaseObjectScript), and keeps the state (one
// table of events, salon_state.hpp). The work is done by its parts, one owner each:
//
//   guide()   the guide runner: guide kinds, the hint timer, the pointing fingers, steps and fast mode
//   polish()  the polish tray: polishes, eraser, brush size, the brush cursor
//   beads()   the bead tray: the open finger's beads, their drag, turn, size and colour
//   exit()    the result and the exit confirmation
//
// and the stage's polishes and bead shapes come from the stage catalogue (core/stage_catalogue.hpp).
//
//   auto* mg = runtime().find("MainGameManager")->getComponent<MainGameScript>();
//   mg->setAniAction("show/1/Bubbles|snd/bubble/1/1/0|guide/1/1/Bubbles/BubbleHint/nextani/1//ani2");
//
// Files: main_game_interpreter.cpp (messages and lookups), main_game_loop.cpp (set-up, frame step, fingers,
// buttons, visibility), main_game_popups.cpp (the work trays), main_game_fields.cpp (authored fields and
// operations); the parts in guide_runner, polish_tray, bead_tray and salon_exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/action_message.hpp"
#include "core/result_view.hpp"
#include "core/timelapse.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/math.hpp"
#include "platform/resources.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/slider.hpp"
#include "platform/ui.hpp"
#include "salon/bead_tray.hpp"
#include "salon/guide_runner.hpp"
#include "salon/hand_recorder.hpp"
#include "salon/polish_tray.hpp"
#include "salon/salon_exit.hpp"
#include "salon/salon_state.hpp"
#include "salon/step_caption.hpp"

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace nail {

// The finger's work tray (curWork).
inline constexpr int kWorkNone = -1;
inline constexpr int kWorkPolish = 1;
inline constexpr int kWorkBeads = 2;

// The entries of mainObjects that the controller names itself.
inline constexpr int kHandIndex = 0;
inline constexpr int kDryerIndex = 10;

// The work trays under the main canvas.
enum class WorkTray {
  Polish,  // "PopupManicure"
  Beads,   // "PopupBeads"
};

class MainGameScript : public engine::Component,
                       public ResultView,
                       public TimelapseSource,
                       public engine::PointerListener {
 public:
  // A polish colour table per stage (Colors) or a brush tip picture (Brushes).
  struct PaintItem {
    // A UI image; for Brushes[0] its picture is the brush tip. Not read for Colors.
    engine::Handle<engine::UIImage> Image;
    // Polish colours, index = polish.
    std::vector<engine::Color> colors;
  };

  MainGameScript();

  // --- Authored scene references ---
  // The object table; action records and the guide name objects by index into it.
  std::vector<engine::ObjectHandle> mainObjects;
  // Entry 0 is the pointing-finger guide cloned by hints of kinds 1 and 2.
  std::vector<engine::TemplateRef> guideTemplates;
  // The salon's UI root; object index 30 looks children up under it.
  engine::Handle<engine::Canvas> mainCanvas;
  // The background: an object with a SpriteRenderer (ChangeBG).
  engine::ObjectHandle ImageBG;
  // The cushion under the hand, shown and hidden with the objects.
  engine::ObjectHandle ImageCushion;
  // The five nails, index = finger - 1; parents of the placed beads.
  std::vector<engine::ObjectHandle> ImageNails;
  // The bead tray's shape buttons (UI images), index = shape.
  std::vector<engine::ObjectHandle> ImageBeads;
  // Ends the finger work (btnNext).
  engine::Handle<engine::Button> BtnNext;
  // Skips to the end of the current step (onBtnSkip 1).
  engine::Handle<engine::Button> BtnSkip;
  // Fast-forwards the current step (onBtnSkip 2).
  engine::Handle<engine::Button> BtnFastSkip;
  // Back (backButton).
  engine::Handle<engine::Button> ButtonBack;
  // The exit confirmation panel.
  engine::ObjectHandle popupExit;
  // The brush cursor that follows the painting finger.
  engine::ObjectHandle TouchManicure;
  // Polish colours per stage: Colors[stage].colors[polish].
  std::vector<PaintItem> Colors;
  // Brush tip pictures: Brushes[0].Image's picture is the shared brush's tip.
  std::vector<PaintItem> Brushes;
  // The painting package's container object (found at creation).
  engine::ObjectHandle PaintContainer;
  // The object of the paint surface whose tool is set when the coordinator does not share its settings.
  engine::ObjectHandle PaintManager;
  // Idle game seconds before a hint.
  float maxDelayTime = 3;
  // The brush-size panel; its descendant "ImageBrush" previews size and colour.
  engine::ObjectHandle BrushSizeObject;
  // The brush size; its value is the shared brush's size.
  engine::Handle<engine::Slider> BrushSizeSlider;
  // The polish tray items, index = polish; descendants "ImgPolish" and "ImgBrush" are UI images.
  std::vector<engine::ObjectHandle> ManicureObjects;
  // The bead palette.
  std::vector<engine::Color> BeadsColors;
  // The bead template: a SpriteRenderer, a 2D collider and the tag "Beads".
  engine::TemplateRef beadTemplate;
  // The selected bead's rotation in degrees (clockwise on screen).
  engine::Handle<engine::Slider> BeadsRotationSlider;
  // The selected bead's size (its local x and y scale).
  engine::Handle<engine::Slider> BeadsSizeSlider;
  // The rotation panel, shown while a bead is selected.
  engine::ObjectHandle RotationObject;
  // The size panel, shown while a bead is selected.
  engine::ObjectHandle SizeObject;
  // The delete control, shown while a bead is selected.
  engine::ObjectHandle GarbageObject;
  // The colour palette panel, shown while a bead is selected.
  engine::ObjectHandle PopupColor;
  // The message shown when a nail already holds ten beads; it hides itself.
  engine::ObjectHandle PopupMessage;
  // The result's celebration effect.
  engine::ObjectHandle EffectObject;
  // The caption saying what the waiting guide asks for; none shows no captions.
  engine::Handle<StepCaption> Caption;

  // --- The parts and the run's state ---
  GuideRunner& guide() { return guide_; }
  PolishTray& polish() { return polish_; }
  BeadTray& beads() { return beads_; }
  SalonExit& exit() { return exit_; }
  const GuideRunner& guide() const { return guide_; }
  const PolishTray& polish() const { return polish_; }
  const BeadTray& beads() const { return beads_; }
  const SalonExit& exit() const { return exit_; }
  // Current state; NONE until set-up. Changed only by the events of the state table (salon_state.hpp).
  GAME_STATE gameState() const { return gameState_; }
  // The state the exit confirmation returns to.
  GAME_STATE pregameState() const { return pregameState_; }
  // The primary pointer in this frame as the dispatcher handed it over; the painting and bead steps act on
  // it in the frame step, behind its gates (a transition, the back key).
  struct PointerFrame {
    std::int64_t frame = -1;
    bool wentDown = false, held = false, wentUp = false;
    engine::Vec2 position;
    engine::ObjectHandle bead;  // the topmost bead under the press
  };
  // This frame's record (an empty one when the dispatcher handed nothing over this frame).
  const PointerFrame& pointerNow();
  // The primary pointer, heard wherever it is: kept for this frame's painting or bead step.
  engine::PointerReply onPointer(const engine::PointerEvent& event) override;
  // What happened, as the state table reads it: moves to the state the table gives (none: stays).
  void handle(SalonEvent event);
  // The finger being worked on, 1..5 (0 before the first).
  int currentFinger() const { return currentFingeridx_; }
  // The current finger's work tray (curWork): kWorkPolish, kWorkBeads or kWorkNone.
  int curWork() const { return curWork_; }
  // The fields of the last "delay" record; each deferred action keeps a copy of the one that started it.
  const std::vector<std::string>& listDelay() const { return listDelay_; }

  // --- Interpreter (main_game_interpreter.cpp) ---
  // Runs an action message at once. A record with too few fields, a bad number or an object index outside
  // mainObjects throws ContentError; the records before it keep their effects.
  void setAniAction(const std::string& msg);
  // "shakeend": the running hint has ended, the next one falls due maxDelayTime seconds later. Other text:
  // nothing.
  void setAniEnd(const std::string& msg);
  // 30: `findObject` under the main canvas; -1: the first active node of that name in the scene; otherwise
  // findChildObject(mainObjects[idx], findObject). Throws ContentError for an index outside the table.
  engine::SceneObject* getObject(int idx, const std::string& findObject);
  // `pgo` itself when it is named `ObjName`, else the first node of that name in its subtree (depth-first,
  // inactive included), passing over nodes named like the controller's own node; nullptr when none.
  engine::SceneObject* findChildObject(engine::SceneObject* pgo, const std::string& ObjName) const;
  // The deferred action of a "delay" record: takes listDelay as it is now, waits `t` game seconds, then plays
  // what that record names.
  engine::TimedRoutine delay(float t);
  // mainObjects[index], or ContentError naming `where` when the index is outside the table.
  engine::SceneObject* tableObject(int index, const std::string& where) const;
  // The same, with `where()` making the name only for the error (no string when the index is good).
  template <class Where>
  engine::SceneObject* tableObjectOr(int index, Where&& where) const {
    if (index >= 0 && static_cast<std::size_t>(index) < mainObjects.size())
      return mainObjects[static_cast<std::size_t>(index)].get();
    return tableObject(index, where());
  }

  // --- The guide and the fingers (main_game_loop.cpp) ---
  // A touch hit the node named `hitName` (the relays' touch test): the guide runner's to answer.
  void touchGuide(const std::string& hitName);
  // A pointing finger whose hint has ended (TouchEffect): kept by the guide runner for the next hint. False
  // when no more are kept (the caller removes it).
  bool keepGuideFinger(engine::SceneObject& finger);
  // The player did what the guide asked: plays its next action.
  void setGuideEnd();
  // Finger `idx` (1..5) was touched in the finger choice: opens it.
  void setManicure(int idx);
  // Closes finger `idx`.
  void closeManicure(int idx);
  // The finger choice guide ("func/FingerEnd").
  void FingerGuide();
  // The Next button; `val` is not read.
  void btnNext(int val);
  // The skip buttons: kSkipToStepEnd or kSkipFastForward; other values only click.
  void onBtnSkip(int val);
  // Shows or hides both skip buttons.
  void BtnSkipShow(bool show);
  // Shows the cushion and every object of the table but the hand (index 0), in index order.
  void showObject();
  // Hides the same set.
  void hideObject();
  // Shows the cushion and every object of the table but the dryer (index 10).
  void dryerShowObject();
  // Hides the same set.
  void dryerHideObject();
  // Background: 0 "MainGame/BG", 1 "MainGame/bg_zoom", anything else no picture.
  void ChangeBG(int val);
  // The picture ChangeBG(val) shows: "MainGame/BG" for 0, "MainGame/bg_zoom" for 1, none ("") otherwise.
  static std::string backgroundPath(int val);
  // Arms the stage's first guide and loads the trays' pictures (before the first frame).
  void GameInit();

  // --- Trays, result and exit (main_game_popups.cpp, salon_exit.cpp) ---
  // Shows or hides the tray of curWork ("func/showPopup", "func/hidePopup").
  void showPopup(bool bShow);
  // Plays `ani` on the tray of curWork and, for "open", enters its state ("func/PopupAni"). From "close" on
  // the tray's controls answer nothing, and once its close has played the tray is put away (inactive).
  void exePopup(const std::string& ani);
  // The back key and ButtonBack: closes the open tray, cancels the exit confirmation, or opens it to leave
  // for stage selection, by the state.
  void backButton();
  // Lays out the result once the "result" fill has covered the screen, then reveals it.
  void TransitionFillCallback();
  // Shows the result's "ButtonCamera", "ButtonMenu" and EffectObject again (the photo view has closed).
  void showResult() override;
  // Hides the same three (a photo is about to be taken).
  void hideResult() override;
  // The time-lapse's scene, from the hand's history (HandRecorder).
  std::optional<TimelapseScene> takeTimelapseScene(engine::Renderer& renderer,
                                                   const engine::Image& frame) override;
  // What the hand's history holds (none before the salon's start).
  const HandRecorder* recorder() const { return recorder_.get(); }
  // The result panel's controls: 2 opens the exit confirmation that leads to the guest; others only click.
  void btnResult(int Val);
  // The exit confirmation's cancel: back to the state it was opened in, game time running again.
  void cancleExitGame();
  // The exit confirmation's confirm: leaves for the guest or for stage selection.
  void exitGame();

  // --- The polish tray's controls ---
  void selectManicure(int idx);
  void setEraser();
  void onBrushSize(int val);
  void OnBrushSizeSlider(float value);
  // From the bead tray (and the back key there): back to the polish tray.
  void onMoveManicure();
  // From the bead tray: finish this finger.
  void onMoveMaincureSelect();

  // --- The bead tray's controls ---
  void selectBeads(int idx);
  void selectBeadsColor(int coloridx);
  void rotationbeads(int val);
  void scalebeads(int val);
  void OnGarbage();
  // A control of the polish tray: opens the bead tray.
  void onMoveBeads();
  void OnBeadsRotationSlider(float value);
  void OnBeadsSizeSlider(float value);

 protected:
  void onCreate() override;
  // Notes the pictures the salon's code picks after the load (the zoomed background, the stage's polish
  // bottles and brushes and bead shapes, the exit panel's words, the step captions), for the load to decode
  // them ahead.
  void noteLaterPictures();
  void onStart() override;
  void onUpdate() override;
  void onDestroy() override;

 private:
  // An action message split and parsed once: the animations send the same few messages again and again, so
  // each is read the first time it comes and its records are kept (up to kParsedActionsKept messages).
  struct ParsedAction {
    struct Step {
      std::string where;  // "action message '...', record N '...'"
      ParsedRecord<SalonRecord> parsed;
    };
    std::vector<Step> steps;
  };
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  static constexpr std::size_t kParsedActionsKept = 512;
  static ParsedAction parseAction(const std::string& msg);
  // Reads ahead the messages that the scene's animations carry (their "setActionInfo" and "setAniAction"
  // events), so that none is parsed in the middle of play.
  void readSceneMessages();
  std::unordered_map<std::string, ParsedAction, TextHash, std::equal_to<>> parsedActions_;

  // Interpreter parts: one per typed record; `where` names the record in errors.
  void run(const UnknownRecord&, const std::string&) {}
  void run(const DelayRecord& r, const std::string& where);
  void run(const AniEndRecord& r, const std::string& where);
  void run(const PlayRecord& r, const std::string& where);
  void run(const GuideRecord& r, const std::string& where);
  void run(const VisibilityRecord& r, const std::string& where);
  void run(const BringInRecord& r, const std::string& where);
  void run(const PaintRecord& r, const std::string& where);
  void run(const FuncRecord& r, const std::string& where);
  void run(const ChangeBGRecord& r, const std::string& where);
  void run(const SoundRecord& r, const std::string& where);
  void run(const ResultRecord& r, const std::string& where);
  // The node that (O, C) names in a record (the table in main_game_interpreter.cpp).
  engine::SceneObject* resolveNode(int index, const std::string& child, const std::string& where);
  // The node that `child` names in `scope` (with mainObjects[index] for the entry scopes).
  engine::SceneObject* lookUp(NodeScope scope, int index, const std::string& child, const std::string& where);

  // The one place the state changes: sets it and traces the change.
  void setState(GAME_STATE state);
  void setVisibleExcept(std::size_t skipped, bool visible);
  // The tray's node name under the main canvas, and the node or nullptr.
  static const char* trayName(WorkTray tray);
  engine::SceneObject* trayNode(WorkTray tray);
  // The tray of curWork, or none.
  std::optional<WorkTray> currentTray() const;
  // Shows `tray`, plays its "open" and enters its state.
  void openWorkTray(WorkTray tray);
  // Plays `tray`'s "close".
  void closeWorkTray(WorkTray tray);
  void playTray(WorkTray tray, const std::string& ani);
  // The click, the bead selection dropped and the bead tray's close; the finger's work is the polish again.
  void leaveBeadTray();

  // A tray from its "close" on: the controls the close switched off, given back when it opens again.
  struct ClosingTray {
    engine::ObjectHandle tray;
    std::vector<engine::Handle<engine::Component>> controls;
  };
  // Switches the tray's buttons and sliders off and keeps it for putClosedTraysAway.
  void closeTray(engine::SceneObject& tray);
  // Gives the tray its controls back (nothing when it was not closed).
  void reopenTray(engine::SceneObject& tray);
  // Puts away (hides) each closing tray whose close animation has played; a tray that plays another state
  // has been opened by other means and gets its controls back. Every frame, before anything else.
  void putClosedTraysAway();
  // The trays closed by exePopup("close") and not opened since (two at the most).
  std::vector<ClosingTray> closingTrays_;

  PointerFrame pointer_;
  GuideRunner guide_;
  PolishTray polish_;
  BeadTray beads_;
  SalonExit exit_;
  GAME_STATE gameState_ = GAME_STATE::NONE;
  GAME_STATE pregameState_ = GAME_STATE::NONE;
  int currentFingeridx_ = 0;
  int curWork_ = kWorkNone;
  std::vector<std::string> listDelay_;
  std::unique_ptr<HandRecorder> recorder_;
};

// Registers MainGameScript with its authored fields and the operations controls and content may call.
void registerMainGameScript(engine::ComponentRegistry& registry);

}  // namespace nail
