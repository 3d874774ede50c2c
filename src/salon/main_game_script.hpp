// The salon controller: one instance on the scene node "MainGameManager" of "MainGameScene". It owns the
// salon's state machine, runs the guide that waits for the player's touches, and interprets the action
// messages that the salon's animations send through their relays (BaseObjectScript).
//
//   auto* mg = runtime().find("MainGameManager")->getComponent<MainGameScript>();
//   mg->setAniAction("show/1/Bubbles|snd/bubble/1/1/0|guide/1/1/Bubbles/BubbleHint/nextani/1//ani2");
//
// The class is split by concern: main_game_interpreter.cpp (messages and lookups), main_game_loop.cpp
// (set-up, frame step, guide, skip), main_game_painting.cpp, main_game_beads.cpp and main_game_popups.cpp
// (the work trays and the result), main_game_fields.cpp (authored fields and operations).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/action_message.hpp"
#include "core/result_view.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/math.hpp"
#include "platform/resources.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/slider.hpp"
#include "platform/ui.hpp"

namespace engine {
class Collider2D;
class ComponentRegistry;
class PaintInputRelay;
enum class PaintTool;
}  // namespace engine

namespace nail {

// The salon's states, with the values they are stored as.
enum class GAME_STATE {
  NONE = 0,          // before set-up
  STAY = 1,          // waiting for the touch on the guide target; the hint timer runs
  AUTOMOVING = 2,    // reserved; nothing enters it
  ANIMATIONING = 3,  // an authored animation plays; touches on targets are ignored
  PAINTING = 4,      // the polish tray is open
  BEADSING = 5,      // the bead tray is open
  POPUPEXIT = 6,     // the exit confirmation is open, game time stopped
  RESULT = 7,        // the finished hand is shown
};

// The state's name as the trace writes it ("STAY").
std::string_view stateName(GAME_STATE state);

// How a guide shows its hint and matches the touch (guideKind, field 2 of "guide"); other values show nothing
// and match nothing.
inline constexpr int kGuideHintState = 0;       // the hint state plays on the step's object
inline constexpr int kGuidePointAtChild = 1;    // a pointing finger at a child of the step's object
inline constexpr int kGuidePointAtFingers = 2;  // pointing fingers on the fingers not done yet

// The finger's work tray (curWork).
inline constexpr int kWorkNone = -1;
inline constexpr int kWorkPolish = 1;
inline constexpr int kWorkBeads = 2;

// Fast mode (valFastMode) and the speed completed guides and effects play at in it.
inline constexpr int kFastModeOff = 0;
inline constexpr int kFastModeOn = 2;
inline constexpr float kFastSpeed = 3.0f;

// The skip buttons' argument to onBtnSkip.
inline constexpr int kSkipToStepEnd = 1;
inline constexpr int kSkipFastForward = 2;

// What confirming the exit confirmation does (popupKind).
inline constexpr int kExitToStageSelection = 0;  // the back key or back button: the stage stays as it is
inline constexpr int kExitToGuest = 1;           // the result's onward button: the guest, then the next stage

// The entries of mainObjects that the controller names itself, and the steps (curStep) they stand for.
inline constexpr int kHandIndex = 0;
inline constexpr int kFirstCareStep = 1;
inline constexpr int kLastCareStep = 5;
inline constexpr int kPolishChoiceStep = 6;  // also the finger choice object, which Next closes
inline constexpr int kBeadsChoiceStep = 7;
inline constexpr int kDryerIndex = 10;

// The polish choice (curcolorIdx, precolorIdx).
inline constexpr int kNoColor = -2;
inline constexpr int kEraser = -1;

// The brush size: the first size of every finger, the size buttons' step and the bounds they stop at.
inline constexpr float kFirstBrushSize = 0.7f;
inline constexpr float kBrushSizeStep = 0.1f;
inline constexpr float kBrushSizeTop = 1.2f;
inline constexpr float kBrushSizeBottom = 0.2f;

// Beads: at most this many per finger; names and sorting orders count from kBeadsFirstOrder
// ("ImgBeads6" is the bottom bead).
inline constexpr std::size_t kMaxBeadsPerFinger = 10;
inline constexpr int kBeadsFirstOrder = 6;
inline constexpr int kBeadShapes = 6;
// The polish tray shows this many polishes of a stage.
inline constexpr int kTrayPolishes = 10;
inline constexpr int kPaletteButtons = 12;
// The rotation buttons turn by a quarter; past these bounds they wrap.
inline constexpr float kBeadsQuarterTurn = 90.0f;
inline constexpr float kBeadsTurnTop = 180.0f;
inline constexpr float kBeadsTurnBottom = -170.0f;
// The size buttons' half steps and the bounds they stop at.
inline constexpr float kBeadsSizeStep = 0.5f;
inline constexpr float kBeadsSizeTop = 1.5f;
inline constexpr float kBeadsSizeBottom = 0.5f;

class MainGameScript : public engine::Component, public ResultView, public engine::PointerListener {
 public:
  // A polish catalogue entry per stage (Colors) or a brush tip picture (Brushes).
  struct PaintItem {
    // A UI image; for Brushes[0] its picture is the brush tip. Not read for Colors.
    engine::Handle<engine::UIImage> Image;
    // Polish colours, index = polish.
    std::vector<engine::Color> colors;
  };
  // An authored paint surface entry, kept for the painting package; the salon does not read it.
  struct PaintManagersData {
    // The object carrying the paint surface.
    engine::ObjectHandle PaintManager;
    std::string Text;
    bool RequiresOrthographicCamera = false;
  };
  // The beads of one finger: three parallel lists in stacking order (last drawn on top).
  struct BeadsItem {
    std::vector<engine::ObjectHandle> listBeads;
    // Rotation of each bead in degrees (the rotation slider's value).
    std::vector<float> listrotation;
    // Colour of each bead, an index into BeadsColors.
    std::vector<int> listColorIdx;
  };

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
  // The bead tray's six shape buttons (UI images), index = shape.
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

