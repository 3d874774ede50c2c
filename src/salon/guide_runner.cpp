// The guide: arming it, the hint timer and its pointing fingers, completing it by touch or fast mode, the
// finger choice and the skip buttons.
#include "salon/guide_runner.hpp"

#include <optional>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "platform/errors.hpp"
#include "platform/runtime.hpp"
#include "salon/base_object_script.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// The relay on `node`, or nullptr (no node, or a node without one).
BaseObjectScript* relayOf(engine::SceneObject* node) {
  return node ? node->getComponent<BaseObjectScript>() : nullptr;
}

}  // namespace

GuideRunner::GuideRunner(MainGameScript& salon) : salon_(salon) {
  endedFingers_.reserve(kFingersKept);
  keptFingers_.reserve(kFingersKept);
  shownFingers_.reserve(kFingersKept);
}

void GuideRunner::arm() {
  // So the first hint falls due on the next frame spent in STAY.
  salon_.handle(SalonEvent::GuideArmed);
  hintShowing_ = false;
  idle_ = salon_.maxDelayTime;
}

void GuideRunner::run(const GuideRecord& r) {
  arm();
  if (!r.kind) return;
  kind_ = *r.kind;
  if (!r.target) return;
  target_ = *r.target;
  if (!r.hint) return;
  hint_ = *r.hint;
  if (r.nextObject) nextObject_ = *r.nextObject;
  if (r.nextState) nextAction_ = *r.nextState;
  if (!r.step) return;

  const bool careStep = nextObject_ >= kFirstCareStep && nextObject_ <= kLastCareStep;
  bool waits = true;
  if (fastMode_ != kFastModeOff) {
    // In fast mode the step's own remaining guides complete at once; the first guide of another object ends
    // it.
    if (step_ == nextObject_) {
      complete();
      waits = false;
    } else {
      fastMode_ = kFastModeOff;
      if (careStep) salon_.BtnSkipShow(true);
    }
  } else if (careStep) {
    salon_.BtnSkipShow(true);
  }
  if (waits) showCaption();

  step_ = *r.step;
}

void GuideRunner::fingerChoice(int work) {
  arm();
  if (work == kWorkPolish) {
    step_ = kPolishChoiceStep;
    kind_ = kGuidePointAtFingers;
    target_ = "MPos";
    hint_ = "5";
  } else if (work == kWorkBeads) {
    step_ = kBeadsChoiceStep;
    kind_ = kGuidePointAtFingers;
    target_ = "BPos";
    hint_ = "5";
  }
  showCaption();
}

void GuideRunner::step() {
  if (hintShowing_) return;
  idle_ += salon_.runtime().clock().deltaTime();
  if (idle_ <= salon_.maxDelayTime) return;
  // Named only in an error, so that a hint makes no string.
  auto where = [this] { return "hint of step " + std::to_string(step_); };
  switch (kind_) {
    case kGuideHintState: {
      hintShowing_ = true;
      if (BaseObjectScript* relay = relayOf(salon_.tableObjectOr(step_, where))) relay->setPlayAni(hint_);
      break;
    }
    case kGuidePointAtChild: {
      hintShowing_ = true;
      engine::SceneObject* anchor = salon_.findChildObject(salon_.tableObjectOr(step_, where), hint_);
      if (!anchor) throw engine::ContentError(where() + ": no hint anchor '" + hint_ + "'");
      showFinger(*anchor);
      break;
    }
    case kGuidePointAtFingers: {
      hintShowing_ = true;
      std::optional<int> count = parseActionInt(hint_);
      if (!count)
        throw engine::ContentError(where() + ": finger count '" + hint_ + "' is not a whole number");
      GameManager& gm = Singleton<GameManager>::Instance(salon_.runtime());
      const auto& done = step_ == kBeadsChoiceStep ? gm.bBeads : gm.bManicure;
      for (int i = 0; i < *count; ++i) {
        if (static_cast<std::size_t>(i) >= done.size())
          throw engine::ContentError(where() + ": finger count " + hint_ + " exceeds the five fingers");
        // A finger already begun cannot be chosen again, and the bead fingers open nothing when touched.
        if (done[static_cast<std::size_t>(i)] || target_ != "MPos") continue;
        const std::string name = target_ + "_" + std::to_string(i + 1);
        engine::SceneObject* anchor = salon_.findChildObject(salon_.tableObjectOr(step_, where), name);
        if (!anchor) throw engine::ContentError(where() + ": no finger anchor '" + name + "'");
        showFinger(*anchor);
      }
      break;
    }
    default:
      break;
  }
}

