// Polish painting: the tray's polishes and eraser, the shared brush's colour, tool and size, and the brush
// cursor that follows the painting finger.
#include "salon/polish_tray.hpp"

#include <string>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/stage_catalogue.hpp"
#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/paint.hpp"
#include "platform/runtime.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "salon/touch_manicure_script.hpp"

namespace nail {

namespace {

// Accepts null because the eraser lookups may find nothing; a picture missing from the scene is
// then simply skipped.
void setVisible(engine::SceneObject* node, bool visible) {
  if (node) node->setActive(visible);
}

// The size preview's and the tray eraser's scale for brush size `v`.
float previewScale(float v) {
  // Multiplying by 15 and dividing by 10 draws the preview at one and a half times the brush size:
  // 0.7 becomes about 1.05 and 1.2 becomes about 1.8.
  return v * 15.0f / 10.0f;
}

// Sets the x and y of `node`'s local scale, keeping z.
void scaleXY(engine::SceneObject& node, float s) {
  node.setLocalScale({s, s, node.localScale().z});
}

// Gives a reference that needs no further null test. `field` is used only in the error text, so it
// must be spelled like the MainGameScript field the handle came from.
engine::Slider& requireSlider(const engine::Handle<engine::Slider>& slider, const char* field) {
  if (engine::Slider* s = slider.get()) return *s;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

engine::SceneObject& requireObject(const engine::ObjectHandle& handle, const char* field) {
  if (engine::SceneObject* o = handle.get()) return *o;
  throw engine::AccessError(std::string("MainGameScript.") + field + " is not set");
}

// The brush-size panel's preview of size and colour.
engine::SceneObject& sizePreview(const MainGameScript& salon) {
  // Looked up again at each call and not kept, so a missing panel or a missing "ImageBrush" throws
  // here, in the middle of whatever the caller was doing.
  auto* preview = requireObject(salon.BrushSizeObject, "BrushSizeObject").findInSubtree("ImageBrush");
  if (!preview) throw engine::AccessError("MainGameScript.BrushSizeObject has no 'ImageBrush'");
  return *preview;
}

}  // namespace

PolishTray::PolishTray(MainGameScript& salon) : salon_(salon) {}

// ---------------------------------------------------------------------------------------------------------------
// Set-up and the tray's opening.

void PolishTray::setUp() {
  // The container has to be looked up before the last step, since relay() finds the painting input
  // through PaintContainer. Missing tip or colours throw before the tool is set.
  engine::Runtime& rt = salon_.runtime();
  engine::PaintCoordinator& paint = engine::PaintCoordinator::of(rt);
  // Cleared first, so that a scene without the named container leaves an empty handle and relay()
  // returns null.
  salon_.PaintContainer = engine::ObjectHandle{};
  if (engine::SceneObject* container = rt.find(paint.settings().containerName))
    salon_.PaintContainer = container->handle();

  if (salon_.Brushes.empty() || !salon_.Brushes[0].Image)
    throw engine::AccessError("MainGameScript.Brushes[0].Image is not set (the brush tip)");
  tip_ = salon_.Brushes[0].Image->sprite;
  paint.brush().setTip(tip_);

  const std::vector<engine::Color>& colors = stageColors();
  if (colors.empty()) throw engine::AccessError("MainGameScript.Colors lists no polish for this stage");
  colour(colors[0]);
  // Set directly: no click at creation, whatever the shared-settings flag says.
  paint.setTool(engine::PaintTool::Brush);

  // The input stays off until choose(), chooseEraser() or an opening with a tool already chosen
  // turns it on; otherwise a touch could paint before anything was picked.
  if (engine::PaintInputRelay* input = relay()) input->setEnabled(false);
}

void PolishTray::loadPolishes() {
  engine::Runtime& rt = salon_.runtime();
  // The polishes are taken by GameStage, the same number that stageColors() uses as its index, so
  // item i, polish i and colour i must describe the same bottle.
  const std::vector<StagePolish>& polishes =
      StageCatalogue::of(rt).stage(Singleton<GameManager>::Instance(rt).GameStage).polishes;
  engine::Resources& store = rt.resources();
  // The tray shows what the scene authors, as many of the stage's polishes as it has items for.
  for (std::size_t i = 0; i < salon_.ManicureObjects.size() && i < polishes.size(); ++i) {
    // The loop ends at the shorter list: with five items and three polishes, items 3 and 4 keep
    // the pictures they were authored with. An empty item inside that range throws, while an item
    // lacking one of its two pictures is only skipped.
    engine::SceneObject* item = salon_.ManicureObjects[i].get();
    if (!item)
      throw engine::AccessError("MainGameScript.ManicureObjects[" + std::to_string(i) +
                                "] is empty or destroyed");
    if (engine::SceneObject* bottle = item->findInSubtree("ImgPolish"))
      bottle->requireComponent<engine::UIImage>().sprite = store.picture(polishes[i].bottle);
    if (engine::SceneObject* brush = item->findInSubtree("ImgBrush"))
      brush->requireComponent<engine::UIImage>().sprite = store.picture(polishes[i].brush);
  }
}

// openBottle_ is left alone on purpose: the old finger's bottle may still stand open, and opened()
// needs its index to close it.
void PolishTray::newFinger() {
  firstOpening_ = true;
  choice_ = kNoColor;
}

void PolishTray::paintOnlyNail(int finger) {
  const std::vector<engine::ObjectHandle>& nails = salon_.ImageNails;
  for (std::size_t i = 0; i < nails.size(); ++i) {
    // Fingers count from 1 and the list from 0: for finger 3 only the surface at index 2 is
    // enabled and the others are switched off. A finger outside the list would leave them all off.
    engine::SceneObject* nail = nails[i].get();
    if (!nail) throw engine::AccessError("MainGameScript.ImageNails[" + std::to_string(i) + "] is not set");
    // The bead holder sits on the nail picture, which carries the paint.
    engine::PaintSurface* surface = nail->getComponent<engine::PaintSurface>();
    // Falls back one level only. A nail with no surface on itself or its parent is passed over
    // without an error.
    if (!surface && nail->parent()) surface = nail->parent()->getComponent<engine::PaintSurface>();
    if (surface) surface->setEnabled(static_cast<int>(i) + 1 == finger);
  }
}

void PolishTray::opened() {
  // Read before the event is handled, so the decision about the input rests on the choice as it
  // was when the tray opened.
  const int choiceOnEntry = choice_;
  salon_.handle(SalonEvent::PaintStarted);
  engine::PaintInputRelay* input = relay();
  // kNoColor is -2 and kEraser is -1, so `>= kEraser` means that some tool is chosen, the eraser
  // or a polish from 0 up. The same test is used in step().
  if (choiceOnEntry >= kEraser && input) input->setEnabled(true);
  if (!firstOpening_) return;

  // The first opening for this finger: the size, the choice and the bottle start afresh.
  engine::Slider& slider = requireSlider(salon_.BrushSizeSlider, "BrushSizeSlider");
  // The brush takes its size from slider.value() and not from the constant, so it gets whatever
  // the slider actually holds after the call.
  slider.setValue(kFirstBrushSize);
  engine::PaintCoordinator::of(salon_.runtime()).brush().setSize(slider.value());
  applySize();
  firstOpening_ = false;
  // Must come before openBottle_ is reset below, or the index of the bottle to close would be
  // lost. After the eraser openBottle_ is -1 and there is nothing to close.
  if (openBottle_ >= 0) playBottle(openBottle_, "mclose");
  choice_ = kNoColor;
  openBottle_ = kNoColor;
  if (auto* cursor =
          requireObject(salon_.TouchManicure, "TouchManicure").getComponent<TouchManicureScript>()) {
    cursor->setMode(TouchManicureScript::kModeBrush);
    // No polish is chosen: the cursor's brush stays without a picture until one is.
    cursor->setColor(choice_);
  }
  setVisible(trayEraser(), true);
}

// ---------------------------------------------------------------------------------------------------------------
// Choosing a polish or the eraser.

void PolishTray::choose(int idx) {
  // Compares with openBottle_ and not choice_, because newFinger() resets only the choice. After
  // the eraser openBottle_ is kEraser, so picking the previous polish again goes through.
  if (idx < 0 || idx == openBottle_) return;
  const std::vector<engine::Color>& colors = stageColors();
  if (static_cast<std::size_t>(idx) >= colors.size())
    throw engine::AccessError("selectManicure: polish " + std::to_string(idx) +
                              " is not one of the stage's " + std::to_string(colors.size()) + " polishes");
  // Fetched after the range check and before the first change, so a bad index throws with the
  // sound, the brush and the choice untouched.
  const engine::Color color = colors[static_cast<std::size_t>(idx)];

  Singleton<SoundManager>::Instance(salon_.runtime()).playEffect("button");
  choice_ = idx;
  colour(color);
  chooseTool(engine::PaintTool::Brush);
  // The old bottle is closed while openBottle_ still names it. Going from polish 0 to polish 2
  // plays "mclose" on MObject_1, then "mopen" on MObject_3.
  if (openBottle_ >= 0) playBottle(openBottle_, "mclose");
  openBottle_ = idx;
  playBottle(idx, "mopen");
  if (auto* cursor =
          requireObject(salon_.TouchManicure, "TouchManicure").getComponent<TouchManicureScript>()) {
    cursor->setMode(TouchManicureScript::kModeBrush);
    cursor->setColor(idx);
  }
  // The tray's eraser is hidden while the eraser is in use, so choosing a polish has to bring it
  // back.
  setVisible(trayEraser(), true);
  sizePreview(salon_).requireComponent<engine::UIImage>().color = color;
  applySize();

  salon_.handle(SalonEvent::PaintStarted);
  if (engine::PaintInputRelay* input = relay()) input->setEnabled(true);
  // The press that chose the polish must not drag the cursor: step() moves it only after a new
  // press has set drag_.
  drag_ = false;
}

void PolishTray::chooseEraser() {
  // White replaces the last polish's colour on the shared brush; colour() keeps the alpha, so the
  // 1 given here for alpha has no effect.
  colour({1, 1, 1, 1});
  chooseTool(engine::PaintTool::Erase);
  if (openBottle_ >= 0) playBottle(openBottle_, "mclose");
  choice_ = kEraser;
  // Recording the eraser as the open bottle makes the next choose() skip the closing animation, as
  // the bottle was closed just above.
  openBottle_ = kEraser;
  if (auto* cursor = requireObject(salon_.TouchManicure, "TouchManicure").getComponent<TouchManicureScript>())
    cursor->setMode(TouchManicureScript::kModeEraser);
  setVisible(trayEraser(), false);
  sizePreview(salon_).requireComponent<engine::UIImage>().color = {1, 1, 1, 1};
  // The eraser keeps the size the polish had.

  salon_.handle(SalonEvent::PaintStarted);
  if (engine::PaintInputRelay* input = relay()) input->setEnabled(true);
  drag_ = false;
}

void PolishTray::colour(engine::Color color) {
  // There is one brush for the whole painting package, so a colour set here holds for each later
  // stroke until the next call.
  engine::PaintBrush& brush = engine::PaintCoordinator::of(salon_.runtime()).brush();
  brush.setColor({color.r, color.g, color.b, brush.color().a});
}

void PolishTray::chooseTool(engine::PaintTool tool) {
  Singleton<SoundManager>::Instance(salon_.runtime()).playEffect("button");
  setTool(tool);
}

// With shared settings the coordinator holds the tool; otherwise it is written to the surface on
// PaintManager, which must then be set and carry a PaintSurface, or the call throws.
void PolishTray::setTool(engine::PaintTool tool) {
  engine::PaintCoordinator& paint = engine::PaintCoordinator::of(salon_.runtime());
  if (paint.settings().useSharedSettings) {
    paint.setTool(tool);
    return;
  }
  requireObject(salon_.PaintManager, "PaintManager").requireComponent<engine::PaintSurface>().tool = tool;
}

// ---------------------------------------------------------------------------------------------------------------
// The brush size.

void PolishTray::onSizeSlider(float value) {
  // The preview and brush take the reported value at once; applySize() then reads the slider
  // itself, so its value has the last word, and brings both eraser pictures along.
  scaleXY(sizePreview(salon_), previewScale(value));
  engine::PaintCoordinator::of(salon_.runtime()).brush().setSize(value);
  applySize();
}

void PolishTray::stepSize(int direction) {
  engine::Slider& slider = requireSlider(salon_.BrushSizeSlider, "BrushSizeSlider");
  // Single-precision steps, as the slider holds them: 0.7 climbs to 1.2 and falls to 0.19999999.
  if (direction == 1) {
    // The limit is tested on the value before the step. From 0.7, five presses reach 1.2 and a
    // sixth changes nothing.
    if (slider.value() < kBrushSizeTop) slider.setValue(slider.value() + kBrushSizeStep);
  } else if (direction == -1) {
    if (slider.value() > kBrushSizeBottom) slider.setValue(slider.value() - kBrushSizeStep);
  }
  applySize();
}

void PolishTray::applySize() {
  // The slider is the single source of the size. At 0.7 the brush gets 0.7, the preview and the
  // tray's eraser scale to about 1.05, and the cursor's eraser to 0.7.
  const float v = requireSlider(salon_.BrushSizeSlider, "BrushSizeSlider").value();
  scaleXY(sizePreview(salon_), previewScale(v));
  engine::PaintCoordinator::of(salon_.runtime()).brush().setSize(v);
  if (engine::SceneObject* eraser = trayEraser()) scaleXY(*eraser, previewScale(v));
  // The cursor's eraser is drawn at its own size: no preview factor.
  if (engine::SceneObject* eraser = cursorEraser()) scaleXY(*eraser, v);
}

// ---------------------------------------------------------------------------------------------------------------
// The frame step while the polish tray is open.

void PolishTray::step() {
  // Done before any early return, so the size panel appears or hides in step with the choice even
  // in frames without a touch.
  setVisible(&requireObject(salon_.BrushSizeObject, "BrushSizeObject"), choice_ >= kEraser);
  engine::SceneObject& cursor = requireObject(salon_.TouchManicure, "TouchManicure");
  const MainGameScript::PointerFrame& in = salon_.pointerNow();
  if (in.wentDown) {
    // Without a tool the press never sets drag_, so the cursor stays as it is.
    if (choice_ < kEraser) return;
    drag_ = true;
    cursor.setActive(true);
  } else if (!in.held) {
    // The release ends the drag and hides the cursor; it is not moved in that frame.
    if (in.wentUp && choice_ >= kEraser) {
      drag_ = false;
      cursor.setActive(false);
    }
    return;
  } else if (choice_ < kEraser || !drag_) {
    return;
  }
  engine::Camera* camera = engine::Camera::main(salon_.runtime());
  if (!camera) throw engine::AccessError("painting: the scene has no main camera");
  const engine::Vec2 p = in.position;
  // Only x and y of the converted point are used. z is set to 0 so the cursor stays on that plane
  // wherever the camera stands.
  engine::Vec3 world = camera->screenToWorldPoint({p.x, p.y, 0});
  world.z = 0;
  cursor.setPosition(world);
}

// ---------------------------------------------------------------------------------------------------------------
// Lookups.

engine::PaintInputRelay* PolishTray::relay() const {
  engine::SceneObject* container = salon_.PaintContainer.get();
  return container ? container->getComponent<engine::PaintInputRelay>() : nullptr;
}

// Returns a reference into salon_.Colors, valid only while that list is not changed. The negative
// test comes before the cast, which would turn -1 into a huge index.
const std::vector<engine::Color>& PolishTray::stageColors() const {
  const int stage = Singleton<GameManager>::Instance(salon_.runtime()).GameStage;
  if (stage < 0 || static_cast<std::size_t>(stage) >= salon_.Colors.size())
    throw engine::AccessError("MainGameScript.Colors has no polishes for stage " + std::to_string(stage) +
                              " (it lists " + std::to_string(salon_.Colors.size()) + " stages)");
  return salon_.Colors[static_cast<std::size_t>(stage)].colors;
}

engine::SceneObject* PolishTray::trayEraser() const {
  return salon_.getObject(kCanvasIndex, "ImgEraser");
}

// An unset TouchManicure gives null here instead of throwing, so applySize() can run without a
// cursor.
engine::SceneObject* PolishTray::cursorEraser() const {
  engine::SceneObject* cursor = salon_.TouchManicure.get();
  return cursor ? salon_.findChildObject(cursor, "ImgEraser") : nullptr;
}

void PolishTray::playBottle(int idx, const std::string& state) const {
  // Polishes count from 0 and bottle names from 1.
  engine::SceneObject* bottle = salon_.getObject(kCanvasIndex, "MObject_" + std::to_string(idx + 1));
  if (!bottle) return;
  if (auto* animator = bottle->getComponent<engine::Animator>()) animator->play(state);
}

}  // namespace nail