  // --- Painting ---
  // The brush cursor that follows the painting finger.
  engine::ObjectHandle TouchManicure;
  // Polish colours per stage: Colors[stage].colors[polish].
  std::vector<PaintItem> Colors;
  // Brush tip pictures: Brushes[0].Image's picture is the shared brush's tip.
  std::vector<PaintItem> Brushes;
  // The painting package's container object.
  engine::ObjectHandle PaintContainer;
  // Authored paint surfaces, not read by the salon.
  std::vector<PaintManagersData> PaintManagers;
  // The object of the paint surface whose tool is set when the coordinator does not share its settings.
  engine::ObjectHandle PaintManager;

  // --- Run state ---
  // Current state; NONE until set-up. Changed only through setState, which traces it.
  GAME_STATE gameState = GAME_STATE::NONE;
  // The state the exit confirmation returns to.
  GAME_STATE pregameState = GAME_STATE::NONE;

  // --- The guide (armed by armGuide, completed by setGuideEnd) ---
  // 1..5 care steps, 6 polish finger choice, 7 bead finger choice; the index of the object showing the hints.
  int curStep = 0;
  // The state played when the guide completes.
  std::string nextAction;
  // Index of the object nextAction plays on.
  int nextActionMainObject = 0;
  // A hint is showing; no new hint starts until it reports its end.
  bool bGuideIng = false;
  // kGuideHintState, kGuidePointAtChild or kGuidePointAtFingers (any other value shows and matches nothing).
  int guideKind = kGuideHintState;
  // The target: a node name (kinds 0 and 1) or a name prefix (kind 2: "MPos" or "BPos").
  std::string guideObjName;
  // The hint: a state name (kind 0), a child name (kind 1) or the number of fingers as text (kind 2).
  std::string guideAction;
  // Idle game seconds counted towards the next hint.
  float DelayTime = 0;
  // Idle game seconds before a hint (authored).
  float maxDelayTime = 3;

  // The finger being worked on, 1..5.
  int currentFingeridx = 0;
  // The current finger's work tray: kWorkPolish, kWorkBeads or kWorkNone.
  int curWork = kWorkNone;
  // While true the frame step and the handlers that test it do nothing; only "aniend" clears it.
  bool isPause = false;

