// UI widgets on screen-space canvases, drawn above the world.
//
// A Canvas on a top-level object lays its subtree out in canvas units: the canvas is `referenceResolution`
// units large and scaled to the screen (1920 x 1080 reference: one unit is one pixel). The engine places the
// canvas object at the screen centre with that scale each frame, so a UI object's world position is its screen
// position in pixels (origin bottom-left) and its local position is in canvas units relative to its parent.
//
//   auto* img = obj.getComponent<engine::Image>();
//   img->sprite = engine::resources().picture("Transition1");
//   img->setNativeSize();                       // the UIRect becomes the picture's size
//
// A Button calls its bound operations when the primary pointer went down on it and goes up on it; its bindings
// are authored ("onClick": [{"target": "MainGameManager", "component": "MainGameScript", "op": "btnNext",
// "arg": 0}]) or added in code. Buttons do not consume the pointer: the game's own pointer reads see every press.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/scene.hpp"

namespace engine {

class Canvas : public Component {
 public:
  // The canvas size in its own units.
  Vec2 referenceResolution{1920, 1080};
  // Canvases draw in ascending order, all above the world.
  int sortingOrder = 0;

  // The canvas size in its own units (the reference resolution).
  Vec2 size() const { return referenceResolution; }
  // Factors from canvas units to screen pixels (x, y).
  Vec2 scale() const;
};

// The rectangle of a UI object: its size in canvas units and the pivot its position names.
class UIRect : public Component {
 public:
  Vec2 size{100, 100};
  // (0, 0) bottom-left .. (1, 1) top-right; the object's position is this point of the rectangle.
  Vec2 pivot{0.5f, 0.5f};

  // The rectangle on the screen, in pixels (bottom-left origin).
  Rect screenRect() const;
};

// A picture (or a plain colour without one) filling its object's UIRect.
class Image : public Component {
 public:
  PictureRef sprite;
  Color color;
  // Whether pointer tests (buttons) see it.
  bool raycastTarget = true;

  // Sets the object's UIRect to the picture's natural size (nothing without a picture).
  void setNativeSize();
};

// A click target calling operations.
class Button : public Component {
 public:
  // One bound call: an operation of a component type on a target object, with an optional argument.
  struct Binding {
    ObjectHandle target;
    std::string component;
    std::string op;
    OpArg arg;
  };
  bool interactable = true;
  std::vector<Binding> onClick;
  // Called after the bindings on each click (code-side listeners).
  std::vector<std::function<void()>> listeners;

  // Runs the bindings and listeners as a click does.
  void click();

 protected:
  void onUpdate() override;

 private:
  bool pressed_ = false;
};

template <>
struct FieldCodec<Button::Binding> {
  static void read(const Json& j, Button::Binding& out, LoadContext& ctx);
  static void remap(Button::Binding& b, const CloneMap& map) { FieldCodec<ObjectHandle>::remap(b.target, map); }
};

}  // namespace engine
