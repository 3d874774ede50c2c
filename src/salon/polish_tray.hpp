// The polish tray: the stage's polishes and the eraser, the shared brush's colour, tool and size, and the
// brush cursor that follows the painting finger. The strokes themselves are the painting package's work
// (platform/paint.hpp): the tray sets its brush and switches its pointer input on and off.
#pragma once

#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/resources.hpp"

namespace engine {
class PaintInputRelay;
class SceneObject;
enum class PaintTool;
}  // namespace engine

namespace nail {

class MainGameScript;

class PolishTray {
 public:
  // The choice (curcolorIdx, precolorIdx): nothing chosen, or the eraser; 0 and up are polishes.
  static constexpr int kNoColor = -2;
  static constexpr int kEraser = -1;
  // The brush size: the first size of every finger, the size buttons' step and the bounds they stop at.
  static constexpr float kFirstBrushSize = 0.7f;
  static constexpr float kBrushSizeStep = 0.1f;
  static constexpr float kBrushSizeTop = 1.2f;
  static constexpr float kBrushSizeBottom = 0.2f;

  // The tray of `salon`, which owns it.
  explicit PolishTray(MainGameScript& salon);

  // At the salon's creation: the painting package's container, the brush tip, the first polish's colour, the
  // brush tool, the painting input off.
  void setUp();
  // The stage's bottles and brushes on the tray's items (ManicureObjects).
  void loadPolishes();
  // A finger has been opened: the next opening of the tray starts afresh.
  void newFinger();
  // Only finger `finger`'s nail (1 to 5) takes paint: a stroke over the neighbouring nails leaves them as
  // they are.
  void paintOnlyNail(int finger);
  // The tray has opened: PAINTING, the painting input when a tool is chosen, and for a new finger the size,
  // the choice and the bottle start afresh.
  void opened();
  // A polish button: chooses polish `idx` of the stage. Nothing for a negative index or the polish whose
  // bottle is open; an index past the stage's colours throws AccessError.
  void choose(int idx);
  // The eraser button.
  void chooseEraser();
  // The size buttons: +1 larger, -1 smaller (other values only re-apply the size).
  void stepSize(int direction);
  // The size slider's listener.
  void onSizeSlider(float value);
  // The frame step while the tray is open: the size panel follows the choice, the cursor the finger.
  void step();

  // The painting package's input relay on PaintContainer, or nullptr.
  engine::PaintInputRelay* relay() const;
  // The choice: kNoColor, kEraser or a polish.
  int choice() const { return choice_; }
  // The polish whose bottle was last opened: a polish, kEraser after the eraser, kNoColor.
  int openBottle() const { return openBottle_; }
  // True until the tray has opened once for the current finger.
  bool firstOpening() const { return firstOpening_; }
  // A press with a tool chosen is down: the cursor follows it.
  bool dragging() const { return drag_; }

 private:
  // The shared brush takes `color`'s red, green and blue; its alpha stays.
  void colour(engine::Color color);
  // Clicks and sets the tool on the coordinator or on PaintManager.
  void chooseTool(engine::PaintTool tool);
  void setTool(engine::PaintTool tool);
  // Applies the slider's size to the brush, the size preview and both eraser pictures.
  void applySize();
  // The colours of the current stage's polishes.
  const std::vector<engine::Color>& stageColors() const;
  // The tray's "ImgEraser" (under the main canvas) and the cursor's, or nullptr.
  engine::SceneObject* trayEraser() const;
  engine::SceneObject* cursorEraser() const;
  // Plays `state` on the bottle of polish `idx` ("MObject_<idx+1>"), when there is one with an animator.
  void playBottle(int idx, const std::string& state) const;

  MainGameScript& salon_;
  // The brush tip set at creation.
  engine::PictureRef tip_;
  int choice_ = kNoColor;
  int openBottle_ = kNoColor;
  bool firstOpening_ = true;
  bool drag_ = false;
};

}  // namespace nail