  // --- Painting choice ---
  // The brush tip set at creation.
  engine::PictureRef selectedTexture;
  // -2 nothing chosen, -1 eraser, 0..9 polish.
  int curcolorIdx = kNoColor;
  // The polish whose bottle was last opened: 0..9, -1 after the eraser, -2 none.
  int precolorIdx = kNoColor;
  // True until the polish tray has opened once for the current finger.
  bool firstManicure = true;
  // The brush-size panel; its descendant "ImageBrush" previews size and colour.
  engine::ObjectHandle BrushSizeObject;
  // The brush size; its value is the shared brush's size.
  engine::Handle<engine::Slider> BrushSizeSlider;
  // The ten polish tray items, index = polish; descendants "ImgPolish" and "ImgBrush" are UI images.
  std::vector<engine::ObjectHandle> ManicureObjects;

  // --- Beads ---
  // The beads per finger, index = finger - 1; five empty items after creation.
  std::vector<BeadsItem> arrayBeads;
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
  // A bead (or the brush cursor) is being dragged.
  bool bDrag = false;
  // Screen position of the picked bead; its z is kept while dragging.
  engine::Vec3 screeenPoint;
  // The picked bead's position minus the pointer's world point at the pick.
  engine::Vec3 offset;
  // The selected bead, or none.
  engine::ObjectHandle hitObject;

  // --- Fast mode, exit, deferred actions ---
  // kFastModeOff or kFastModeOn: completed guides play at kFastSpeed and a step's remaining guides run
  // without touches.
  int valFastMode = kFastModeOff;
  // What confirming the exit confirmation does: kExitToStageSelection or kExitToGuest.
  int popupKind = kExitToStageSelection;
  // The fields of the last "delay" record; each deferred action keeps a copy of the one that started it.
  std::vector<std::string> listDelay;

  // --- Interpreter (main_game_interpreter.cpp) ---
  // Runs an action message at once. A record with too few fields, a bad number or an object index outside
  // mainObjects throws ContentError; the records before it keep their effects.
  void setAniAction(const std::string& msg);
  // "shakeend": the running hint has ended, the next one falls due maxDelayTime seconds later. Other text:
  // nothing.
  void setAniEnd(const std::string& msg);
  // Splits `msg` at every character of `identifier`, keeping empty pieces.
  static std::vector<std::string> getSplit(const std::string& msg, const std::string& identifier);
  // 30: `findObject` under the main canvas; -1: the first active node of that name in the scene; otherwise
  // findChildObject(mainObjects[idx], findObject). Throws ContentError for an index outside the table.
  engine::SceneObject* getObject(int idx, const std::string& findObject);
  // `pgo` itself when it is named `ObjName`, else the first node of that name in its subtree (depth-first,
  // inactive included), passing over nodes named like the controller's own node; nullptr when none.
  engine::SceneObject* findChildObject(engine::SceneObject* pgo, const std::string& ObjName) const;
  // The deferred action of a "delay" record: takes listDelay as it is now, waits `t` game seconds, then plays
  // what that record names.
  engine::TimedRoutine delay(float t);

  // --- Loop and guide (main_game_loop.cpp) ---
  // The one way the state changes: sets gameState and traces the change.
  void setState(GAME_STATE state);
  // A touch hit the node named `hitName`: in STAY, completes the guide whose target it is (kinds 0 and 1) or
  // opens the touched finger (kind 2, "MPos_<n>"). Nothing in any other state.
  void touchGuide(const std::string& hitName);
  // A pointing-finger guide whose hint has ended (TouchEffect): it is hidden at the start of the next frame
  // step and shown again by a later hint instead of a new copy of the template. False when no more are kept
  // (the caller removes it).
  bool keepGuideFinger(engine::SceneObject& finger);
  // The player did what the guide asked: plays nextAction on mainObjects[nextActionMainObject].
  void setGuideEnd();
  // Finger `idx` (1..5) was touched in the finger choice: opens it.
  void setManicure(int idx);
  // Closes finger `idx`.
  void closeManicure(int idx);
  // Do nothing; kept for the bead tray's controls bound to them.
  void openBeads(int idx);
  // Do nothing; kept for the bead tray's controls bound to them.
  void closeBeads(int idx);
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
  // The picture of bead shape `idx` of stage `stage` (both from 0): "MainGame/Beads/Thema_Biz_S_I" with S and
  // I counted from one.
  static std::string beadPicture(int stage, int idx);
  // The bottle picture of polish `idx` of stage `stage` (both from 0): "MainGame/Manicure/nailpolish_S_I".
  static std::string polishPicture(int stage, int idx);
  // Every picture the trays show in stage `stage` (from 0), as the game names them: the kBeadShapes bead
  // shapes, then the bottle and the brush of each of the kTrayPolishes polishes (the content check decodes
  // these).
  static std::vector<std::string> trayPictures(int stage);
  // Arms the stage's first guide and loads the trays' pictures (before the first frame).
  void GameInit();

