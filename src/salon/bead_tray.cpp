// Bead decoration: adding beads to the open finger, recolouring, turning, resizing and deleting the selected
// one, and picking, dragging and dropping beads with the pointer.
#include "salon/bead_tray.hpp"

#include <cmath>
#include <string>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/stage_catalogue.hpp"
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

// Accepts null, so a node the scene does not have is skipped.
void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

// The field name goes into the error, as in "MainGameScript.BeadsSizeSlider is not set".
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
  return "ImgBeads" + std::to_string(static_cast<int>(k) + BeadTray::kFirstOrder);
}

void click(engine::Runtime& rt) {
  Singleton<SoundManager>::Instance(rt).playEffect("button");
}

// Looked up anew on each call, so the shapes follow the current GameStage.
const Stage& currentStage(engine::Runtime& rt) {
  return StageCatalogue::of(rt).stage(Singleton<GameManager>::Instance(rt).GameStage);
}

}  // namespace

// Five lists, one per finger; finger 1 is at index 0.
BeadTray::BeadTray(MainGameScript& salon) : salon_(salon), fingers_(5) {}

void BeadTray::loadShapes() {
  engine::Runtime& rt = salon_.runtime();
  const std::vector<std::string>& shapes = currentStage(rt).beads;
  engine::Resources& store = rt.resources();
  // The tray shows what the scene authors, as many of the stage's shapes as it has buttons for.
  for (std::size_t i = 0; i < salon_.ImageBeads.size() && i < shapes.size(); ++i) {
    engine::SceneObject* button = salon_.ImageBeads[i].get();
    if (!button)
      throw engine::AccessError("MainGameScript.ImageBeads[" + std::to_string(i) + "] is empty or destroyed");
    // A button without an image throws here; the loop has already set the pictures of the buttons
    // before it.
    auto& image = button->requireComponent<engine::UIImage>();
    image.sprite = store.picture(shapes[i]);
    // The image's colour multiplies the picture, so white shows the shape in its own colours.
    image.color = {1, 1, 1, 1};
  }
}

void BeadTray::opened() {
  // Painting is switched off before the salon hears that the tray is open, so code reacting to the
  // event finds the paint input already disabled. The relay may be null, and then there is nothing
  // to disable.
  setVisible(salon_.TouchManicure.get(), false);
  if (engine::PaintInputRelay* relay = salon_.polish().relay()) relay->setEnabled(false);
  salon_.handle(SalonEvent::BeadTrayOpened);
}

// ---------------------------------------------------------------------------------------------------------------
// Adding and recolouring.

void BeadTray::add(int shape) {
  engine::Runtime& rt = salon_.runtime();
  const std::vector<std::string>& shapes = currentStage(rt).beads;
  if (shape < 0 || static_cast<std::size_t>(shape) >= shapes.size())
    throw engine::AccessError("selectBeads: shape " + std::to_string(shape) + " is not 0 to " +
                              std::to_string(shapes.size() - 1));
  // Throws when no finger is open. The finger index further down relies on this: currentFinger()
  // is at least 1 there, so subtracting 1 cannot wrap around.
  std::vector<Bead>& beads = openBeads();
  if (beads.size() >= kMaxPerFinger) {
    // The message hides itself; nothing else happens, not even the click.
    setVisible(salon_.PopupMessage.get(), true);
    return;
  }
  if (salon_.BeadsColors.empty()) throw engine::AccessError("MainGameScript.BeadsColors is empty");
  if (!salon_.beadTemplate) throw engine::AccessError("MainGameScript.beadTemplate is not set");
  const std::size_t finger = static_cast<std::size_t>(salon_.currentFinger() - 1);
  engine::SceneObject* nail = finger < salon_.ImageNails.size() ? salon_.ImageNails[finger].get() : nullptr;
  if (!nail)
    throw engine::AccessError("MainGameScript.ImageNails[" + std::to_string(finger) +
                              "] is empty or destroyed");
  click(rt);
  // Tests the template before copying it: a missing renderer throws here, before a copy hangs on
  // the nail without an entry in the list.
  salon_.beadTemplate->requireComponent<engine::SpriteRenderer>();

  // The copy takes the shape and the first colour; the template stays as authored.
  engine::SceneObject& bead = rt.instantiate(*salon_.beadTemplate, {0, 0, 0}, nail);
  auto& look = bead.requireComponent<engine::SpriteRenderer>();
  look.sprite = rt.resources().picture(shapes[static_cast<std::size_t>(shape)]);
  look.color = salon_.BeadsColors[0];

  // The end of the list is the top of the stack, so a new bead lies over the older ones. It starts
  // with colour index 0 and no turn, matching the slider and palette settings made below.
  beads.push_back({bead.handle(), 0, 0});
  // Selected before the sliders are set, because their handlers act on the selected bead; with the
  // old selection still in place, the resets would turn and resize that one instead.
  selected_ = bead.handle();
  restack();
  requireSlider(salon_.BeadsRotationSlider, "BeadsRotationSlider").setValue(0);
  requireSlider(salon_.BeadsSizeSlider, "BeadsSizeSlider").setValue(1);
  // Also marks the first palette button as chosen, which setting the renderer's colour above does
  // not do.
  recolour(0);
}