void GuideRunner::showFinger(engine::SceneObject& anchor) {
  const std::vector<engine::TemplateRef>& templates = salon_.guideTemplates;
  if (templates.empty() || !templates[0])
    throw engine::ContentError("MainGameScript.guideTemplates has no pointing-finger guide (entry 0)");
  // A kept finger comes back as a fresh copy would: placed, shown, its effect played from the next frame
  // (TouchEffect), with no trace of its own beyond the effect's.
  while (!keptFingers_.empty()) {
    engine::ObjectHandle kept = keptFingers_.back();
    keptFingers_.pop_back();
    if (engine::SceneObject* finger = kept.get(); finger && !finger->isDestroyPending()) {
      finger->setPosition(anchor.position());
      finger->setActiveUntraced(true);
      shownFingers_.push_back(kept);
      return;
    }
  }
  shownFingers_.push_back(salon_.runtime().instantiate(*templates[0], anchor.position()).handle());
}

bool GuideRunner::keepFinger(engine::SceneObject& finger) {
  std::erase(shownFingers_, finger.handle());
  if (endedFingers_.size() + keptFingers_.size() >= kFingersKept) return false;
  endedFingers_.push_back(finger.handle());
  return true;
}

void GuideRunner::hideEndedFingers() {
  // Hidden here rather than from inside the view's completion call that ended them, as a removal would be.
  for (const engine::ObjectHandle& ended : endedFingers_)
    if (engine::SceneObject* finger = ended.get(); finger && !finger->isDestroyPending()) {
      finger->setActiveUntraced(false);
      keptFingers_.push_back(ended);
    }
  endedFingers_.clear();
}

void GuideRunner::touch(const std::string& hitName) {
  if (salon_.gameState() != GAME_STATE::STAY) return;
  switch (kind_) {
    case kGuideHintState:
    case kGuidePointAtChild:
      if (hitName == target_) complete();
      break;
    case kGuidePointAtFingers: {
      const std::vector<std::string> pieces = splitMessage(hitName, "_");
      if (pieces[0] != target_) break;
      // The bead fingers' targets match but open nothing: the bead work is started by its tray.
      if (pieces[0] == "MPos") {
        std::optional<int> finger = pieces.size() > 1 ? parseActionInt(pieces[1]) : std::nullopt;
        if (!finger)
          throw engine::ContentError("touch test: finger target '" + hitName + "' has no finger number");
        salon_.setManicure(*finger);
      }
      break;
    }
    default:
      break;
  }
}

void GuideRunner::complete() {
  salon_.handle(SalonEvent::GuideCompleted);
  hideCaption();
  // Done with: its pointing finger goes with the touch.
  hideShownFingers();
  auto where = [this] { return "completed guide '" + nextAction_ + "'"; };
  if (BaseObjectScript* relay = relayOf(salon_.tableObjectOr(nextObject_, where)))
    relay->setPlayAni(nextAction_, effectSpeed());
  if (fastMode_ == kFastModeOff) salon_.BtnSkipShow(false);
}

void GuideRunner::skip(int how) {
  if (how == kSkipFastForward) {
    fastMode_ = kFastModeOn;
    salon_.BtnSkipShow(false);
    complete();
  } else if (how == kSkipToStepEnd) {
    // The state stays STAY until the end's records arm the next guide, but no hint may show meanwhile: one
    // falling due in this frame (the first hint, when the screen has just uncovered) would play over the
    // step's end and hold the step for good.
    hintShowing_ = true;
    hideCaption();
    step_ = skipTarget(step_);
    salon_.setAniAction("nextani/" + std::to_string(step_) + "//end");
    salon_.BtnSkipShow(false);
  }
}

void GuideRunner::stop() {
  kind_ = kGuideNone;
  hideShownFingers();
  hideCaption();
}

void GuideRunner::showCaption() {
  if (StepCaption* caption = salon_.Caption.get()) caption->showFor(target_);
}

void GuideRunner::hideCaption() {
  if (StepCaption* caption = salon_.Caption.get()) caption->hide();
}

void GuideRunner::hideShownFingers() {
  hintShowing_ = false;
  idle_ = 0;
  for (const engine::ObjectHandle& shown : shownFingers_)
    if (engine::SceneObject* finger = shown.get(); finger && !finger->isDestroyPending()) {
      finger->setActiveUntraced(false);
      if (keptFingers_.size() < kFingersKept)
        keptFingers_.push_back(shown);
      else
        salon_.runtime().destroy(*finger);
    }
  shownFingers_.clear();
}

void GuideRunner::hintEnded() {
  hintShowing_ = false;
  idle_ = 0;
}

}  // namespace nail
