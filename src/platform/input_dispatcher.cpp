/*
 * Turns each pointer's state for the frame into events and calls the listeners with them.
 * dispatch() hands each pointer to pointerEvents(), which passes one reused event through
 * deliver(); that runs hitTest() for a press or release, then serves the capturing listener, the
 * canvas chain, the world chains and the screen listeners, in that order. While dispatching_ is
 * set, add() and unlisten() only queue into pending_, so listeners_ keeps its size and order under
 * the loops that hold references into it.
 */
#include "platform/input_dispatcher.hpp"

#include <algorithm>
#include <string>

#include "platform/camera.hpp"
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {

// Where a collider's object draws among the world's sprites: its sprite's (or skeleton's) sorting order.
int drawOrder(const Collider2D& collider) {
  // A sprite wins over a skeleton when the object has both; an object with neither counts as 0,
  // above negative orders.
  const SceneObject& o = collider.object();
  if (const auto* sprite = o.getComponent<SpriteRenderer>()) return sprite->sortingOrder;
  if (const auto* skeleton = o.getComponent<SkeletonView>()) return skeleton->sortingOrder;
  return 0;
}

}  // namespace

InputDispatcher::InputDispatcher(Runtime& runtime) : runtime_(runtime) {
  worldHits_.reserve(16);
  captures_.reserve(4);
}

void InputDispatcher::add(Handle<Component> component, PointerListener* listener, PointerReach reach) {
  Entry entry{std::move(component), listener, reach};
  if (dispatching_) {
    pending_.push_back(std::move(entry));
    return;
  }
  // Listening again replaces the entry in place, so the component keeps its turn in the order.
  for (Entry& e : listeners_)
    if (e.component.get() == entry.component.get()) {
      e = std::move(entry);
      return;
    }
  listeners_.push_back(std::move(entry));
}

void InputDispatcher::unlisten(Component& component) {
  if (dispatching_) {
    // A removal is an entry without a listener.
    pending_.push_back({handleOf(&component), nullptr, PointerReach::Screen});
    return;
  }
  std::erase_if(listeners_, [&](const Entry& e) { return e.component.get() == &component; });
  // deliver() calls captures without looking in listeners_, so one left here would go on receiving
  // Held and Up.
  std::erase_if(captures_, [&](const Capture& c) { return c.component.get() == &component; });
}

Handle<Component> InputDispatcher::listener(std::size_t index) const {
  if (index >= listeners_.size())
    throw AccessError("pointer listener " + std::to_string(index) + " is outside 0 .. " +
                      std::to_string(listeners_.size()) + " (exclusive)");
  return listeners_[index].component;
}

// Replays the queue in the order it was filled, so the last request for a component wins: an
// unlisten followed by a listen leaves it listening, now at the end of the order. dispatching_
// must be false here, or add() and unlisten() would push back into the queue being read.
void InputDispatcher::applyChanges() {
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    Entry& change = pending_[i];
    Component* target = change.component.get();
    if (!target) continue;
    if (change.listener) {
      add(std::move(change.component), change.listener, change.reach);
    } else {
      unlisten(*target);
    }
  }
  pending_.clear();
  std::erase_if(listeners_, [](const Entry& e) { return !e.component; });
  std::erase_if(captures_, [](const Capture& c) { return !c.component; });
}

void InputDispatcher::dispatch(const Input& input) {
  applyChanges();
  dispatching_ = true;
  pointerEvents(input.primaryPointer(), true);
  for (const PointerState& p : input.otherPointers())
    pointerEvents(p, false);
  dispatching_ = false;
  applyChanges();
}

void InputDispatcher::pointerEvents(const PointerState& p, bool primary) {
  using Kind = PointerEvent::Kind;
  PointerEvent event;
  event.pointer = p.id;
  event.primary = primary;
  event.screen = p.position;
  if (primary) {
    event.kind = Kind::Hover;
    deliver(event);
  }
  if (p.wentDown) {
    event.kind = Kind::Down;
    deliver(event);
  }
  if (p.held) {
    event.kind = Kind::Held;
    deliver(event);
  }
  if (p.wentUp) {
    event.kind = Kind::Up;
    deliver(event);
  }
  // Comes after Up has been delivered, so the capturing listener still hears the release.
  if (!p.held) std::erase_if(captures_, [&](const Capture& c) { return c.pointer == p.id; });
}

