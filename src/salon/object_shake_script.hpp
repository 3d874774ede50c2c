// Shakes its object for a while when asked: it jumps to random points around where the object stood when the
// component was created, then settles back there exactly.
//
//   {"type": "ObjectShakeScript", "_time": 0.5, "_distance": 12, "_delayBetweenShakes": 0}
//   button "onClick": [{"target": "FoamObject", "op": "Begin"}]      // or an animation event "Begin"
//
// A pause between jumps longer than the whole shake is lowered to the shake's length when the scene file is
// read. The timer counts one frame time per jump, not the pause, so a pause stretches the shake.
#pragma once

#include "platform/math.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class ObjectShakeScript : public engine::Component {
 public:
  // How long a shake lasts: game seconds counted one frame time per jump.
  float _time = 1;
  // Radius of the jumps around the start position, world units (x, y and z together).
  float _distance = 2;
  // Pause after each jump in game seconds; 0 waits one frame.
  float _delayBetweenShakes = 0;

  // Stops a shake under way (where it stands) and starts a new one.
  void Begin();
  // The settings rule: a pause longer than the shake is lowered to `_time`.
  void OnValidate();

  // Where the shake centres and ends: the object's world position when the component was created.
  engine::Vec3 startPosition() const { return _startPos; }
  // Game seconds of the current (or last) shake consumed so far.
  float timer() const { return _timer; }

 protected:
  void onCreate() override;

 private:
  engine::TimedRoutine Shake();

  engine::Vec3 _startPos;
  float _timer = 0;
  engine::Vec3 _randomPos;
};

// Registers ObjectShakeScript with its settings, its settings rule and "Begin".
void registerObjectShakeScript(engine::ComponentRegistry& registry);

}  // namespace nail
