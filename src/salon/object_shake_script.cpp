/*
 * Moves an object to random offsets from one remembered position in a timed routine, then puts it
 * back; creation must store that position before a shake begins.
 */
#include "salon/object_shake_script.hpp"

#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void ObjectShakeScript::onCreate() {
  _startPos = object().position();
}

void ObjectShakeScript::OnValidate() {
  if (_delayBetweenShakes > _time) _delayBetweenShakes = _time;
}

void ObjectShakeScript::Begin() {
  // Ending the old routine first keeps two loops from moving the object at once.
  stopAllRoutines();
  startRoutine("Shake", Shake());
}

engine::TimedRoutine ObjectShakeScript::Shake() {
  _timer = 0;
  // With _time 1 and frames of 0.25 s this makes four jumps; a zero _time makes none.
  while (_timer < _time) {
    _timer += runtime().clock().deltaTime();
    _randomPos = _startPos + runtime().random().insideUnitSphere() * _distance;
    object().setPosition(_randomPos);
    // A wait of its own each time: the pause is a setting that may change between shakes.
    if (_delayBetweenShakes > 0)
      co_await engine::WaitForSeconds{_delayBetweenShakes};
    else
      co_await engine::NextFrame{};
  }
  object().setPosition(_startPos);
}

void registerObjectShakeScript(engine::ComponentRegistry& registry) {
  using S = ObjectShakeScript;
  registry.define<S>("ObjectShakeScript")
      .field("_time", &S::_time)
      .field("_distance", &S::_distance)
      .field("_delayBetweenShakes", &S::_delayBetweenShakes)
      .settingsRule(&S::OnValidate)
      .op("Begin", &S::Begin);
}

}  // namespace nail
