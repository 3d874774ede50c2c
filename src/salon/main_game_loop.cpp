// The salon's set-up, frame step, guide and hints, skip and fast-forward, finger open and close, visibility
// and background.
#include <algorithm>
#include <optional>
#include <string>

#include "core/action_message.hpp"
#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "salon/base_object_script.hpp"
#include "salon/main_game_script.hpp"
#include "salon/touch_manicure_script.hpp"

namespace nail {

namespace {

// The stage's first guide: touch the foam bottle, hint "FoamShake", then object 1 plays "ani1".
constexpr const char* kFirstGuide = "guide/1/0/FoamObject/FoamShake/nextani/1//ani1";

void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

template <class T>
void setVisible(const engine::Handle<T>& component, bool visible) {
  if (T* c = component.get()) c->object().setActive(visible);
}

// Entry `i` of the authored list `field`; an empty or destroyed entry is an error that names it.
engine::SceneObject& listEntry(const std::vector<engine::ObjectHandle>& list, std::size_t i,
                               const char* field) {
  engine::SceneObject* o = list[i].get();
  if (!o)
    throw engine::AccessError(std::string("MainGameScript.") + field + "[" + std::to_string(i) +
                              "] is empty or destroyed");
  return *o;
}

// The relay on `node`, or nullptr (no node, or a node without one).
BaseObjectScript* relayOf(engine::SceneObject* node) {
  return node ? node->getComponent<BaseObjectScript>() : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The state.

std::string_view stateName(GAME_STATE state) {
  switch (state) {
    case GAME_STATE::NONE:
      return "NONE";
    case GAME_STATE::STAY:
      return "STAY";
    case GAME_STATE::AUTOMOVING:
      return "AUTOMOVING";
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
  return "?";
}

void MainGameScript::setState(GAME_STATE state) {
  if (state == gameState) return;
  gameState = state;
  runtime().trace().event("state", {{"object", object().name()}, {"name", stateName(state)}});
}

// ---------------------------------------------------------------------------------------------------------------
// Creation and first frame.

void MainGameScript::onCreate() {
  runtime().pointers().listen(*this, engine::PointerReach::Screen);
  arrayBeads.assign(5, BeadsItem{});
  Singleton<GameManager>::Instance(runtime()).InitStage();

  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(methodCallback(*this, &MainGameScript::TransitionFillCallback));
  transition.SetEndCallback(nullptr);
  if (transition.getTransitionMode() == 1) transition.startTransition(1, "");

  paintingSetUp();
}

void MainGameScript::onStart() {
  readSceneMessages();
  endedGuideFingers_.reserve(kGuideFingersKept);
  keptGuideFingers_.reserve(kGuideFingersKept);
  Singleton<SoundManager>::Instance(runtime()).Play("playbgm", false, false, 0, nullptr, 1.0f);
  GameInit();
}

void MainGameScript::GameInit() {
  // Arms the guide (STAY, kind 0 on "FoamObject", "ani1" next on object 1, step 1) and, object 1 being a care
  // step, shows the skip buttons.
  setAniAction(kFirstGuide);
  loadTrayPictures();
}

void MainGameScript::loadTrayPictures() {
  const int stage = Singleton<GameManager>::Instance(runtime()).GameStage;
  engine::Resources& store = runtime().resources();
  // The trays list what the scene authors: six shapes and ten polishes in the full salon.
  for (std::size_t i = 0; i < ImageBeads.size() && i < static_cast<std::size_t>(kBeadShapes); ++i) {
    auto& image = listEntry(ImageBeads, i, "ImageBeads").requireComponent<engine::UIImage>();
    image.sprite = store.picture(beadPicture(stage, static_cast<int>(i)));
    image.color = {1, 1, 1, 1};
  }
  for (std::size_t i = 0; i < ManicureObjects.size() && i < static_cast<std::size_t>(kTrayPolishes); ++i) {
    engine::SceneObject& item = listEntry(ManicureObjects, i, "ManicureObjects");
    if (engine::SceneObject* bottle = item.findInSubtree("ImgPolish"))
      bottle->requireComponent<engine::UIImage>().sprite =
          store.picture(polishPicture(stage, static_cast<int>(i)));
    if (engine::SceneObject* brush = item.findInSubtree("ImgBrush"))
      brush->requireComponent<engine::UIImage>().sprite =
          store.picture(TouchManicureScript::brushPicture(stage, static_cast<int>(i)));
  }
}

std::string MainGameScript::beadPicture(int stage, int idx) {
  return "MainGame/Beads/Thema_Biz_" + std::to_string(stage + 1) + "_" + std::to_string(idx + 1);
}

std::string MainGameScript::polishPicture(int stage, int idx) {
  return "MainGame/Manicure/nailpolish_" + std::to_string(stage + 1) + "_" + std::to_string(idx + 1);
}

std::vector<std::string> MainGameScript::trayPictures(int stage) {
  std::vector<std::string> paths;
  for (int i = 0; i < kBeadShapes; ++i)
    paths.push_back(beadPicture(stage, i));
  for (int i = 0; i < kTrayPolishes; ++i) {
    paths.push_back(polishPicture(stage, i));
    paths.push_back(TouchManicureScript::brushPicture(stage, i));
  }
  return paths;
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step.

void MainGameScript::onUpdate() {
  putClosedTraysAway();
  hideEndedGuideFingers();
  if (Singleton<TransitionScript>::Instance(runtime()).getTransition() || isPause) return;
  if (runtime().input().backWentDown()) {
    backButton();
    return;
  }
  switch (gameState) {
    case GAME_STATE::BEADSING:
      beadsStep();
      break;
    case GAME_STATE::PAINTING:
      paintingStep();
      break;
    case GAME_STATE::STAY:
      hintStep();
      break;
    default:
      break;
  }
}

void MainGameScript::hintStep() {
  if (bGuideIng) return;
  DelayTime += runtime().clock().deltaTime();
  if (DelayTime <= maxDelayTime) return;
  // Named only in an error, so that a hint makes no string.
  auto where = [this] { return "hint of step " + std::to_string(curStep); };
  switch (guideKind) {
    case kGuideHintState: {
      bGuideIng = true;
      if (BaseObjectScript* relay = relayOf(tableObjectOr(curStep, where))) relay->setPlayAni(guideAction);
      break;
    }
    case kGuidePointAtChild: {
      bGuideIng = true;
      engine::SceneObject* anchor = findChildObject(tableObjectOr(curStep, where), guideAction);
      if (!anchor) throw engine::ContentError(where() + ": no hint anchor '" + guideAction + "'");
      showGuideFinger(*anchor);
      break;
    }
    case kGuidePointAtFingers: {
      bGuideIng = true;
      std::optional<int> count = parseActionInt(guideAction);
      if (!count)
        throw engine::ContentError(where() + ": finger count '" + guideAction + "' is not a whole number");
      GameManager& gm = Singleton<GameManager>::Instance(runtime());
      const auto& done = curStep == kBeadsChoiceStep ? gm.bBeads : gm.bManicure;
      for (int i = 0; i < *count; ++i) {
        if (static_cast<std::size_t>(i) >= done.size())
          throw engine::ContentError(where() + ": finger count " + guideAction + " exceeds the five fingers");
        if (done[static_cast<std::size_t>(i)]) continue;
        const std::string name = guideObjName + "_" + std::to_string(i + 1);
        engine::SceneObject* anchor = findChildObject(tableObjectOr(curStep, where), name);
        if (!anchor) throw engine::ContentError(where() + ": no finger anchor '" + name + "'");
        showGuideFinger(*anchor);
      }
      break;
    }
    default:
      break;
  }
}

void MainGameScript::showGuideFinger(engine::SceneObject& anchor) {
  if (guideTemplates.empty() || !guideTemplates[0])
    throw engine::ContentError("MainGameScript.guideTemplates has no pointing-finger guide (entry 0)");
  // A kept finger comes back as a fresh copy would: placed, shown, its effect played from the next frame
  // (TouchEffect), with no trace of its own beyond the effect's.
  while (!keptGuideFingers_.empty()) {
    engine::ObjectHandle kept = keptGuideFingers_.back();
    keptGuideFingers_.pop_back();
    if (engine::SceneObject* finger = kept.get(); finger && !finger->isDestroyPending()) {
      finger->setPosition(anchor.position());
      finger->setActiveUntraced(true);
      return;
    }
  }
  runtime().instantiate(*guideTemplates[0], anchor.position());
}

bool MainGameScript::keepGuideFinger(engine::SceneObject& finger) {
  if (endedGuideFingers_.size() + keptGuideFingers_.size() >= kGuideFingersKept) return false;
  endedGuideFingers_.push_back(finger.handle());
  return true;
}

void MainGameScript::hideEndedGuideFingers() {
  // Hidden here rather than from inside the view's completion call that ended them, as a removal would be.
  for (const engine::ObjectHandle& ended : endedGuideFingers_)
    if (engine::SceneObject* finger = ended.get(); finger && !finger->isDestroyPending()) {
      finger->setActiveUntraced(false);
      keptGuideFingers_.push_back(ended);
    }
  endedGuideFingers_.clear();
}

// ---------------------------------------------------------------------------------------------------------------
// Guide completion, fingers and buttons.

void MainGameScript::armGuide() {
  // So the first hint falls due on the next frame spent in STAY.
  setState(GAME_STATE::STAY);
  bGuideIng = false;
  DelayTime = maxDelayTime;
}

void MainGameScript::touchGuide(const std::string& hitName) {
  if (gameState != GAME_STATE::STAY) return;
  switch (guideKind) {
    case kGuideHintState:
    case kGuidePointAtChild:
      if (hitName == guideObjName) setGuideEnd();
      break;
    case kGuidePointAtFingers: {
      const std::vector<std::string> pieces = splitMessage(hitName, "_");
      if (pieces[0] != guideObjName) break;
      // The bead fingers' targets match but open nothing: the bead work is started by its tray.
      if (pieces[0] == "MPos") {
        std::optional<int> finger = pieces.size() > 1 ? parseActionInt(pieces[1]) : std::nullopt;
        if (!finger)
          throw engine::ContentError("touch test: finger target '" + hitName + "' has no finger number");
        setManicure(*finger);
      }
      break;
    }
    default:
      break;
  }
}

void MainGameScript::setGuideEnd() {
  setState(GAME_STATE::ANIMATIONING);
  auto where = [this] { return "completed guide '" + nextAction + "'"; };
  if (BaseObjectScript* relay = relayOf(tableObjectOr(nextActionMainObject, where)))
    relay->setPlayAni(nextAction, valFastMode == kFastModeOn ? kFastSpeed : 1.0f);
  if (valFastMode == kFastModeOff) BtnSkipShow(false);
}

void MainGameScript::setManicure(int idx) {
  setVisible(BtnNext, false);
  curWork = kWorkPolish;
  firstManicure = true;
  curcolorIdx = kNoColor;
  setState(GAME_STATE::ANIMATIONING);
  BaseObjectScript* relay = relayOf(tableObject(kHandIndex, "finger " + std::to_string(idx)));
  if (!relay) return;
  if (idx < 1 || idx > 5)
    throw engine::AccessError("setManicure: finger " + std::to_string(idx) + " is not 1 to 5");
  Singleton<GameManager>::Instance(runtime()).bManicure[static_cast<std::size_t>(idx - 1)] = true;
  currentFingeridx = idx;
  // Its events open the polish tray ("func/PopupAni/open").
  relay->setPlayAni("finger" + std::to_string(idx) + "Open");
}

void MainGameScript::closeManicure(int idx) {
  if (BaseObjectScript* relay = relayOf(tableObject(kHandIndex, "finger " + std::to_string(idx)))) {
    setState(GAME_STATE::ANIMATIONING);
    // Its events end with "func/FingerEnd", which returns to the finger choice.
    relay->setPlayAni("finger" + std::to_string(idx) + "Close");
    setVisible(ButtonBack, true);
  }
  setVisible(BrushSizeObject.get(), false);
  setVisible(TouchManicure.get(), false);
}

void MainGameScript::FingerGuide() {
  armGuide();
  if (curWork == kWorkPolish) {
    curStep = kPolishChoiceStep;
    guideKind = kGuidePointAtFingers;
    guideObjName = "MPos";
    guideAction = "5";
  } else if (curWork == kWorkBeads) {
    curStep = kBeadsChoiceStep;
    guideKind = kGuidePointAtFingers;
    guideObjName = "BPos";
    guideAction = "5";
  }
  curWork = kWorkNone;
  const auto& begun = Singleton<GameManager>::Instance(runtime()).bManicure;
  for (bool b : begun)
    if (b) {
      setVisible(BtnNext, true);
      break;
    }
  if (engine::PaintInputRelay* relay = paintRelay()) relay->setEnabled(false);
}

void MainGameScript::btnNext(int) {
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  hitObject = {};
  setVisible(BtnNext, false);
  // The state does not change here: object 6's "close" carries the messages that follow.
  setAniAction("nextani/6//close");
}

void MainGameScript::onBtnSkip(int val) {
  if (isPause) return;
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  if (val == kSkipFastForward) {
    valFastMode = kFastModeOn;
    BtnSkipShow(false);
    setGuideEnd();
  } else if (val == kSkipToStepEnd) {
    // The state stays STAY until the end's records arm the next guide, but no hint may show meanwhile: one
    // falling due in this frame (the first hint, when the screen has just uncovered) would play over the
    // step's end and hold the step for good.
    bGuideIng = true;
    // Step 3's skip goes through step 2's end, which leads into step 3 again from its first guide.
    if (curStep == 3) curStep = 2;
    setAniAction("nextani/" + std::to_string(curStep) + "//end");
    BtnSkipShow(false);
  }
}

void MainGameScript::BtnSkipShow(bool show) {
  setVisible(BtnSkip, show);
  setVisible(BtnFastSkip, show);
}

// ---------------------------------------------------------------------------------------------------------------
// Visibility and background.

void MainGameScript::setVisibleExcept(std::size_t skipped, bool visible) {
  setVisible(ImageCushion.get(), visible);
  for (std::size_t i = 0; i < mainObjects.size(); ++i)
    if (i != skipped) setVisible(mainObjects[i].get(), visible);
}

void MainGameScript::showObject() {
  setVisibleExcept(kHandIndex, true);
}

void MainGameScript::hideObject() {
  setVisibleExcept(kHandIndex, false);
}

void MainGameScript::dryerShowObject() {
  setVisibleExcept(kDryerIndex, true);
}

void MainGameScript::dryerHideObject() {
  setVisibleExcept(kDryerIndex, false);
}

void MainGameScript::ChangeBG(int val) {
  if (!ImageBG) throw engine::AccessError("MainGameScript.ImageBG is not set");
  auto& renderer = ImageBG->requireComponent<engine::SpriteRenderer>();
  const std::string path = backgroundPath(val);
  renderer.sprite = path.empty() ? nullptr : runtime().resources().picture(path);
}

std::string MainGameScript::backgroundPath(int val) {
  return val == 0 ? "MainGame/BG" : val == 1 ? "MainGame/bg_zoom" : "";
}

}  // namespace nail
