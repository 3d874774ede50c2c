// The bead tray: up to ten beads on the nail of the open finger, each added from one of the stage's shapes,
// recoloured from the palette, turned, resized, dragged and thrown away. A finger's beads are one list in
// stacking order (the last drawn on top); the bead touched last goes to the top.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/scene.hpp"

namespace engine {
class Collider2D;
}

namespace nail {

class MainGameScript;

// One bead on a nail.
struct Bead {
  engine::ObjectHandle node;  // a clone of the bead template, child of its nail
  float turn = 0;             // degrees, the rotation slider's value (clockwise on screen)
  int colour = 0;             // index into MainGameScript::BeadsColors
};

class BeadTray {
 public:
  // Beads: at most this many per finger; names and sorting orders count from kFirstOrder ("ImgBeads6" is the
  // bottom bead).
  static constexpr std::size_t kMaxPerFinger = 10;
  static constexpr int kFirstOrder = 6;
  static constexpr int kPaletteButtons = 12;
  // The rotation buttons turn by a quarter; past these bounds they wrap.
  static constexpr float kQuarterTurn = 90.0f;
  static constexpr float kTurnTop = 180.0f;
  static constexpr float kTurnBottom = -170.0f;
  // The size buttons' half steps and the bounds they stop at.
  static constexpr float kSizeStep = 0.5f;
  static constexpr float kSizeTop = 1.5f;
  static constexpr float kSizeBottom = 0.5f;
  // A bead leaving its nail fades out over this many seconds where it was last seen.
  static constexpr float kLeavingFade = 0.25f;

  // The tray of `salon`, which owns it; five fingers without beads.
  explicit BeadTray(MainGameScript& salon);

  // The stage's shapes on the tray's buttons (ImageBeads), in white.
  void loadShapes();
  // The tray has opened: the brush cursor hidden, the painting input off, BEADSING.
  void opened();
  // Adds a bead of shape `shape` of the stage to the open finger, selected; a full finger shows PopupMessage.
  void add(int shape);
  // Recolours the selected bead with BeadsColors[colour] and marks that palette button.
  void recolour(int colour);
  // The rotation buttons: +1 and -1 quarter turns (the slider wraps).
  void turn(int direction);
  // The size buttons: +1 larger, -1 smaller.
  void resize(int direction);
  // The delete control: removes the selected bead.
  void removeSelected();
  // The sliders' listeners: the selected bead takes the value.
  void onRotationSlider(float value);
  void onSizeSlider(float value);
  // No bead stays selected.
  void deselect() { selected_ = {}; }
  // The frame step while the tray is open: the panels follow the selection; a press picks a bead, a drag
  // moves it, a release drops it (off its nail it is thrown away).
  void step();
  // Every frame, whatever the state: a leaving bead's fade goes on.
  void stepFade();

  // The open finger's beads, in stacking order; AccessError when no finger is open.
  const std::vector<Bead>& openFinger() const;
  // Finger `finger`'s (1..5) beads.
  const std::vector<Bead>& finger(int finger) const;
  engine::SceneObject* selected() const { return selected_.get(); }
  bool dragging() const { return drag_; }
  // The picture drawn above every tray for the dragged or leaving bead ("DraggedBead" under "DragCanvas"), or
  // nullptr when the scene has none.
  engine::SceneObject* dragPicture() const;

 private:
  std::vector<Bead>& openBeads();
  // The index of the first bead of the open finger named like `g`, or -1.
  int indexOf(const engine::SceneObject* g) const;
  // Renames and re-stacks the open finger's beads in list order (ImgBeads6 at the bottom, z 0, -0.1 ...).
  void restack();
  // Removes bead `k` of the open finger, clears the selection and resets the sliders.
  void remove(std::size_t k);
  // A press at `screen` on `bead`, the topmost bead under it (none: the selection stays).
  void pick(engine::Vec2 screen, engine::SceneObject* bead);
  void drop();
  // The drag picture over `bead`, looking as it does on screen now.
  void cover(const engine::SceneObject& bead);
  // Bead `k` leaves the nail (dropped off it, or thrown in the bin): heard, seen fading, then removed.
  void leave(std::size_t k);

  MainGameScript& salon_;
  std::vector<std::vector<Bead>> fingers_;  // index = finger - 1
  engine::ObjectHandle selected_;
  bool drag_ = false;
  // Screen position of the picked bead; its z is kept while dragging.
  engine::Vec3 screenPoint_;
  // The picked bead's position minus the pointer's world point at the pick.
  engine::Vec3 offset_;
  // Scratch list for the collision queries, kept so that a frame allocates nothing.
  std::vector<engine::Collider2D*> hits_;
  // Seconds left of a leaving bead's fade (0: none) and the picture's alpha at its start.
  float fadeLeft_ = 0;
  float fadeAlpha_ = 1;
};

}  // namespace nail
