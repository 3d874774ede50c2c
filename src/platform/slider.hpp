// UI sliders: a real value between a minimum and a maximum, a draggable handle, value-change listeners.
//
//   auto& slider = obj.requireComponent<engine::Slider>();          // "Slider" in scene files
//   slider.addListener([this](float v) { OnBrushSizeSlider(v); });
//   slider.setValue(0.7f);              // clamped to [minValue, maxValue]; listeners run when it changed
//   float v = slider.value();
//   slider.addReleaseListener([this](float v) { ... });   // the player let go of the handle at v
//
// Authored fields: "value", "minValue", "maxValue", "interactable", "handleRect" (the object moved along the
// slider to show the value), "onValueChanged" (bindings as on a Button: {"target", "component", "op", "arg"};
// an operation taking a float is called with the new value and needs no "arg"; others get their own "arg",
// which an int operation must give).
//
// The slider's own UIRect is its track, left (minimum) to right (maximum). The handle object's centre is kept
// on the track at the value's place, each frame and whenever the value changes. A press on the track or on
// the handle (the pointer hitting the slider's object or a descendant first, as buttons see it) starts a
// drag: the value jumps to the pressed point and follows the pointer while it is held (the slider captures
// the pointer, see input_dispatcher.hpp). A SliderClicker on another object hands presses on that object to
// its slider the same way. Either takes the press from the canvas's other listeners.
//
// Range: the value always lies between the smaller and the larger of minValue and maxValue, so a minimum set
// above the maximum narrows nothing away and never throws; changing either bound clamps the value again (and
// notifies). A value that is not a number is refused with std::invalid_argument and changes nothing.
// Listeners and bindings run inside the runtime's error boundary as "Slider.onValueChanged on '<object>'",
// in the order bindings first, then listeners added in code.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/control.hpp"
#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {

// A value-change binding: a Button binding whose "arg" may be left out when the operation takes a float
// (it hears the new value).
struct SliderBinding : Button::Binding {};

template <>
struct FieldCodec<SliderBinding> {
  static void read(const Json& j, SliderBinding& out, LoadContext& ctx);
  static void remap(SliderBinding& b, const CloneMap& map) { FieldCodec<Button::Binding>::remap(b, map); }
};

class Slider : public Control {
 public:
  Slider() = default;
  // A copy keeps the authored fields and bindings, not the code listeners or a drag in progress.
  Slider(const Slider& other)
      : Control(other),
        handleRect(other.handleRect),
        onValueChanged(other.onValueChanged),
        value_(other.value_),
        minValue_(other.minValue_),
        maxValue_(other.maxValue_) {}

  // The object shown at the value's place along the track (none: no handle).
  ObjectHandle handleRect;
  // Called with each new value.
  std::vector<SliderBinding> onValueChanged;

  float value() const { return value_; }
  float minValue() const { return minValue_; }
  float maxValue() const { return maxValue_; }
  // Clamps `v` into the range; when the value changes the listeners run with it.
  void setValue(float v);
  // The same without running the listeners.
  void setValueWithoutNotify(float v);
  void setMinValue(float v);
  void setMaxValue(float v);
  // The value as a fraction of the range, 0 at the smaller bound (0 when the range is a single value).
  float normalizedValue() const;

  // Code listeners, called after the bindings; returns the listener's index.
  std::size_t addListener(std::function<void(float)> listener);
  // Called with the value when a drag ends because the pointer was let go (not when the slider is hidden
  // mid-drag), inside the error boundary like the value listeners.
  void addReleaseListener(std::function<void(float)> listener);
  void removeAllListeners() {
    listeners_.clear();
    releaseListeners_.clear();
  }

  // A drag from screen point `screen` (pixels, bottom-left origin): the value jumps there and follows the
  // pointer while it is held.
  void beginDrag(Vec2 screen);
  // The drag goes on to `screen` (nothing when no drag runs); endDrag ends it, and the release listeners hear
  // the value when one ran.
  void dragTo(Vec2 screen);
  void endDrag();
  bool dragging() const { return dragging_; }
  // The value the track's point under `screen` stands for.
  float valueAtScreen(Vec2 screen) const;

  PointerReply onPointer(const PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onDisable() override;
  void onUpdate() override;

 private:
  friend void registerSliderTypes(ComponentRegistry& registry);
  friend class SliderClicker;
  static float checked(float v, const char* what);
  void apply(float v, bool notify);
  void placeHandle();
  float lo() const { return std::min(minValue_, maxValue_); }
  float hi() const { return std::max(minValue_, maxValue_); }

  float value_ = 0;
  float minValue_ = 0;
  float maxValue_ = 1;
  bool dragging_ = false;
  std::int64_t dragFrame_ = -1;  // the frame the drag began in: its press has set the value already
  std::vector<std::function<void(float)>> listeners_;
  std::vector<std::function<void(float)>> releaseListeners_;
};

// Hands a press on its object to `Slider` as a drag. Authored fields: "Slider", "interactable".
class SliderClicker : public Control {
 public:
  Handle<engine::Slider> Slider;

  PointerReply onPointer(const PointerEvent& event) override;

 protected:
  void onCreate() override;
};

// Registers "Slider" and "SliderClicker" with their authored fields.
void registerSliderTypes(ComponentRegistry& registry);

}  // namespace engine
