// The one touch path: each frame the runtime reads the pointers once and hands every pointer event, with one
// hit test for a press or a release, to the components listening to it.
//
// clang-format off
//   class Knob : public engine::Component, public engine::PointerListener {
//     void onCreate() override { runtime().pointers().listen(*this, engine::PointerReach::Canvas); }
//     engine::PointerReply onPointer(const engine::PointerEvent& e) override {
//       if (e.kind != engine::PointerEvent::Kind::Down || !e.primary) return engine::PointerReply::Pass;
//       turn(e.screen);
//       return engine::PointerReply::Capture;   // this finger's Held and Up come here first, wherever it goes
//     }
//   };
// clang-format on
//
// A frame's events, per pointer (the primary pointer first, then the others in the order they went down):
// Hover (the primary pointer only, every frame, where it is), Down (it went down), Held (it is held, the
// frame of the press included), Up (it went up). A press or a release is hit-tested once, and the answer is
// shared by every listener: the canvas object drawn topmost at the point (canvases in sorting order, their
// objects in sibling order; the raycast targets of ui.hpp) and the world's colliders under the main camera's
// world point, topmost first (by their sprite's sorting order; equal orders in the order the collision world
// holds them).
//
// Who hears what, in this order:
//  1. Down and Up: the canvas listeners on the hit object and its ancestors, nearest first, each object's in
//     component order, until one consumes it (Consume or Capture): a panel's button hears a press on its
//     label, the button's ancestors do not.
//  2. Down and Up: for each world collider hit, topmost first, the world listeners on its object and its
//     ancestors, nearest first, until one consumes it. The canvases and the world are apart: a press on a
//     button still reaches the collider under it, as the salon's touch targets have always seen every press.
//  3. Held and Up: the listener that captured that pointer's press (once, even when it also lies under it).
//  4. Every event: the screen listeners, in the order they began listening (whatever was consumed above).
// Only the components that have started, are enabled and whose object is active hear anything (as with
// onUpdate). Listeners added or removed during a dispatch take part from the next one; a destroyed listener's
// handle reads as none and it is dropped.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/handle.hpp"
#include "platform/input.hpp"
#include "platform/math.hpp"
#include "platform/scene.hpp"

namespace engine {

class Collider2D;
class Runtime;

struct PointerEvent {
  enum class Kind { Hover, Down, Held, Up };
  Kind kind = Kind::Hover;
  // The pointer's id and whether it is the primary pointer (the one the game plays with).
  int pointer = 0;
  bool primary = true;
  // Screen pixels, origin bottom-left.
  Vec2 screen;
  // Down and Up only: the canvas object hit (nullptr: none) and the world's colliders under the point.
  SceneObject* canvasHit = nullptr;
  std::span<Collider2D* const> worldHits;
  // For a canvas or world listener: the object hit that reached it (the canvas hit, or the collider's
  // object).
  SceneObject* target = nullptr;
};

enum class PointerReach {
  Canvas,  // presses and releases on the listener's object or under it, on a canvas
  World,   // presses and releases on a collider on the listener's object or under it
  Screen,  // every event, wherever it lands
};

enum class PointerReply {
  Pass,     // the next listener hears it too
  Consume,  // the listeners below it (in its layer) do not
  Capture,  // consumed, and this pointer's Held and Up come here first until it lifts (a Down only)
};

// What a component implements to hear the pointer.
class PointerListener {
 public:
  virtual PointerReply onPointer(const PointerEvent& event) = 0;

 protected:
  ~PointerListener() = default;
};

class InputDispatcher {
 public:
  explicit InputDispatcher(Runtime& runtime);
  InputDispatcher(const InputDispatcher&) = delete;
  InputDispatcher& operator=(const InputDispatcher&) = delete;

  // `component` (a Component that is a PointerListener) hears the pointer with `reach` from the next dispatch
  // on; listening again replaces its reach.
  template <class T>
  void listen(T& component, PointerReach reach) {
    static_assert(std::is_base_of_v<Component, T> && std::is_base_of_v<PointerListener, T>);
    add(handleOf<Component>(&component), &component, reach);
  }
  // Stops it hearing the pointer, from the next dispatch on.
  void unlisten(Component& component);
  // The listeners, in the order they began listening (a destroyed one reads as none until the next dispatch).
  std::size_t listenerCount() const { return listeners_.size(); }
  Handle<Component> listener(std::size_t index) const;

  // Runtime side, once a frame: turns the input's state into events and delivers them.
  void dispatch(const Input& input);

  // Hit tests made since the runtime started (one per press or release): for measurements and tests.
  std::uint64_t hitTests() const { return hitTests_; }

 private:
  struct Entry {
    Handle<Component> component;
    PointerListener* listener = nullptr;
    PointerReach reach = PointerReach::Screen;
  };
  struct Capture {
    int pointer = 0;
    Handle<Component> component;
    PointerListener* listener = nullptr;
  };

  void add(Handle<Component> component, PointerListener* listener, PointerReach reach);
  void applyChanges();
  void pointerEvents(const PointerState& p, bool primary);
  void deliver(PointerEvent& event);
  void hitTest(Vec2 screen);
  bool deliverAlong(PointerEvent& event, SceneObject* hit, PointerReach reach);
  // Calls `e` when it may hear the pointer now; returns its reply.
  PointerReply call(const Entry& e, const PointerEvent& event);
  Capture* captureOf(int pointer);

  Runtime& runtime_;
  std::vector<Entry> listeners_;
  // Changes made during a dispatch, applied after it: an entry to add, or one without a listener to remove.
  std::vector<Entry> pending_;
  std::vector<Capture> captures_;
  bool dispatching_ = false;
  // This event's answers, reused from event to event.
  SceneObject* canvasHit_ = nullptr;
  std::vector<Collider2D*> worldHits_;
  const Component* captured_ = nullptr;  // the listener the capture reached this event
  std::uint64_t hitTests_ = 0;
};

}  // namespace engine
