// The salon's set-up, frame step, guide and hints, skip and fast-forward, finger open and close, visibility
// and background.
#include <string>

#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "flow/transition_script.hpp"
#include "platform/errors.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "salon/action_message.hpp"
#include "salon/base_object_script.hpp"
#include "salon/main_game_script.hpp"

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
// Creation and first frame.

void MainGameScript::onCreate() {
  arrayBeads.assign(5, BeadsItem{});
  Singleton<GameManager>::Instance(runtime()).InitStage();

  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(methodCallback(*this, &MainGameScript::TransitionFillCallback));
  transition.SetEndCallback(nullptr);
  if (transition.getTransitionMode() == 1) transition.startTransition(1, "");

  paintingSetUp();
}

void MainGameScript::onStart() {
  Singleton<SoundManager>::Instance(runtime()).Play("playbgm", false, false, 0, nullptr, 1.0f);
  GameInit();
}

void MainGameScript::GameInit() {
  bGuideIng = false;
  gameState = GAME_STATE::STAY;
  DelayTime = maxDelayTime;
  guideKind = 0;
  guideObjName = "FoamObject";
  guideAction = "FoamShake";
  curStep = 1;
  nextActionMainObject = 1;
  nextAction = "ani1";
  // Sets the same values again and, object 1 being a care step, shows the skip buttons.
  setAniAction(kFirstGuide);
  loadTrayPictures();
}

void MainGameScript::loadTrayPictures() {
  const int stage = Singleton<GameManager>::Instance(runtime()).GameStage + 1;
  engine::Resources& store = runtime().resources();
  // The trays list what the scene authors: six shapes and ten polishes in the full salon.
  for (std::size_t i = 0; i < ImageBeads.size() && i < 6; ++i) {
    auto& image = listEntry(ImageBeads, i, "ImageBeads").requireComponent<engine::UIImage>();
    image.sprite =
        store.picture("MainGame/Beads/Thema_Biz_" + std::to_string(stage) + "_" + std::to_string(i + 1));
    image.color = {1, 1, 1, 1};
  }
  for (std::size_t i = 0; i < ManicureObjects.size() && i < 10; ++i) {
    const std::string suffix = std::to_string(stage) + "_" + std::to_string(i + 1);
    engine::SceneObject& item = listEntry(ManicureObjects, i, "ManicureObjects");
    if (engine::SceneObject* bottle = item.findInSubtree("ImgPolish"))
      bottle->requireComponent<engine::UIImage>().sprite =
          store.picture("MainGame/Manicure/nailpolish_" + suffix);
    if (engine::SceneObject* brush = item.findInSubtree("ImgBrush"))
      brush->requireComponent<engine::UIImage>().sprite =
          store.picture("MainGame/Manicure/nailpolish_brush_" + suffix);
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step.

void MainGameScript::onUpdate() {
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
  const std::string where = "hint of step " + std::to_string(curStep);
  switch (guideKind) {
    case 0: {
      bGuideIng = true;
      if (BaseObjectScript* relay = relayOf(tableObject(curStep, where))) relay->setPlayAni(guideAction);
      break;
    }
    case 1: {
      bGuideIng = true;
      engine::SceneObject* anchor = findChildObject(tableObject(curStep, where), guideAction);
      if (!anchor) throw engine::ContentError(where + ": no hint anchor '" + guideAction + "'");
      showGuideFinger(*anchor);
      break;
    }
    case 2: {
      bGuideIng = true;
      std::optional<int> count = parseActionInt(guideAction);
      if (!count)
        throw engine::ContentError(where + ": finger count '" + guideAction + "' is not a whole number");
      GameManager& gm = Singleton<GameManager>::Instance(runtime());
      const auto& done = curStep == 7 ? gm.bBeads : gm.bManicure;
      for (int i = 0; i < *count; ++i) {
        if (static_cast<std::size_t>(i) >= done.size())
          throw engine::ContentError(where + ": finger count " + guideAction + " exceeds the five fingers");
        if (done[static_cast<std::size_t>(i)]) continue;
        const std::string name = guideObjName + "_" + std::to_string(i + 1);
        engine::SceneObject* anchor = findChildObject(tableObject(curStep, where), name);
        if (!anchor) throw engine::ContentError(where + ": no finger anchor '" + name + "'");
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
  runtime().instantiate(*guideTemplates[0], anchor.position());
}

// ---------------------------------------------------------------------------------------------------------------
// Guide completion, fingers and buttons.

void MainGameScript::setGuideEnd() {
  gameState = GAME_STATE::ANIMATIONING;
  const std::string where = "completed guide '" + nextAction + "'";
  if (BaseObjectScript* relay = relayOf(tableObject(nextActionMainObject, where)))
    relay->setPlayAni(nextAction, valFastMode == 2 ? 3.0f : 1.0f);
  if (valFastMode == 0) BtnSkipShow(false);
}

void MainGameScript::setManicure(int idx) {
  setVisible(BtnNext, false);
  curWork = 1;
  firstManicure = true;
  curcolorIdx = -2;
  gameState = GAME_STATE::ANIMATIONING;
  BaseObjectScript* relay = relayOf(tableObject(0, "finger " + std::to_string(idx)));
  if (!relay) return;
  if (idx < 1 || idx > 5)
    throw engine::AccessError("setManicure: finger " + std::to_string(idx) + " is not 1 to 5");
  Singleton<GameManager>::Instance(runtime()).bManicure[static_cast<std::size_t>(idx - 1)] = true;
  currentFingeridx = idx;
  // Its events open the polish tray ("func/PopupAni/open").
  relay->setPlayAni("finger" + std::to_string(idx) + "Open");
}

void MainGameScript::closeManicure(int idx) {
  if (BaseObjectScript* relay = relayOf(tableObject(0, "finger " + std::to_string(idx)))) {
    gameState = GAME_STATE::ANIMATIONING;
    // Its events end with "func/FingerEnd", which returns to the finger choice.
    relay->setPlayAni("finger" + std::to_string(idx) + "Close");
    setVisible(ButtonBack, true);
  }
  setVisible(BrushSizeObject.get(), false);
  setVisible(TouchManicure.get(), false);
}

void MainGameScript::FingerGuide() {
  gameState = GAME_STATE::STAY;
  DelayTime = maxDelayTime;
  bGuideIng = false;
  if (curWork == 1) {
    curStep = 6;
    guideKind = 2;
    guideObjName = "MPos";
    guideAction = "5";
  } else if (curWork == 2) {
    curStep = 7;
    guideKind = 2;
    guideObjName = "BPos";
    guideAction = "5";
  }
  curWork = -1;
  const auto& begun = Singleton<GameManager>::Instance(runtime()).bManicure;
  for (bool b : begun)
    if (b) {
      setVisible(BtnNext, true);
      break;
    }
  // The painting input is switched off here too, once the painting package provides it (painting set-up).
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
  if (val == 2) {
    valFastMode = 2;
    BtnSkipShow(false);
    setGuideEnd();
  } else if (val == 1) {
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
  setVisibleExcept(0, true);
}

void MainGameScript::hideObject() {
  setVisibleExcept(0, false);
}

void MainGameScript::dryerShowObject() {
  setVisibleExcept(10, true);
}

void MainGameScript::dryerHideObject() {
  setVisibleExcept(10, false);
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
