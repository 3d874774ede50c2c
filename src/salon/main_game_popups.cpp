// The work trays and the controls bound to them, back, and the result's and the exit confirmation's
// operations.
#include <string>

#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/animator.hpp"
#include "platform/control.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

// Plays `state` on the animator of `node` from its start; nothing when the node has no animator.
void playOn(engine::SceneObject& node, const std::string& state) {
  if (auto* animator = node.getComponent<engine::Animator>()) animator->play(state);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// The work trays.

const char* MainGameScript::trayName(WorkTray tray) {
  return tray == WorkTray::Beads ? "PopupBeads" : "PopupManicure";
}

engine::SceneObject* MainGameScript::trayNode(WorkTray tray) {
  return getObject(kCanvasIndex, trayName(tray));
}

std::optional<WorkTray> MainGameScript::currentTray() const {
  if (curWork_ == kWorkBeads) return WorkTray::Beads;
  if (curWork_ == kWorkPolish) return WorkTray::Polish;
  return std::nullopt;
}

void MainGameScript::showPopup(bool bShow) {
  const std::optional<WorkTray> work = currentTray();
  if (!work) return;
  engine::SceneObject* tray = trayNode(*work);
  setVisible(tray, bShow);
  if (tray && bShow) reopenTray(*tray);
}

void MainGameScript::exePopup(const std::string& ani) {
  const std::optional<WorkTray> work = currentTray();
  if (!work) return;
  if (ani == "open")
    openWorkTray(*work);
  else
    playTray(*work, ani);
}

void MainGameScript::openWorkTray(WorkTray tray) {
  playTray(tray, "open");
  if (StepCaption* caption = Caption.get()) caption->showFor(trayName(tray));
  // The tray's state follows its opening even when the scene has no tray to show.
  if (tray == WorkTray::Polish)
    polish_.opened();
  else
    beads_.opened();
}

void MainGameScript::closeWorkTray(WorkTray tray) {
  playTray(tray, "close");
  if (StepCaption* caption = Caption.get()) caption->hide();
}

void MainGameScript::playTray(WorkTray tray, const std::string& ani) {
  engine::SceneObject* node = trayNode(tray);
  if (!node) return;
  if (ani == "open") {
    node->setActive(true);
    reopenTray(*node);
  } else if (ani == "close") {
    // "close" only plays: the authored messages hide the tray ("func/hidePopup") or its animation takes it
    // out of view.
    closeTray(*node);
  }
  playOn(*node, ani);
}

// A closed tray's animation only takes it out of the 16:9 view; on a wider screen it would still show in the
// bars, and a press there (or on the tray sliding out) would choose a polish with no finger open. So its
// controls go off with the close, and the tray itself once the close has played.
void MainGameScript::closeTray(engine::SceneObject& tray) {
  for (const ClosingTray& closing : closingTrays_)
    if (closing.tray.get() == &tray) return;
  ClosingTray closing{tray.handle(), {}};
  tray.walk([&closing](engine::SceneObject& o) {
    for (const auto& component : o.components())
      if (component->enabled() && dynamic_cast<const engine::Control*>(component.get()))
        closing.controls.emplace_back(component);
  });
  for (const auto& control : closing.controls)
    control->setEnabled(false);
  closingTrays_.push_back(std::move(closing));
}

void MainGameScript::reopenTray(engine::SceneObject& tray) {
  for (auto it = closingTrays_.begin(); it != closingTrays_.end(); ++it) {
    if (it->tray.get() != &tray) continue;
    for (const auto& control : it->controls)
      if (engine::Component* c = control.get()) c->setEnabled(true);
    closingTrays_.erase(it);
    return;
  }
}

void MainGameScript::putClosedTraysAway() {
  for (std::size_t i = 0; i < closingTrays_.size();) {
    engine::SceneObject* tray = closingTrays_[i].tray.get();
    if (!tray) {
      closingTrays_.erase(closingTrays_.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    const auto* animator = tray->getComponent<engine::Animator>();
    if (tray->activeSelf() && animator && animator->currentState() != "close") {
      reopenTray(*tray);  // takes entry i out
      continue;
    }
    if (tray->activeSelf() && (!animator || !animator->isPlaying())) tray->setActive(false);
    ++i;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// Moving between the trays, and back.

void MainGameScript::onMoveBeads() {
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  setVisible(TouchManicure.get(), false);
  setVisible(BrushSizeObject.get(), false);
  closeWorkTray(WorkTray::Polish);
  curWork_ = kWorkBeads;
  openWorkTray(WorkTray::Beads);
  // The back key still works here: it goes back to the polish tray.
  if (engine::Button* back = ButtonBack.get()) back->object().setActive(false);
}

void MainGameScript::leaveBeadTray() {
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  beads_.deselect();
  closeWorkTray(WorkTray::Beads);
  curWork_ = kWorkPolish;
}

void MainGameScript::onMoveMaincureSelect() {
  leaveBeadTray();
  closeManicure(currentFingeridx_);
}

void MainGameScript::onMoveManicure() {
  leaveBeadTray();
  openWorkTray(WorkTray::Polish);
  if (engine::Button* back = ButtonBack.get()) back->object().setActive(true);
}

void MainGameScript::backButton() {
  switch (gameState_) {
    case GAME_STATE::PAINTING:
      curWork_ = kWorkPolish;
      closeWorkTray(WorkTray::Polish);
      closeManicure(currentFingeridx_);
      break;
    case GAME_STATE::BEADSING:
      onMoveManicure();
      break;
    case GAME_STATE::POPUPEXIT:
      cancleExitGame();
      break;
    default:
      exit_.open(kExitToStageSelection);
      break;
  }
}

// ---------------------------------------------------------------------------------------------------------------
// The controls of the trays, the result and the exit confirmation: their parts' work.

void MainGameScript::selectManicure(int idx) {
  polish_.choose(idx);
}

void MainGameScript::setEraser() {
  polish_.chooseEraser();
}

void MainGameScript::onBrushSize(int val) {
  polish_.stepSize(val);
}

void MainGameScript::OnBrushSizeSlider(float value) {
  polish_.onSizeSlider(value);
}

void MainGameScript::selectBeads(int idx) {
  beads_.add(idx);
}

void MainGameScript::selectBeadsColor(int coloridx) {
  beads_.recolour(coloridx);
}

void MainGameScript::rotationbeads(int val) {
  beads_.turn(val);
}

void MainGameScript::scalebeads(int val) {
  beads_.resize(val);
}

void MainGameScript::OnGarbage() {
  beads_.removeSelected();
}

void MainGameScript::OnBeadsRotationSlider(float value) {
  beads_.onRotationSlider(value);
}

void MainGameScript::OnBeadsSizeSlider(float value) {
  beads_.onSizeSlider(value);
}

void MainGameScript::TransitionFillCallback() {
  exit_.layOutResult();
}

void MainGameScript::hideResult() {
  exit_.showResultButtons(false);
}

std::optional<TimelapseScene> MainGameScript::takeTimelapseScene(engine::Renderer& renderer,
                                                                 const engine::Image& frame) {
  if (!recorder_) return std::nullopt;
  return recorder_->takeScene(renderer, frame);
}

void MainGameScript::showResult() {
  exit_.showResultButtons(true);
}

void MainGameScript::btnResult(int Val) {
  exit_.resultButton(Val);
}

void MainGameScript::cancleExitGame() {
  exit_.cancel();
}

void MainGameScript::exitGame() {
  exit_.confirm();
}

}  // namespace nail
