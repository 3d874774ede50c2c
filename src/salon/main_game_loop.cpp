// The salon's set-up, frame step, state, fingers and buttons, visibility and background.
#include <optional>
#include <string>

#include "core/action_message.hpp"
#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/stage_catalogue.hpp"
#include "core/transition_script.hpp"
#include "platform/errors.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "salon/base_object_script.hpp"
#include "salon/exit_panel_words.hpp"
#include "salon/main_game_script.hpp"
#include "salon/step_caption.hpp"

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

// The relay on `node`, or nullptr (no node, or a node without one).
BaseObjectScript* relayOf(engine::SceneObject* node) {
  return node ? node->getComponent<BaseObjectScript>() : nullptr;
}

engine::Slider& requireSlider(const engine::Handle<engine::Slider>& slider, const char* field) {
  if (engine::Slider* s = slider.get()) return *s;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

}  // namespace

MainGameScript::MainGameScript() : guide_(*this), polish_(*this), beads_(*this), exit_(*this) {}

// ---------------------------------------------------------------------------------------------------------------
// The state.

void MainGameScript::handle(SalonEvent event) {
  if (std::optional<GAME_STATE> next = nextState(gameState_, event, pregameState_)) {
    // The exit confirmation remembers the state it was opened in, to return to it.
    if (event == SalonEvent::ExitOpened) pregameState_ = gameState_;
    setState(*next);
  }
}

void MainGameScript::setState(GAME_STATE state) {
  if (state == gameState_) return;
  gameState_ = state;
  runtime().trace().event("state", {{"object", object().name()}, {"name", stateName(state)}});
}

// ---------------------------------------------------------------------------------------------------------------
// Creation and first frame.

void MainGameScript::onCreate() {
  runtime().pointers().listen(*this, engine::PointerReach::Screen);
  Singleton<GameManager>::Instance(runtime()).InitStage();

  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(methodCallback(*this, &MainGameScript::TransitionFillCallback));
  transition.SetEndCallback(nullptr);
  if (transition.getTransitionMode() == 1) transition.startTransition(TransitionKind::Reveal, "");

  noteLaterPictures();
  polish_.setUp();
  // The sliders may outlive the controller while the scene is taken apart: the listeners hold a handle.
  const engine::Handle<MainGameScript> self = engine::handleOf(this);
  requireSlider(BrushSizeSlider, "BrushSizeSlider").addListener([self](float v) {
    if (MainGameScript* mg = self.get()) mg->OnBrushSizeSlider(v);
  });
  requireSlider(BeadsRotationSlider, "BeadsRotationSlider").addListener([self](float v) {
    if (MainGameScript* mg = self.get()) mg->OnBeadsRotationSlider(v);
  });
  requireSlider(BeadsSizeSlider, "BeadsSizeSlider").addListener([self](float v) {
    if (MainGameScript* mg = self.get()) mg->OnBeadsSizeSlider(v);
  });
}

void MainGameScript::noteLaterPictures() {
  engine::Runtime& rt = runtime();
  if (!rt.services().resources) return;
  engine::Resources& store = rt.resources();
  store.noteAhead(backgroundPath(1));
  for (const auto& root : rt.roots())
    if (root)
      root->walk([](engine::SceneObject& o) {
        if (const ExitPanelWords* words = o.getComponent<ExitPanelWords>()) words->notePictures();
        if (const StepCaption* caption = o.getComponent<StepCaption>()) caption->notePictures();
      });
  // Only a hint: a stage or catalogue that is wrong is reported where the salon first reads it.
  try {
    const Stage& stage = StageCatalogue::of(rt).stage(Singleton<GameManager>::Instance(rt).GameStage);
    for (const StagePolish& polish : stage.polishes) {
      store.noteAhead(polish.bottle);
      store.noteAhead(polish.brush);
    }
    for (const std::string& shape : stage.beads)
      store.noteAhead(shape);
  } catch (const std::exception&) {
  }
}