void BeadTray::recolour(int colour) {
  // With nothing selected the call ends before the range check, so even a bad colour index is
  // ignored then.
  engine::SceneObject* bead = selected_.get();
  if (!bead) return;
  const std::vector<engine::Color>& palette = salon_.BeadsColors;
  if (colour < 0 || static_cast<std::size_t>(colour) >= palette.size())
    throw engine::AccessError("selectBeadsColor: colour " + std::to_string(colour) + " is not one of the " +
                              std::to_string(palette.size()) + " of BeadsColors");
  const int k = indexOf(bead);
  click(salon_.runtime());
  bead->requireComponent<engine::SpriteRenderer>().color = palette[static_cast<std::size_t>(colour)];
  // A bead of another finger picked in this view has no entry here to keep its colour in.
  if (k >= 0) openBeads()[static_cast<std::size_t>(k)].colour = colour;

  if (salon_.getObject(kCanvasIndex, "PopupBeads")) {
    // Clears the mark on each palette button before one is set, so no earlier choice stays marked.
    // Button names count from 1 while colours count from 0: colour 0 belongs to "Color1". Buttons
    // the scene lacks are skipped.
    for (int n = 1; n <= kPaletteButtons; ++n)
      if (engine::SceneObject* button = salon_.getObject(kCanvasIndex, "Color" + std::to_string(n)))
        setVisible(salon_.findChildObject(button, "Image"), false);
  }
  if (engine::SceneObject* button = salon_.getObject(kCanvasIndex, "Color" + std::to_string(colour + 1)))
    setVisible(salon_.findChildObject(button, "Image"), true);
}

// ---------------------------------------------------------------------------------------------------------------
// The stacking order.

void BeadTray::restack() {
  // Derives drawing order, name and depth from the place in the list, so it must run after each
  // insertion, removal or reordering. With the bottom bead at order 6, the fourth (k = 3) gets
  // order 9, the name "ImgBeads9" and z = -0.3; x and y stay.
  std::vector<Bead>& beads = openBeads();
  for (std::size_t k = 0; k < beads.size(); ++k) {
    engine::SceneObject* bead = beads[k].node.get();
    // A destroyed bead still in the list keeps its number, so the beads above it do not move down
    // until its entry is erased.
    if (!bead) continue;
    if (auto* sprite = bead->getComponent<engine::SpriteRenderer>()) {
      sprite->sortingOrder = static_cast<int>(k) + kFirstOrder;
      bead->setName(beadName(k));
    }
    const engine::Vec3 p = bead->position();
    bead->setPosition({p.x, p.y, static_cast<float>(k) / -10.0f});
  }
}

// Compares names, not addresses, so it depends on the names restack gives to the open finger's
// beads. Returns -1 for null or when no live entry has the name.
int BeadTray::indexOf(const engine::SceneObject* g) const {
  if (!g) return -1;
  const std::vector<Bead>& beads = openFinger();
  for (std::size_t k = 0; k < beads.size(); ++k) {
    const engine::SceneObject* bead = beads[k].node.get();
    if (bead && bead->name() == g->name()) return static_cast<int>(k);
  }
  return -1;
}

const std::vector<Bead>& BeadTray::finger(int finger) const {
  if (finger < 1 || static_cast<std::size_t>(finger) > fingers_.size())
    throw engine::AccessError("beads: no finger " + std::to_string(finger) + " (1 to 5)");
  return fingers_[static_cast<std::size_t>(finger - 1)];
}