void InputDispatcher::hitTest(Vec2 screen) {
  ++hitTests_;
  canvasHit_ = uiObjectAt(runtime_, screen);
  // Cleared before the early returns, so a missing camera or a point outside the view leaves no
  // hits from an earlier event.
  worldHits_.clear();
  Camera* camera = Camera::main(runtime_);
  if (!camera) return;
  // The bars beside or above the view show none of the world, so nothing of it is touched there either.
  const Rect view = camera->pixelRect();
  // The far edges are exclusive: with x = 100 and w = 200, a point at 100 is inside and one at 300
  // is not.
  if (!(screen.x >= view.x && screen.y >= view.y && screen.x < view.x + view.w && screen.y < view.y + view.h))
    return;
  const Vec3 world = camera->screenToWorldPoint({screen.x, screen.y, 0});
  Physics2D::overlapPoint(runtime_, world.xy(), worldHits_);
  // Topmost first; an insertion sort keeps equal orders as the collision world gave them and needs no
  // buffer (a press makes no heap call).
  for (std::size_t i = 1; i < worldHits_.size(); ++i) {
    Collider2D* hit = worldHits_[i];
    const int order = drawOrder(*hit);
    std::size_t j = i;
    // The strict comparison is what keeps equal orders in place: 1, 5, 5, 3 becomes 5, 5, 3, 1
    // with the two fives unswapped.
    for (; j > 0 && drawOrder(*worldHits_[j - 1]) < order; --j)
      worldHits_[j] = worldHits_[j - 1];
    worldHits_[j] = hit;
  }
}

InputDispatcher::Capture* InputDispatcher::captureOf(int pointer) {
  for (Capture& c : captures_)
    if (c.pointer == pointer) return &c;
  return nullptr;
}

PointerReply InputDispatcher::call(const Entry& e, const PointerEvent& event) {
  Component* c = e.component.get();
  // Checked at the moment of the call, so a listener that an earlier handler of the same event
  // disabled or destroyed is skipped and counts as Pass.
  if (!c || !e.listener || !c->started() || !c->isActiveAndEnabled()) return PointerReply::Pass;
  PointerReply reply = PointerReply::Pass;
  runtime_.guardNamed([c] { return c->typeName() + ".onPointer on '" + c->object().name() + "'"; },
                      [&] { reply = e.listener->onPointer(event); });
  return reply;
}

bool InputDispatcher::deliverAlong(PointerEvent& event, SceneObject* hit, PointerReach reach) {
  for (SceneObject* o = hit; o; o = o->parent())
    for (std::size_t i = 0; i < listeners_.size(); ++i) {
      const Entry& e = listeners_[i];
      const Component* c = e.component.get();
      if (e.reach != reach || !c || c == captured_ || &c->object() != o) continue;
      event.target = hit;
      const PointerReply reply = call(e, event);
      if (reply == PointerReply::Pass) continue;
      if (reply == PointerReply::Capture && event.kind == PointerEvent::Kind::Down) {
        // A pointer has one capture at most. The canvas and a world collider can both capture the
        // same Down; the world chain runs later, so its capture replaces the canvas one.
        std::erase_if(captures_, [&](const Capture& k) { return k.pointer == event.pointer; });
        captures_.push_back({event.pointer, e.component, e.listener});
      }
      return true;
    }
  return false;
}

void InputDispatcher::deliver(PointerEvent& event) {
  using Kind = PointerEvent::Kind;
  const bool hitTested = event.kind == Kind::Down || event.kind == Kind::Up;
  event.canvasHit = nullptr;
  event.worldHits = {};
  event.target = nullptr;
  if (hitTested) {
    hitTest(event.screen);
    event.canvasHit = canvasHit_;
    // This is a view of worldHits_, which the next hit test overwrites, so a listener must not
    // keep it past the event.
    event.worldHits = worldHits_;
  }

  // The capture first: the control a finger pressed follows it wherever it goes.
  captured_ = nullptr;
  if (event.kind == Kind::Held || event.kind == Kind::Up)
    if (Capture* capture = captureOf(event.pointer)) {
      captured_ = capture->component.get();
      const Capture held = *capture;  // a handler may capture anew
      // The reply is dropped, so a capturing listener cannot stop the others from hearing the
      // event. call() does not look at the reach given here.
      call({held.component, held.listener, PointerReach::Canvas}, event);
    }

  if (hitTested) {
    // The result is ignored on purpose of the layers being separate: a press consumed on a canvas
    // still goes on to the colliders.
    deliverAlong(event, canvasHit_, PointerReach::Canvas);
    for (std::size_t i = 0; i < worldHits_.size(); ++i)
      if (deliverAlong(event, &worldHits_[i]->object(), PointerReach::World)) break;
  }

  event.target = nullptr;
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    const Entry& e = listeners_[i];
    // Replies are not read here, so a screen listener can neither consume nor capture. The
    // capturing listener has had its turn and is passed over.
    if (e.reach == PointerReach::Screen && e.component.get() != captured_) call(e, event);
  }
  captured_ = nullptr;
}

}  // namespace engine