  // --- Trays, result and exit (main_game_popups.cpp) ---
  // Shows or hides the tray of curWork ("func/showPopup", "func/hidePopup").
  void showPopup(bool bShow);
  // Plays `ani` on the tray of curWork and, for "open", enters its state ("func/PopupAni"). From "close" on
  // the tray's controls answer nothing, and once its close has played the tray is put away (inactive).
  void exePopup(const std::string& ani);
  // The back key and ButtonBack: closes the open tray, cancels the exit confirmation, or opens it to leave
  // for stage selection, by gameState.
  void backButton();
  // Lays out the result once the "result" fill has covered the screen, then reveals it.
  void TransitionFillCallback();
  // Shows the result's "ButtonCamera", "ButtonMenu" and EffectObject again (the photo view has closed).
  void showResult() override;
  // Hides the same three (a photo is about to be taken).
  void hideResult() override;
  // The result panel's controls: 2 opens the exit confirmation that leads to the guest; others only click.
  void btnResult(int Val);
  // The exit confirmation's cancel: back to the state it was opened in, game time running again.
  void cancleExitGame();
  // The exit confirmation's confirm: leaves for the guest (popupKind 1) or for stage selection (0).
  void exitGame();

  // --- Polish painting (main_game_painting.cpp) ---
  // A polish button of the tray: chooses polish `idx` of the stage. Nothing while paused, for a negative
  // index or for the polish whose bottle is open; an index past the stage's colours throws AccessError.
  void selectManicure(int idx);
  // The eraser button.
  void setEraser();
  // The size buttons: +1 larger, -1 smaller (other values only re-apply the size).
  void onBrushSize(int val);
  // The brush-size slider's listener.
  void OnBrushSizeSlider(float value);
  // From the bead tray (and the back key there): back to the polish tray.
  void onMoveManicure();
  // From the bead tray: finish this finger.
  void onMoveMaincureSelect();
  // The shared brush takes `color`'s red, green and blue; its alpha stays.
  void ColorClick(engine::Color color);
  // With `isOn`: clicks and sets the brush (erase) tool on the coordinator or on PaintManager.
  void SetBrushTool(bool isOn);
  void SetEraseTool(bool isOn);
  // Applies the slider's size to the brush, the size preview and both eraser pictures.
  void BrushSize();
  // The polish tray has opened (exePopup("open") with the polish tray): PAINTING, the painting input when a
  // tool is chosen, and the first opening's resets for a new finger.
  void trayOpeningStep();

  // --- Bead decoration (main_game_beads.cpp) ---
  // A shape button: adds a bead of shape `idx` (0..5) to the open finger; a full finger shows PopupMessage.
  void selectBeads(int idx);
  // A palette button: recolours the selected bead with BeadsColors[coloridx].
  void selectBeadsColor(int coloridx);
  // The rotation buttons: +1 and -1 quarter turns.
  void rotationbeads(int val);
  // The size buttons: +1 larger, -1 smaller.
  void scalebeads(int val);
  // The delete control: deletes the selected bead.
  void OnGarbage();
  // A control of the polish tray: opens the bead tray.
  void onMoveBeads();
  // The bead sliders' listeners.
  void OnBeadsRotationSlider(float value);
  void OnBeadsSizeSlider(float value);
  // Renames and re-stacks the open finger's beads in list order (ImgBeads6 at the bottom, z 0, -0.1 ...).
  void beadsReorder();
  // The index of the first bead of the open finger named like `g`, or -1.
  int getbeadsIdx(const engine::SceneObject* g);
  // The bead tray has opened (exePopup("open") with the bead tray): the cursor hidden, the painting input
  // off, BEADSING.
  void beadTrayOpeningStep();