// Throws instead of returning an empty list when no finger is open, so callers need no check of
// their own but must not be reached without an open finger.
const std::vector<Bead>& BeadTray::openFinger() const {
  const int open = salon_.currentFinger();
  if (open < 1 || static_cast<std::size_t>(open) > fingers_.size())
    throw engine::AccessError("beads: no finger is open (currentFingeridx " + std::to_string(open) + ")");
  return fingers_[static_cast<std::size_t>(open - 1)];
}

// Removing const is allowed because this method is not const itself, so fingers_ is a modifiable
// member; the range check stays in one place.
std::vector<Bead>& BeadTray::openBeads() {
  return const_cast<std::vector<Bead>&>(openFinger());
}

// ---------------------------------------------------------------------------------------------------------------
// Turning, resizing and deleting the selected bead.

void BeadTray::onRotationSlider(float value) {
  engine::SceneObject* bead = selected_.get();
  if (!bead) return;
  const int k = indexOf(bead);
  if (k < 0) return;
  Bead& entry = openBeads()[static_cast<std::size_t>(k)];
  // The slider's degrees turn the bead clockwise on screen.
  entry.node->setRotation(engine::Quat::fromEulerZ(-value));
  // Stored so that pick can put the slider back to this angle when the bead is chosen again. Size
  // needs no such field, since pick reads it from the bead's scale.
  entry.turn = requireSlider(salon_.BeadsRotationSlider, "BeadsRotationSlider").value();
}

void BeadTray::onSizeSlider(float value) {
  engine::SceneObject* bead = selected_.get();
  if (!bead) return;
  const int k = indexOf(bead);
  if (k < 0) return;
  // The slider sets x and y alike, which keeps the bead's shape; the depth scale is carried over
  // unchanged.
  const float z = bead->localScale().z;
  openBeads()[static_cast<std::size_t>(k)].node->setLocalScale({value, value, z});
}

void BeadTray::turn(int direction) {
  // The values wrap because 180 and -180 are the same angle: a quarter turn on from 180 is -90. A
  // direction other than 1 or -1 leaves the slider where it is.
  engine::Slider& slider = requireSlider(salon_.BeadsRotationSlider, "BeadsRotationSlider");
  // Quarter turns that wrap: 0, 90, 180, -90, 0 one way; 0, -90, -180, 90, 0 the other.
  if (direction == 1)
    slider.setValue(slider.value() < kTurnTop ? slider.value() + kQuarterTurn : -kQuarterTurn);
  else if (direction == -1)
    slider.setValue(slider.value() > kTurnBottom ? slider.value() - kQuarterTurn : kQuarterTurn);
  // Applied directly too, so the bead follows the slider's final value without depending on
  // setValue to notify.
  onRotationSlider(slider.value());
}

// Unlike turn, this stops at the ends: at kSizeTop or kSizeBottom a further step in that direction
// leaves the slider as it is, and the bead just gets the current size again.
void BeadTray::resize(int direction) {
  engine::Slider& slider = requireSlider(salon_.BeadsSizeSlider, "BeadsSizeSlider");
  if (direction == 1) {
    if (slider.value() < kSizeTop) slider.setValue(slider.value() + kSizeStep);
  } else if (direction == -1) {
    if (slider.value() > kSizeBottom) slider.setValue(slider.value() - kSizeStep);
  }
  onSizeSlider(slider.value());
}

void BeadTray::removeSelected() {
  // indexOf gives -1 for a null bead, so this also covers the case of no selection.
  const int k = indexOf(selected_.get());
  if (k < 0) return;
  leave(static_cast<std::size_t>(k));
}

// Removes bead k of the open finger with the trash sound while a copy of it on the drag picture
// fades out. The copy must be made first, since cover reads the sprite, colour and position of the
// bead that remove destroys. Without a drag picture the bead goes at once.
void BeadTray::leave(std::size_t k) {
  if (engine::SceneObject* bead = openBeads()[k].node.get()) {
    cover(*bead);
    if (engine::SceneObject* picture = dragPicture()) {
      fadeLeft_ = kLeavingFade;
      // The starting alpha is kept because stepFade overwrites the picture's own; a translucent
      // bead then fades from its own level, not from full.
      fadeAlpha_ = picture->requireComponent<engine::UIImage>().color.a;
    }
  }
  Singleton<SoundManager>::Instance(salon_.runtime()).playEffect("trash");
  remove(k);
}

