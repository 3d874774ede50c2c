// The guide runner: after each authored step the salon waits for the player to touch a named target; after a
// few idle seconds it shows a hint (the hint state on the step's object, or pointing fingers), and the touch
// plays the next authored animation. It also keeps the step number and fast mode.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/action_message.hpp"
#include "platform/handle.hpp"
#include "platform/scene.hpp"

namespace nail {

class MainGameScript;

// How a guide shows its hint and matches the touch (guideKind, field 2 of "guide"); other values show nothing
// and match nothing.
inline constexpr int kGuideHintState = 0;       // the hint state plays on the step's object
inline constexpr int kGuidePointAtChild = 1;    // a pointing finger at a child of the step's object
inline constexpr int kGuidePointAtFingers = 2;  // pointing fingers on the fingers not done yet
inline constexpr int kGuideNone = -1;           // no guide waits: no hint, no touch matched

// Fast mode (valFastMode) and the speed completed guides and effects play at in it.
inline constexpr int kFastModeOff = 0;
inline constexpr int kFastModeOn = 2;
inline constexpr float kFastSpeed = 3.0f;

// The skip buttons' argument to onBtnSkip.
inline constexpr int kSkipToStepEnd = 1;
inline constexpr int kSkipFastForward = 2;

// The steps (curStep): the care steps, each the object of the table that shows its hints, then the finger
// choices.
inline constexpr int kFoamStep = 1;
inline constexpr int kTowelStep = 2;
inline constexpr int kFileStep = 3;
inline constexpr int kPusherStep = 4;
inline constexpr int kCreamStep = 5;
inline constexpr int kFirstCareStep = kFoamStep;
inline constexpr int kLastCareStep = kCreamStep;
inline constexpr int kPolishChoiceStep = 6;  // also the finger choice object, which Next closes
inline constexpr int kBeadsChoiceStep = 7;

class GuideRunner {
 public:
  explicit GuideRunner(MainGameScript& salon);

  // Waits for the touch on the current guide's target: STAY, no hint showing, the first hint due next frame.
  void arm();
  // A "guide" record: arms it with the fields it gives (a failed record stops at the first it could not read;
  // the fields before keep their effect). In fast mode a guide of the step in force completes at once.
  void run(const GuideRecord& record);
  // The finger choice after a finger's work: polish fingers ("MPos") or bead fingers ("BPos"); other work
  // keeps the guide as it was.
  void fingerChoice(int work);
  // The hint timer, every frame in STAY.
  void step();
  // A touch hit the node named `hitName`: in STAY, completes the guide whose target it is (kinds 0 and 1) or
  // opens the touched finger (kind 2, "MPos_<n>").
  void touch(const std::string& hitName);
  // The player did what the guide asked: plays the next action on its object (at kFastSpeed in fast mode).
  void complete();
  // The skip buttons: kSkipToStepEnd plays the step's end, kSkipFastForward completes the guide in fast mode.
  void skip(int how);
  // The running hint has ended: the next one falls due after the idle time.
  void hintEnded();
  // Nothing waits for a touch any more (a finger opened, the finger work ended): the pointing fingers showing
  // go at once and no hint falls due until the next guide is armed.
  void stop();
  // A pointing finger whose hint has ended: hidden at the start of the next frame and shown again by a later
  // hint instead of a new copy of the template. False when no more are kept (the caller removes it).
  bool keepFinger(engine::SceneObject& finger);
  // Hides the fingers whose hints ended last frame; every frame, before anything else.
  void hideEndedFingers();

  // The step whose end a skip plays: step 3 goes through step 2's end, which leads into step 3 again from its
  // first guide.
  static int skipTarget(int step) { return step == kFileStep ? kTowelStep : step; }
  // The speed effects play at: kFastSpeed in fast mode.
  float effectSpeed() const { return fastMode_ == kFastModeOn ? kFastSpeed : 1.0f; }

  int curStep() const { return step_; }
  const std::string& nextAction() const { return nextAction_; }
  int nextActionMainObject() const { return nextObject_; }
  bool hintShowing() const { return hintShowing_; }
  int guideKind() const { return kind_; }
  const std::string& guideObjName() const { return target_; }
  const std::string& guideAction() const { return hint_; }
  float idleTime() const { return idle_; }
  int fastMode() const { return fastMode_; }

 private:
  void showFinger(engine::SceneObject& anchor);
  // The caption says what the guide in force waits for, or goes when nothing waits.
  void showCaption();
  void hideCaption();
  // The fingers showing for the hint in force go at once (kept for the next hints); the hint counts as ended.
  void hideShownFingers();

  MainGameScript& salon_;
  // 1..5 care steps, 6 polish finger choice, 7 bead finger choice; the index of the object showing the hints.
  int step_ = 0;
  // The state played when the guide completes, and the index of the object it plays on.
  std::string nextAction_;
  int nextObject_ = 0;
  // A hint is showing; no new hint starts until it reports its end.
  bool hintShowing_ = false;
  int kind_ = kGuideHintState;
  // The target: a node name (kinds 0 and 1) or a name prefix (kind 2: "MPos" or "BPos").
  std::string target_;
  // The hint: a state name (kind 0), a child name (kind 1) or the number of fingers as text (kind 2).
  std::string hint_;
  // Idle game seconds counted towards the next hint.
  float idle_ = 0;
  int fastMode_ = kFastModeOff;
  static constexpr std::size_t kFingersKept = 8;
  std::vector<engine::ObjectHandle> endedFingers_;  // hints ended this frame, hidden in the next
  std::vector<engine::ObjectHandle> keptFingers_;   // hidden, for the next hints
  std::vector<engine::ObjectHandle> shownFingers_;  // showing for the hint in force
};

}  // namespace nail