void MainGameScript::onStart() {
  readSceneMessages();
  Singleton<SoundManager>::Instance(runtime()).playMusic("playbgm");
  GameInit();
  // The nails are set up by now (their surfaces are enabled with the scene): their history starts bare.
  recorder_ = std::make_unique<HandRecorder>(*this);
}

void MainGameScript::onDestroy() {
  recorder_.reset();
}

void MainGameScript::GameInit() {
  // Arms the guide (STAY, kind 0 on "FoamObject", "ani1" next on object 1, step 1) and, object 1 being a care
  // step, shows the skip buttons.
  setAniAction(kFirstGuide);
  beads_.loadShapes();
  polish_.loadPolishes();
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step.

void MainGameScript::onUpdate() {
  // Last frame's bead changes, and this frame's from the controls, before the frame step makes more.
  if (recorder_) recorder_->noteBeads();
  putClosedTraysAway();
  guide_.hideEndedFingers();
  beads_.stepFade();
  if (Singleton<TransitionScript>::Instance(runtime()).getTransition()) return;
  if (runtime().input().backWentDown()) {
    backButton();
    return;
  }
  switch (gameState_) {
    case GAME_STATE::BEADSING:
      beads_.step();
      break;
    case GAME_STATE::PAINTING:
      polish_.step();
      break;
    case GAME_STATE::STAY:
      guide_.step();
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The guide, the fingers and the buttons.

void MainGameScript::touchGuide(const std::string& hitName) {
  guide_.touch(hitName);
}

bool MainGameScript::keepGuideFinger(engine::SceneObject& finger) {
  return guide_.keepFinger(finger);
}

void MainGameScript::setGuideEnd() {
  guide_.complete();
}

void MainGameScript::setManicure(int idx) {
  guide_.stop();
  setVisible(BtnNext, false);
  curWork_ = kWorkPolish;
  polish_.newFinger();
  handle(SalonEvent::FingerOpened);
  BaseObjectScript* relay = relayOf(tableObject(kHandIndex, "finger " + std::to_string(idx)));
  if (!relay) return;
  if (idx < 1 || idx > 5)
    throw engine::AccessError("setManicure: finger " + std::to_string(idx) + " is not 1 to 5");
  Singleton<GameManager>::Instance(runtime()).bManicure[static_cast<std::size_t>(idx - 1)] = true;
  currentFingeridx_ = idx;
  polish_.paintOnlyNail(idx);
  // Its events open the polish tray ("func/PopupAni/open").
  relay->setPlayAni("finger" + std::to_string(idx) + "Open");
}

void MainGameScript::closeManicure(int idx) {
  if (BaseObjectScript* relay = relayOf(tableObject(kHandIndex, "finger " + std::to_string(idx)))) {
    handle(SalonEvent::FingerClosing);
    // Its events end with "func/FingerEnd", which returns to the finger choice.
    relay->setPlayAni("finger" + std::to_string(idx) + "Close");
    setVisible(ButtonBack, true);
  }
  setVisible(BrushSizeObject.get(), false);
  setVisible(TouchManicure.get(), false);
}

void MainGameScript::FingerGuide() {
  guide_.fingerChoice(curWork_);
  curWork_ = kWorkNone;
  const auto& begun = Singleton<GameManager>::Instance(runtime()).bManicure;
  for (bool b : begun)
    if (b) {
      setVisible(BtnNext, true);
      break;
    }
  if (engine::PaintInputRelay* relay = polish_.relay()) relay->setEnabled(false);
}

void MainGameScript::btnNext(int) {
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  beads_.deselect();
  setVisible(BtnNext, false);
  guide_.stop();
  // The state does not change here: object 6's "close" carries the messages that follow.
  setAniAction("nextani/6//close");
}

void MainGameScript::onBtnSkip(int val) {
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  guide_.skip(val);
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