void BeadTray::remove(std::size_t k) {
  std::vector<Bead>& beads = openBeads();
  // Copied out before the erase, which destroys the entry or overwrites it with the next one.
  const engine::ObjectHandle bead = beads[k].node;
  beads.erase(beads.begin() + static_cast<std::ptrdiff_t>(k));
  if (engine::SceneObject* o = bead.get()) salon_.runtime().destroy(*o);
  selected_ = {};
  // Closes the gap: removing the middle one of three beads turns "ImgBeads8" into "ImgBeads7" and
  // lowers its order and depth to match.
  restack();
  // With no selection the listeners change nothing: the sliders only show the next bead's defaults.
  requireSlider(salon_.BeadsRotationSlider, "BeadsRotationSlider").setValue(0);
  requireSlider(salon_.BeadsSizeSlider, "BeadsSizeSlider").setValue(1);
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step while the bead tray is open.

engine::SceneObject* BeadTray::dragPicture() const {
  // Searched for on each call and null when the canvas or the picture is missing; callers then go
  // without the drag picture.
  engine::SceneObject* canvas = salon_.runtime().find("DragCanvas");
  return canvas ? canvas->findInSubtree("DraggedBead") : nullptr;
}

// Lays the drag picture exactly over the bead on screen, with the same sprite, colour, turn and
// size. It does nothing when the bead has no renderer or there is no picture.
void BeadTray::cover(const engine::SceneObject& bead) {
  engine::SceneObject* picture = dragPicture();
  const auto* look = bead.getComponent<engine::SpriteRenderer>();
  if (!picture || !look) return;
  // The picture must be a direct child of the canvas object: the canvas is taken from its parent,
  // and the local position set below is measured from the canvas's centre.
  const engine::Canvas& canvas = picture->parent()->requireComponent<engine::Canvas>();
  engine::Camera& camera = mainCamera(salon_.runtime());
  // Screen pixels to canvas units about the canvas's centre, which sits at the screen's centre.
  const engine::Vec2 scale = canvas.scale();
  const engine::Vec2 half = {canvas.size().x / 2, canvas.size().y / 2};
  const engine::Vec3 at = camera.worldToScreenPoint(bead.position());
  // Projecting a point one world unit to the right measures how many pixels a unit covers. The
  // same factor serves for the height.
  const engine::Vec3 unit = camera.worldToScreenPoint(bead.position() + engine::Vec3{1, 0, 0});
  const float pixelsPerUnit = std::abs(unit.x - at.x);
  const engine::Vec2 drawn = look->worldSize();
  // On a 960 x 540 screen the scale is 0.5 and the canvas is 1920 x 1080 units, so pixel (600,
  // 270) becomes (1200 - 960, 540 - 540) = (240, 0).
  picture->setLocalPosition({at.x / scale.x - half.x, at.y / scale.y - half.y, 0});
  picture->setRotation(bead.rotation());
  auto& rect = picture->requireComponent<engine::UIRect>();
  // A bead 0.5 units wide at 100 pixels per unit covers 50 pixels, which is 100 canvas units at
  // scale 0.5.
  rect.size = {drawn.x * pixelsPerUnit / scale.x, drawn.y * pixelsPerUnit / scale.y};
  auto& image = picture->requireComponent<engine::UIImage>();
  image.sprite = look->sprite;
  image.color = look->color;
  picture->setActive(true);
}

void BeadTray::stepFade() {
  // Zero means no fade is running; drop relies on this to know whether it may hide the picture.
  if (fadeLeft_ <= 0) return;
  engine::SceneObject* picture = dragPicture();
  fadeLeft_ -= salon_.runtime().clock().deltaTime();
  if (!picture) {
    fadeLeft_ = 0;
    return;
  }
  // The picture is hidden when the time runs out, so the alpha below is never computed from a
  // negative remainder.
  if (fadeLeft_ <= 0) {
    fadeLeft_ = 0;
    picture->setActive(false);
    return;
  }
  // Linear from the stored alpha: 0.8 with half the time left gives 0.4. It multiplies the
  // starting value, not the current one, so the steps do not compound.
  picture->requireComponent<engine::UIImage>().color.a = fadeAlpha_ * fadeLeft_ / kLeavingFade;
}

void BeadTray::step() {
  // Worked out each frame, so the turning, resizing, deleting and colour tools come and go with
  // the selection without other code having to switch them.
  const bool chosen = static_cast<bool>(selected_);
  setVisible(salon_.RotationObject.get(), chosen);
  setVisible(salon_.SizeObject.get(), chosen);
  setVisible(salon_.GarbageObject.get(), chosen);
  setVisible(salon_.PopupColor.get(), chosen);

  // The frame of the press only picks; dragging starts with the next held frame. A release drops,
  // and frames with the pointer up do nothing more.
  const MainGameScript::PointerFrame& in = salon_.pointerNow();
  if (in.wentDown) {
    pick(in.position, in.bead.get());
  } else if (!in.held) {
    if (in.wentUp) drop();
  } else if (drag_) {
    if (engine::SceneObject* bead = selected_.get()) {
      // The depth stored at the pick is used again, so the pointer is mapped to the bead's own
      // distance from the camera while it moves.
      const engine::Vec2 p = in.position;
      bead->setPosition(mainCamera(salon_.runtime()).screenToWorldPoint({p.x, p.y, screenPoint_.z}) +
                        offset_);
      // Drawn again above the trays, so the player sees where it goes.
      cover(*bead);
    }
  }
}

void BeadTray::pick(engine::Vec2 screen, engine::SceneObject* bead) {
  // A press that hits no bead keeps the current selection, so pressing elsewhere does not deselect
  // the bead.
  if (!bead) return;
  engine::Camera& camera = mainCamera(salon_.runtime());

  drag_ = true;
  selected_ = bead->handle();
  screenPoint_ = camera.worldToScreenPoint(bead->position());
  // Keeps the grabbed point under the pointer. A bead at x = 2 pressed at x = 2.3 gives -0.3; with
  // the pointer at 5.3 the bead goes to 5, where without the offset it would jump to the pointer.
  offset_ = bead->position() - camera.screenToWorldPoint({screen.x, screen.y, screenPoint_.z});

  const int k = indexOf(bead);
  // A bead outside this finger's list stays selected and can be dragged, but has nothing to restack.
  if (k < 0) return;
  std::vector<Bead>& beads = openBeads();
  // A copy, because the erase below would leave a reference to the wrong entry. Moving it to the
  // end puts the bead on top: picking A from A, B, C gives B, C, A.
  const Bead picked = beads[static_cast<std::size_t>(k)];
  beads.erase(beads.begin() + k);
  beads.push_back(picked);
  // The colour is the one the bead already has; the call plays the click and moves the palette
  // mark to it.
  recolour(picked.colour);
  // The bead is already selected here, so any handler this triggers gives it back its own turn.
  // The values come from the copy and from the bead, not from what the sliders showed for the
  // previous one.
  requireSlider(salon_.BeadsRotationSlider, "BeadsRotationSlider").setValue(picked.turn);
  requireSlider(salon_.BeadsSizeSlider, "BeadsSizeSlider").setValue(bead->localScale().x);
  restack();
}

void BeadTray::drop() {
  drag_ = false;
  // Back on its nail, the bead itself shows again: the drag picture goes unless it is fading a leaving bead.
  if (engine::SceneObject* picture = dragPicture(); picture && fadeLeft_ <= 0) picture->setActive(false);
  engine::SceneObject* bead = selected_.get();
  if (!bead) return;
  auto* collider = bead->getComponent<engine::Collider2D>();
  // A bead without a collider cannot be tested against its nail, so it stays where it is.
  if (!collider) return;
  engine::Physics2D::overlapCollider(*collider, hits_);
  // Beads are created as children of their nail, so the parent names the nail to look for among
  // the overlapped colliders. Touching only another finger's nail does not count.
  const engine::SceneObject* nail = bead->parent();
  if (nail)
    for (engine::Collider2D* hit : hits_)
      if (hit->object().name() == nail->name()) return;  // still on its nail: it stays where it was dropped
  // Off its nail, the bead leaves through the same fade and sound as the delete button; one with
  // no entry in the open finger's list stays.
  const int k = indexOf(bead);
  if (k >= 0) leave(static_cast<std::size_t>(k));
}

}  // namespace nail
