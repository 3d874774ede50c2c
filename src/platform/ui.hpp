// UI widgets on screen-space canvases, drawn above the world.
//
// A Canvas on an object lays its subtree out in canvas units and is scaled to the screen (1920 x 1080
// reference: one unit is one pixel). The engine places the canvas object at the screen centre with that scale
// when the canvas is created and each frame before drawing, so a UI object's world position is its screen
// position in pixels (origin bottom-left) and its local position is in canvas units relative to its parent. A
// Canvas under another canvas is part of the outer one: it is neither placed nor sorted on its own.
//
//   auto* img = obj.getComponent<engine::UIImage>();            // "Image" in scene files
//   img->sprite = runtime().resources().picture("Transition1");
//   img->setNativeSize();                       // the UIRect becomes the picture's size
//   img->setPicture("Menu/thema_B3");           // game code: loaded by path and traced
//
// A Button calls its bound operations when the primary pointer went down on it and goes up on it. "On it"
// means the pointer hits the button's object or one of its descendants first: the hit is the topmost active
// raycast-target image (or image-less button) in drawing order, so a panel drawn over a button shields it;
// the nearest enabled button above the hit takes the press (the input dispatcher's canvas listeners).
// Its bindings are authored ("onClick": [{"target": "MainGameManager", "component": "MainGameScript", "op":
// "btnNext", "arg": 0}]; "target" is an object id or path of the file, "component" a registered type name
// (omitted: the first component of the target that has the operation), "arg" an int, a number, a string or
// absent) or added in code. A button consumes the presses it takes among the canvas's listeners; the world's
// listeners and the screen's still hear them (input_dispatcher.hpp).
#pragma once

#include <optional>

#include <functional>
#include <string>
#include <vector>

#include "platform/control.hpp"
#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"

namespace engine {

class Canvas : public Component {
 public:
  // The layout size the UI was authored for, in canvas units.
  Vec2 referenceResolution{1920, 1080};
  // For a screen of another shape: 0 scales by the width ratio, 1 by the height ratio, values between blend
  // the two (geometrically). The scale is the same on both axes, so pictures keep their shape.
  float matchWidthOrHeight = 0;
  // Canvases draw in ascending order (equal orders in scene order), all above the world.
  int sortingOrder = 0;
  // Drawn and touched only inside the main camera's view: what the layout keeps beyond the view's edges (a
  // folded panel, tiles past the edge) stays hidden and untouchable in the bars of a screen of another shape.
  bool clipToView = false;

  // The visible canvas size in its own units: the screen size over the scale (the reference resolution on a
  // screen of its shape).
  Vec2 size() const;
  // Factors from canvas units to screen pixels (x, y; equal).
  Vec2 scale() const;
  // Puts a top-level canvas's object at the screen centre with its scale, unrotated (nothing for a canvas
  // under another canvas). The renderer calls this every frame.
  void place();
  // The screen area it may draw and be touched in: the main camera's view when it clips to it and there is
  // one, else none (the whole screen).
  std::optional<Rect> viewClip() const;

 protected:
  void onCreate() override;
};

// The rectangle of a UI object: its size in canvas units and the pivot its position names.
class UIRect : public Component {
 public:
  Vec2 size{100, 100};
  // (0, 0) bottom-left .. (1, 1) top-right; the object's position is this point of the rectangle.
  Vec2 pivot{0.5f, 0.5f};
  // Covers the whole screen whatever its shape (a popup's dimming): the rectangle is the screen's, whatever
  // the size, position and pivot, and it is drawn and touched in the bars too, on a canvas that clips to the
  // view as on any other.
  bool fillScreen = false;

  // The rectangle on the screen before the object's rotation, in pixels (bottom-left origin, positive size):
  // size times the object's world scale, placed so that the pivot lies at the object's world position; the
  // whole screen for `fillScreen`.
  Rect screenRect() const;
  // Whether `screen` (pixels) lies in the rectangle turned with the object's rotation about its pivot.
  bool containsScreenPoint(Vec2 screen) const;
};

// A picture (or a plain colour without one) filling its object's UIRect; drawn only under a canvas.
// Registered as "Image".
class UIImage : public Component {
 public:
  // The picture shown; none fills the rectangle with `color`.
  PictureRef sprite;
  // Multiplies the picture's colour and alpha.
  Color color;
  // Whether pointer tests (buttons) see it.
  bool raycastTarget = true;

  // Sets the object's UIRect size to the picture's natural size in pixels, adding a UIRect when the object
  // has none (nothing without a picture).
  void setNativeSize();
  // Shows the picture at `path` from the run's resource store (see resources.hpp); a path with no picture
  // leaves the image without one, with nothing logged. Traced as "picture".
  void setPicture(const std::string& path);
  // The rectangle it fills before rotation, in screen pixels: its UIRect's, or without one the picture's
  // natural size (times the world scale) centred on the object; empty without either.
  Rect screenRect() const;
};

// A click target calling operations.
class Button : public Control {
 public:
  // One bound call: an operation of a component type on a target object, with an optional argument.
  struct Binding {
    ObjectHandle target;
    // Registered type name of the component called; "" calls the first component that has `op`.
    std::string component;
    std::string op;
    OpArg arg;
  };
  std::vector<Binding> onClick;
  // Called after the bindings on each click (code-side listeners).
  std::vector<std::function<void()>> listeners;

  // Runs the bindings and then the listeners as a click does, each inside the runtime's error boundary as
  // "Button.onClick on '<object>'": a failing call is logged and the others still run.
  void click();

  PointerReply onPointer(const PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onEnable() override;
  void onDisable() override;

 private:
  bool pressed_ = false;
};

// The UI object the pointer hits at `screen` (pixels, bottom-left origin): the one drawn topmost among the
// active raycast-target images and the image-less buttons (with a UIRect) of every canvas of `rt`; nullptr
// when none.
SceneObject* uiObjectAt(Runtime& rt, Vec2 screen);

template <>
struct FieldCodec<Button::Binding> {
  static void read(const Json& j, Button::Binding& out, LoadContext& ctx);
  static void remap(Button::Binding& b, const CloneMap& map) {
    FieldCodec<ObjectHandle>::remap(b.target, map);
  }
};

// Registers "Canvas", "UIRect", "Image" (UIImage) and "Button" with their authored fields.
void registerUITypes(ComponentRegistry& registry);

}  // namespace engine
