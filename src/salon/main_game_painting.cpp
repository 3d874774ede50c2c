// Polish painting: the tray's polishes and eraser, the shared brush's colour, tool and size, and the brush
// cursor that follows the painting finger. The strokes themselves are the painting package's work
// (platform/paint.hpp): the salon sets its brush and switches its pointer input on and off.
#include <string>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/input.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "salon/touch_manicure_script.hpp"

namespace nail {

namespace {

// A null node is ignored, so results of lookups that may find nothing, such as trayEraser(), can
// be passed straight in.
void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

// The size preview's and the tray eraser's scale for brush size `v`.
float previewScale(float v) {
  // One and a half times the brush size: a slider value of 0.7 gives a scale of 1.05.
  return v * 15.0f / 10.0f;
}

// Sets the x and y of `node`'s local scale, keeping z.
void scaleXY(engine::SceneObject& node, float s) {
  node.setLocalScale({s, s, node.localScale().z});
}

engine::Slider& requireSlider(const engine::Handle<engine::Slider>& slider, const char* field) {
  if (engine::Slider* s = slider.get()) return *s;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

// For scene references the painting can't do without: an empty handle throws with the field's name
// instead of returning null.
engine::SceneObject& requireObject(const engine::ObjectHandle& handle, const char* field) {
  if (engine::SceneObject* o = handle.get()) return *o;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Set-up and the tray's opening.

void MainGameScript::paintingSetUp() {
  // The order matters here: the container handle must be filled before paintRelay() is used below,
  // because that lookup goes through it. A scene without the named container leaves the handle
  // empty, and the relay steps are then skipped.
  engine::PaintCoordinator& paint = engine::PaintCoordinator::of(runtime());
  PaintContainer = engine::ObjectHandle{};
  if (engine::SceneObject* container = runtime().find(paint.settings().containerName))
    PaintContainer = container->handle();

  if (Brushes.empty() || !Brushes[0].Image)
    throw engine::AccessError("MainGameScript.Brushes[0].Image is not set (the brush tip)");
  selectedTexture = Brushes[0].Image->sprite;
  paint.brush().setTip(selectedTexture);

  // Gives the shared brush the stage's first polish as its starting colour. curcolorIdx is not
  // touched, so this does not count as the player having chosen a polish.
  const std::vector<engine::Color>& colors = stageColors();
  if (colors.empty()) throw engine::AccessError("MainGameScript.Colors lists no polish for this stage");
  ColorClick(colors[0]);
  // Set directly: no click at creation, whatever the shared-settings flag says.
  paint.setTool(engine::PaintTool::Brush);

  // Pointer painting stays off until a polish or the eraser is chosen; selectManicure() and
  // setEraser() switch it on.
  if (engine::PaintInputRelay* relay = paintRelay()) relay->setEnabled(false);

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

// Enters the painting state and, when the tray is reopened for the same finger, lets painting go
// on with the polish or eraser already chosen. The reset below runs once, until firstManicure is
// set again.
void MainGameScript::trayOpeningStep() {
  const int colorOnEntry = curcolorIdx;
  setState(GAME_STATE::PAINTING);
  engine::PaintInputRelay* relay = paintRelay();
  if (colorOnEntry >= kEraser && relay) relay->setEnabled(true);
  if (!firstManicure) return;

  // The first opening for this finger: the size, the choice and the bottle start afresh.
  engine::Slider& slider = requireSlider(BrushSizeSlider, "BrushSizeSlider");
  slider.setValue(kFirstBrushSize);
  engine::PaintCoordinator::of(runtime()).brush().setSize(slider.value());
  BrushSize();
  firstManicure = false;
  // Must come before precolorIdx is cleared, since that index names the bottle left open. The
  // eraser and "no choice" have no bottle, hence the test for 0 or more.
  if (precolorIdx >= 0) playBottle(precolorIdx, "mclose");
  curcolorIdx = kNoColor;
  // Clearing the previous choice as well lets the player pick the same polish again; otherwise
  // selectManicure() would take it for a repeat and return.
  precolorIdx = kNoColor;
  if (auto* cursor = requireObject(TouchManicure, "TouchManicure").getComponent<TouchManicureScript>()) {
    cursor->setMode(TouchManicureScript::kModeBrush);
    // No polish has picture -1: the cursor's brush stays without a picture until a polish is chosen.
    cursor->setColor(curcolorIdx);
  }
  setVisible(trayEraser(), true);
}

// ---------------------------------------------------------------------------------------------------------------
// Choosing a polish or the eraser.

void MainGameScript::selectManicure(int idx) {
  // Choosing the polish that is already open does nothing. After the eraser, precolorIdx holds
  // kEraser, so going back to the earlier polish is accepted.
  if (isPause || idx < 0 || idx == precolorIdx) return;
  const std::vector<engine::Color>& colors = stageColors();
  if (static_cast<std::size_t>(idx) >= colors.size())
    throw engine::AccessError("selectManicure: polish " + std::to_string(idx) +
                              " is not one of the stage's " + std::to_string(colors.size()) + " polishes");
  // Read only after the range check, and before any sound, brush or tray change, so a bad index
  // throws with the current choice intact.
  const engine::Color color = colors[static_cast<std::size_t>(idx)];

  Singleton<SoundManager>::Instance(runtime()).Play("button");
  curcolorIdx = idx;
  ColorClick(color);
  SetBrushTool(true);
  // precolorIdx still names the old bottle here: close it first, then record and open the new one.
  // Going from polish 1 to polish 3 plays "mclose" on MObject_2 and "mopen" on MObject_4.
  if (precolorIdx >= 0) playBottle(precolorIdx, "mclose");
  precolorIdx = idx;
  playBottle(idx, "mopen");
  if (auto* cursor = requireObject(TouchManicure, "TouchManicure").getComponent<TouchManicureScript>()) {
    cursor->setMode(TouchManicureScript::kModeBrush);
    cursor->setColor(idx);
  }
  // Puts the eraser back in the tray, where setEraser() hides it while the cursor carries it.
  setVisible(trayEraser(), true);
  auto* preview = requireObject(BrushSizeObject, "BrushSizeObject").findInSubtree("ImageBrush");
  if (!preview) throw engine::AccessError("MainGameScript.BrushSizeObject has no 'ImageBrush'");
  preview->requireComponent<engine::UIImage>().color = color;
  BrushSize();

  setState(GAME_STATE::PAINTING);
  if (engine::PaintInputRelay* relay = paintRelay()) relay->setEnabled(true);
  // Ends any drag in progress, so a finger still held from before the choice does not move the
  // cursor; paintingStep() waits for a new press.
  bDrag = false;
}

// The counterpart of selectManicure(): white brush, erase tool, open bottle closed, and the tray's
// eraser hidden while the cursor shows its own. Unlike a polish, the eraser can be chosen again
// while active, which just repeats these steps.
void MainGameScript::setEraser() {
  if (isPause) return;
  ColorClick({1, 1, 1, 1});
  SetEraseTool(true);
  if (precolorIdx >= 0) playBottle(precolorIdx, "mclose");
  curcolorIdx = kEraser;
  precolorIdx = kEraser;
  if (auto* cursor = requireObject(TouchManicure, "TouchManicure").getComponent<TouchManicureScript>())
    cursor->setMode(TouchManicureScript::kModeEraser);
  setVisible(trayEraser(), false);
  auto* preview = requireObject(BrushSizeObject, "BrushSizeObject").findInSubtree("ImageBrush");
  if (!preview) throw engine::AccessError("MainGameScript.BrushSizeObject has no 'ImageBrush'");
  preview->requireComponent<engine::UIImage>().color = {1, 1, 1, 1};
  // The eraser keeps the size the polish had.

  setState(GAME_STATE::PAINTING);
  if (engine::PaintInputRelay* relay = paintRelay()) relay->setEnabled(true);
  bDrag = false;
}

// Changes only red, green and blue. The brush keeps its own alpha: a brush at alpha 0.5 given {1,
// 1, 1, 1} ends as {1, 1, 1, 0.5}.
void MainGameScript::ColorClick(engine::Color color) {
  engine::PaintBrush& brush = engine::PaintCoordinator::of(runtime()).brush();
  brush.setColor({color.r, color.g, color.b, brush.color().a});
}

void MainGameScript::SetBrushTool(bool isOn) {
  if (!isOn) return;
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  setTool(engine::PaintTool::Brush);
}

void MainGameScript::SetEraseTool(bool isOn) {
  if (!isOn) return;
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  setTool(engine::PaintTool::Erase);
}

// The tool lives in one of two places: on the coordinator when settings are shared, otherwise on
// the PaintManager object's own surface. PaintManager is therefore needed only in the second case.
void MainGameScript::setTool(engine::PaintTool tool) {
  engine::PaintCoordinator& paint = engine::PaintCoordinator::of(runtime());
  if (paint.settings().useSharedSettings) {
    paint.setTool(tool);
    return;
  }
  requireObject(PaintManager, "PaintManager").requireComponent<engine::PaintSurface>().tool = tool;
}

// ---------------------------------------------------------------------------------------------------------------
// The brush size.

void MainGameScript::OnBrushSizeSlider(float value) {
  auto* preview = requireObject(BrushSizeObject, "BrushSizeObject").findInSubtree("ImageBrush");
  if (!preview) throw engine::AccessError("MainGameScript.BrushSizeObject has no 'ImageBrush'");
  scaleXY(*preview, previewScale(value));
  engine::PaintCoordinator::of(runtime()).brush().setSize(value);
  BrushSize();
}

// Steps the slider up for 1 and down for -1; other values only reapply the current size. The limit
// is tested on the value before the step, not on the result, so a value just inside the limit
// still takes a whole step.
void MainGameScript::onBrushSize(int val) {
  if (isPause) return;
  engine::Slider& slider = requireSlider(BrushSizeSlider, "BrushSizeSlider");
  // Single-precision steps, as the slider holds them: 0.7 climbs to 1.2 and falls to 0.19999999.
  if (val == 1) {
    if (slider.value() < kBrushSizeTop) slider.setValue(slider.value() + kBrushSizeStep);
  } else if (val == -1) {
    if (slider.value() > kBrushSizeBottom) slider.setValue(slider.value() - kBrushSizeStep);
  }
  BrushSize();
}

// Makes the slider the single source for the size and copies it to the preview, the brush and both
// erasers. At 0.7 the preview and the tray's eraser are scaled to 1.05, the cursor's eraser to
// 0.7. Missing erasers are skipped, but a missing slider or preview throws.
void MainGameScript::BrushSize() {
  const float v = requireSlider(BrushSizeSlider, "BrushSizeSlider").value();
  auto* preview = requireObject(BrushSizeObject, "BrushSizeObject").findInSubtree("ImageBrush");
  if (!preview) throw engine::AccessError("MainGameScript.BrushSizeObject has no 'ImageBrush'");
  scaleXY(*preview, previewScale(v));
  engine::PaintCoordinator::of(runtime()).brush().setSize(v);
  if (engine::SceneObject* eraser = trayEraser()) scaleXY(*eraser, previewScale(v));
  // The cursor's eraser is drawn at its own size: no preview factor.
  if (engine::SceneObject* eraser = cursorEraser()) scaleXY(*eraser, v);
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step while the polish tray is open.

void MainGameScript::paintingStep() {
  // The size preview shows only while a polish or the eraser is chosen; values below kEraser mean
  // that nothing is.
  setVisible(&requireObject(BrushSizeObject, "BrushSizeObject"), curcolorIdx >= kEraser);
  engine::SceneObject& cursor = requireObject(TouchManicure, "TouchManicure");
  const PointerFrame& in = pointerNow();
  // A press starts a drag and falls through to the placement below, so the cursor appears under
  // the finger in the same frame. A release hides it, and a held finger moves it only if its press
  // started the drag.
  if (in.wentDown) {
    if (curcolorIdx < kEraser) return;
    bDrag = true;
    cursor.setActive(true);
  } else if (!in.held) {
    if (in.wentUp && curcolorIdx >= kEraser) {
      bDrag = false;
      cursor.setActive(false);
    }
    return;
  } else if (curcolorIdx < kEraser || !bDrag) {
    return;
  }
  engine::Camera* camera = engine::Camera::main(runtime());
  if (!camera) throw engine::AccessError("painting: the scene has no main camera");
  const engine::Vec2 p = in.position;
  engine::Vec3 world = camera->screenToWorldPoint({p.x, p.y, 0});
  // Keeps the cursor on the z = 0 plane, whatever depth the camera conversion gives.
  world.z = 0;
  cursor.setPosition(world);
}

// ---------------------------------------------------------------------------------------------------------------
// Leaving the polish tray (from the bead tray).

void MainGameScript::leaveBeadTray() {
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  hitObject = engine::ObjectHandle{};
  curWork = kWorkBeads;
  exePopup("close");
  curWork = kWorkPolish;
}

// Closes the bead tray and then the finger itself: with finger 3 current, the hand plays
// "finger3Close", whose events lead back to the finger choice.
void MainGameScript::onMoveMaincureSelect() {
  if (isPause) return;
  leaveBeadTray();
  closeManicure(currentFingeridx);
}

// Goes from the beads back to the polish tray of the same finger, which stays open.
// leaveBeadTray() must run first, as it sets curWork to polish before the popup opens.
void MainGameScript::onMoveManicure() {
  if (isPause) return;
  leaveBeadTray();
  exePopup("open");
  if (engine::Button* back = ButtonBack.get()) back->object().setActive(true);
}

// ---------------------------------------------------------------------------------------------------------------
// Lookups.

engine::PaintInputRelay* MainGameScript::paintRelay() const {
  engine::SceneObject* container = PaintContainer.get();
  return container ? container->getComponent<engine::PaintInputRelay>() : nullptr;
}

// Returns a reference into Colors, not a copy. A stage outside the list throws, but a listed stage
// may still have no polishes, which paintingSetUp() checks for itself.
const std::vector<engine::Color>& MainGameScript::stageColors() {
  const int stage = Singleton<GameManager>::Instance(runtime()).GameStage;
  if (stage < 0 || static_cast<std::size_t>(stage) >= Colors.size())
    throw engine::AccessError("MainGameScript.Colors has no polishes for stage " + std::to_string(stage) +
                              " (it lists " + std::to_string(Colors.size()) + " stages)");
  return Colors[static_cast<std::size_t>(stage)].colors;
}

// Index 30 searches under the main canvas. The cursor has a node of the same name, which
// cursorEraser() looks for in the cursor's own subtree instead.
engine::SceneObject* MainGameScript::trayEraser() {
  return getObject(30, "ImgEraser");
}

engine::SceneObject* MainGameScript::cursorEraser() const {
  engine::SceneObject* cursor = TouchManicure.get();
  return cursor ? findChildObject(cursor, "ImgEraser") : nullptr;
}

// Polish indices count from 0 and bottle names from 1, so index 0 plays on "MObject_1". A bottle
// that is not found, or has no animator, is skipped without an error.
void MainGameScript::playBottle(int idx, const std::string& state) {
  engine::SceneObject* bottle = getObject(30, "MObject_" + std::to_string(idx + 1));
  if (!bottle) return;
  if (auto* animator = bottle->getComponent<engine::Animator>()) animator->play(state);
}

}  // namespace nail
