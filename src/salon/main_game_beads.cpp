// Bead decoration: adding beads to the open finger, recolouring, turning, resizing and deleting the selected
// one, and picking, dragging and dropping beads with the pointer. A finger's beads are three parallel lists
// in stacking order (arrayBeads); the bead touched last is on top.
#include <string>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/paint.hpp"
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

engine::Slider& requireSlider(const engine::Handle<engine::Slider>& slider, const char* field) {
  if (engine::Slider* s = slider.get()) return *s;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

engine::Camera& mainCamera(engine::Runtime& rt) {
  if (engine::Camera* camera = engine::Camera::main(rt)) return *camera;
  throw engine::AccessError("beads: the scene has no main camera");
}

// The bead's name at stacking index `k`: "ImgBeads6" for the bottom one.
std::string beadName(std::size_t k) {
  return "ImgBeads" + std::to_string(static_cast<int>(k) + kBeadsFirstOrder);
}

// Moves entry `k` of `list` to its end.
template <class T>
void moveToEnd(std::vector<T>& list, std::size_t k) {
  T entry = std::move(list[k]);
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
  list.push_back(std::move(entry));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Moving between the trays.

void MainGameScript::onMoveBeads() {
  if (isPause) return;
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  setVisible(TouchManicure.get(), false);
  setVisible(BrushSizeObject.get(), false);
  curWork = kWorkPolish;
  exePopup("close");
  curWork = kWorkBeads;
  exePopup("open");
  // The back key still works here: it goes back to the polish tray.
  if (engine::Button* back = ButtonBack.get()) back->object().setActive(false);
}

void MainGameScript::beadTrayOpeningStep() {
  setVisible(TouchManicure.get(), false);
  if (engine::PaintInputRelay* relay = paintRelay()) relay->setEnabled(false);
  setState(GAME_STATE::BEADSING);
}

// ---------------------------------------------------------------------------------------------------------------
// Adding and recolouring.

void MainGameScript::selectBeads(int idx) {
  if (idx < 0 || idx >= kBeadShapes)
    throw engine::AccessError("selectBeads: shape " + std::to_string(idx) + " is not 0 to " +
                              std::to_string(kBeadShapes - 1));
  BeadsItem& beads = fingerBeads();
  if (beads.listBeads.size() >= kMaxBeadsPerFinger) {
    // The message hides itself; nothing else happens, not even the click.
    setVisible(PopupMessage.get(), true);
    return;
  }
  if (BeadsColors.empty()) throw engine::AccessError("MainGameScript.BeadsColors is empty");
  if (!beadTemplate) throw engine::AccessError("MainGameScript.beadTemplate is not set");
  const std::size_t finger = static_cast<std::size_t>(currentFingeridx - 1);
  engine::SceneObject* nail = finger < ImageNails.size() ? ImageNails[finger].get() : nullptr;
  if (!nail)
    throw engine::AccessError("MainGameScript.ImageNails[" + std::to_string(currentFingeridx - 1) +
                              "] is empty or destroyed");
  Singleton<SoundManager>::Instance(runtime()).Play("button");

  const int stage = Singleton<GameManager>::Instance(runtime()).GameStage;
  auto& look = beadTemplate->requireComponent<engine::SpriteRenderer>();
  look.sprite = runtime().resources().picture(beadPicture(stage, idx));
  look.color = BeadsColors[0];
  engine::SceneObject& bead = runtime().instantiate(*beadTemplate, {0, 0, 0}, nail);

  beads.listBeads.push_back(bead.handle());
  beads.listrotation.push_back(0);
  beads.listColorIdx.push_back(0);
  hitObject = bead.handle();
  beadsReorder();
  requireSlider(BeadsRotationSlider, "BeadsRotationSlider").setValue(0);
  requireSlider(BeadsSizeSlider, "BeadsSizeSlider").setValue(1);
  selectBeadsColor(0);
}

void MainGameScript::selectBeadsColor(int coloridx) {
  engine::SceneObject* bead = hitObject.get();
  if (!bead) return;
  if (coloridx < 0 || static_cast<std::size_t>(coloridx) >= BeadsColors.size())
    throw engine::AccessError("selectBeadsColor: colour " + std::to_string(coloridx) + " is not one of the " +
                              std::to_string(BeadsColors.size()) + " of BeadsColors");
  const int k = getbeadsIdx(bead);
  Singleton<SoundManager>::Instance(runtime()).Play("button");
  bead->requireComponent<engine::SpriteRenderer>().color = BeadsColors[static_cast<std::size_t>(coloridx)];
  // A bead of another finger picked in this view has no entry here to keep its colour in.
  if (k >= 0) fingerBeads().listColorIdx[static_cast<std::size_t>(k)] = coloridx;

  if (getObject(30, "PopupBeads")) {
    for (int n = 1; n <= kPaletteButtons; ++n)
      if (engine::SceneObject* button = getObject(30, "Color" + std::to_string(n)))
        setVisible(findChildObject(button, "Image"), false);
  }
  if (engine::SceneObject* button = getObject(30, "Color" + std::to_string(coloridx + 1)))
    setVisible(findChildObject(button, "Image"), true);
}

// ---------------------------------------------------------------------------------------------------------------
// The stacking order.

void MainGameScript::beadsReorder() {
  BeadsItem& beads = fingerBeads();
  for (std::size_t k = 0; k < beads.listBeads.size(); ++k) {
    engine::SceneObject* bead = beads.listBeads[k].get();
    if (!bead) continue;
    if (auto* sprite = bead->getComponent<engine::SpriteRenderer>()) {
      sprite->sortingOrder = static_cast<int>(k) + kBeadsFirstOrder;
      bead->setName(beadName(k));
    }
    const engine::Vec3 p = bead->position();
    bead->setPosition({p.x, p.y, static_cast<float>(k) / -10.0f});
  }
}

int MainGameScript::getbeadsIdx(const engine::SceneObject* g) {
  if (!g) return -1;
  const BeadsItem& beads = fingerBeads();
  for (std::size_t k = 0; k < beads.listBeads.size(); ++k) {
    const engine::SceneObject* bead = beads.listBeads[k].get();
    if (bead && bead->name() == g->name()) return static_cast<int>(k);
  }
  return -1;
}

MainGameScript::BeadsItem& MainGameScript::fingerBeads() {
  if (currentFingeridx < 1 || static_cast<std::size_t>(currentFingeridx) > arrayBeads.size())
    throw engine::AccessError("beads: no finger is open (currentFingeridx " +
                              std::to_string(currentFingeridx) + ")");
  return arrayBeads[static_cast<std::size_t>(currentFingeridx - 1)];
}

// ---------------------------------------------------------------------------------------------------------------
// Turning, resizing and deleting the selected bead.

void MainGameScript::OnBeadsRotationSlider(float value) {
  engine::SceneObject* bead = hitObject.get();
  if (!bead) return;
  const int k = getbeadsIdx(bead);
  if (k < 0) return;
  BeadsItem& beads = fingerBeads();
  // The slider's degrees turn the bead clockwise on screen.
  beads.listBeads[static_cast<std::size_t>(k)]->setRotation(engine::Quat::fromEulerZ(-value));
  beads.listrotation[static_cast<std::size_t>(k)] =
      requireSlider(BeadsRotationSlider, "BeadsRotationSlider").value();
}

void MainGameScript::OnBeadsSizeSlider(float value) {
  engine::SceneObject* bead = hitObject.get();
  if (!bead) return;
  const int k = getbeadsIdx(bead);
  if (k < 0) return;
  const float z = bead->localScale().z;
  fingerBeads().listBeads[static_cast<std::size_t>(k)]->setLocalScale({value, value, z});
}

void MainGameScript::rotationbeads(int val) {
  engine::Slider& slider = requireSlider(BeadsRotationSlider, "BeadsRotationSlider");
  // Quarter turns that wrap: 0, 90, 180, -90, 0 one way; 0, -90, -180, 90, 0 the other.
  if (val == 1)
    slider.setValue(slider.value() < kBeadsTurnTop ? slider.value() + kBeadsQuarterTurn : -kBeadsQuarterTurn);
  else if (val == -1)
    slider.setValue(slider.value() > kBeadsTurnBottom ? slider.value() - kBeadsQuarterTurn
                                                      : kBeadsQuarterTurn);
  OnBeadsRotationSlider(slider.value());
}

void MainGameScript::scalebeads(int val) {
  engine::Slider& slider = requireSlider(BeadsSizeSlider, "BeadsSizeSlider");
  if (val == 1) {
    if (slider.value() < kBeadsSizeTop) slider.setValue(slider.value() + kBeadsSizeStep);
  } else if (val == -1) {
    if (slider.value() > kBeadsSizeBottom) slider.setValue(slider.value() - kBeadsSizeStep);
  }
  OnBeadsSizeSlider(slider.value());
}

void MainGameScript::OnGarbage() {
  const int k = getbeadsIdx(hitObject.get());
  if (k < 0) return;
  deleteBead(static_cast<std::size_t>(k));
}

void MainGameScript::deleteBead(std::size_t k) {
  BeadsItem& beads = fingerBeads();
  engine::ObjectHandle bead = beads.listBeads[k];
  beads.listBeads.erase(beads.listBeads.begin() + static_cast<std::ptrdiff_t>(k));
  beads.listrotation.erase(beads.listrotation.begin() + static_cast<std::ptrdiff_t>(k));
  beads.listColorIdx.erase(beads.listColorIdx.begin() + static_cast<std::ptrdiff_t>(k));
  if (engine::SceneObject* o = bead.get()) runtime().destroy(*o);
  hitObject = engine::ObjectHandle{};
  beadsReorder();
  // With no selection the listeners change nothing: the sliders only show the next bead's defaults.
  requireSlider(BeadsRotationSlider, "BeadsRotationSlider").setValue(0);
  requireSlider(BeadsSizeSlider, "BeadsSizeSlider").setValue(1);
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step while the bead tray is open.

void MainGameScript::beadsStep() {
  const bool selected = static_cast<bool>(hitObject);
  setVisible(RotationObject.get(), selected);
  setVisible(SizeObject.get(), selected);
  setVisible(GarbageObject.get(), selected);
  setVisible(PopupColor.get(), selected);

  const PointerFrame& in = pointerNow();
  if (in.wentDown) {
    pickBead(in.position, in.bead.get());
  } else if (!in.held) {
    if (in.wentUp) dropBead();
  } else if (bDrag) {
    if (engine::SceneObject* bead = hitObject.get()) {
      const engine::Vec2 p = in.position;
      bead->setPosition(mainCamera(runtime()).screenToWorldPoint({p.x, p.y, screeenPoint.z}) + offset);
    }
  }
}

void MainGameScript::pickBead(engine::Vec2 screen, engine::SceneObject* bead) {
  if (!bead) return;
  engine::Camera& camera = mainCamera(runtime());

  bDrag = true;
  hitObject = bead->handle();
  screeenPoint = camera.worldToScreenPoint(bead->position());
  offset = bead->position() - camera.screenToWorldPoint({screen.x, screen.y, screeenPoint.z});

  const int k = getbeadsIdx(bead);
  // A bead outside this finger's lists stays selected and can be dragged, but has nothing to restack.
  if (k < 0) return;
  BeadsItem& beads = fingerBeads();
  moveToEnd(beads.listBeads, static_cast<std::size_t>(k));
  moveToEnd(beads.listrotation, static_cast<std::size_t>(k));
  moveToEnd(beads.listColorIdx, static_cast<std::size_t>(k));
  const std::size_t top = beads.listBeads.size() - 1;
  selectBeadsColor(beads.listColorIdx[top]);
  requireSlider(BeadsRotationSlider, "BeadsRotationSlider").setValue(beads.listrotation[top]);
  requireSlider(BeadsSizeSlider, "BeadsSizeSlider").setValue(bead->localScale().x);
  beadsReorder();
}

void MainGameScript::dropBead() {
  bDrag = false;
  engine::SceneObject* bead = hitObject.get();
  if (!bead) return;
  auto* collider = bead->getComponent<engine::Collider2D>();
  if (!collider) return;
  engine::Physics2D::overlapCollider(*collider, hits_);
  const engine::SceneObject* nail = bead->parent();
  if (nail)
    for (engine::Collider2D* hit : hits_)
      if (hit->object().name() == nail->name()) return;  // still on its nail: it stays where it was dropped
  const int k = getbeadsIdx(bead);
  if (k >= 0) deleteBead(static_cast<std::size_t>(k));
}

void MainGameScript::openBeads(int) {
  // Kept for the bead tray's controls, which are bound to it; opening the tray is onMoveBeads' work.
}

void MainGameScript::closeBeads(int) {
  // Kept for the bead tray's controls, which are bound to it; closing the tray is exePopup's work.
}

}  // namespace nail