  // The primary pointer, heard wherever it is: kept for this frame's painting or bead step.
  engine::PointerReply onPointer(const engine::PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onStart() override;
  void onUpdate() override;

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
  // mainObjects[index], or ContentError naming `where` when the index is outside the table.
  engine::SceneObject* tableObject(int index, const std::string& where) const;
  // The same, with `where()` making the name only for the error (no string when the index is good).
  template <class Where>
  engine::SceneObject* tableObjectOr(int index, Where&& where) const {
    if (index >= 0 && static_cast<std::size_t>(index) < mainObjects.size())
      return mainObjects[static_cast<std::size_t>(index)].get();
    return tableObject(index, where());
  }

  // Loop parts.
  // Waits for the touch on the current guide's target: STAY, no hint showing, the first hint due next frame.
  void armGuide();
  void hintStep();
  void showGuideFinger(engine::SceneObject& anchor);
  void hideEndedGuideFingers();
  static constexpr std::size_t kGuideFingersKept = 8;
  std::vector<engine::ObjectHandle> endedGuideFingers_;  // hints ended this frame, hidden in the next
  std::vector<engine::ObjectHandle> keptGuideFingers_;   // hidden, for the next hints
  void setVisibleExcept(std::size_t skipped, bool visible);
  void loadTrayPictures();

  // Painting (main_game_painting.cpp) and beads (main_game_beads.cpp).
  void paintingSetUp();
  void paintingStep();
  void beadsStep();
  // The click, the bead selection dropped and the bead tray's close; the finger's work is the polish again.
  void leaveBeadTray();
  // Trays, result and exit (main_game_popups.cpp).
  // The tray of curWork under the main canvas ("PopupManicure" or "PopupBeads"), or nullptr (none found, or
  // no tray work).
  engine::SceneObject* currentTray();
  // Opens the exit confirmation with `kind` (popupKind) and stops game time.
  void openExitConfirmation(int kind);

  // The painting package's input relay on PaintContainer, or nullptr.
  engine::PaintInputRelay* paintRelay() const;
  void setTool(engine::PaintTool tool);
  // The colours of the current stage's polishes.
  const std::vector<engine::Color>& stageColors();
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
  // The tray's "ImgEraser" (under the main canvas) and the cursor's, or nullptr.
  engine::SceneObject* trayEraser();
  engine::SceneObject* cursorEraser() const;
  // Plays `state` on the bottle of polish `idx` ("MObject_<idx+1>"), when there is one with an animator.
  void playBottle(int idx, const std::string& state);
  // The open finger's beads; AccessError when no finger is open.
  BeadsItem& fingerBeads();
  // Removes bead `k` of the open finger, clears the selection and resets the sliders.
  void deleteBead(std::size_t k);
  // The primary pointer in this frame as the dispatcher handed it over; the painting and bead steps act on
  // it in the frame step, behind its gates (a transition, the pause, the back key).
  struct PointerFrame {
    std::int64_t frame = -1;
    bool wentDown = false, held = false, wentUp = false;
    engine::Vec2 position;
    engine::ObjectHandle bead;  // the topmost bead under the press
  };
  PointerFrame pointer_;
  // This frame's record (an empty one when the dispatcher handed nothing over this frame).
  const PointerFrame& pointerNow();
  void pickBead(engine::Vec2 screen, engine::SceneObject* bead);
  void dropBead();
  // Scratch lists for the collision queries, kept so that a frame allocates nothing.
  std::vector<engine::Collider2D*> hits_;
  // The trays closed by exePopup("close") and not opened since (two at the most).
  std::vector<ClosingTray> closingTrays_;
};

// Registers MainGameScript with its authored fields and the operations controls and content may call.
void registerMainGameScript(engine::ComponentRegistry& registry);

}  // namespace nail
