/*
 * Tilts an object in bursts separated by random idle times. Enabling draws the first idle time,
 * physics steps count it down through stepCountdown, and that starts Cycle, which calls tilt and
 * holds each result. isCycleRunning links the two sides: the countdown stands still while it is
 * set.
 */
#include "salon/shake_object.hpp"

#include <cmath>

#include "core/wait_api.hpp"

#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void WobbleBase::onEnable() {
  currentCycleTime = runtime().random().range(minCycleTime, maxCycleTime);
  isEnable = true;
}

void WobbleBase::onDisable() {
  // The handle stays stored: stopping an ended routine again does nothing.
  if (playingCycle) {
    engine::RoutineHandle running = playingCycle;
    stopRoutine(running);
  }
  // A stopped routine never reaches its own reset, so without this stepCountdown would keep
  // returning early after the next enable.
  isCycleRunning = false;
  isEnable = false;
}

void WobbleBase::stepCountdown() {
  if (!isEnable || isCycleRunning) return;
  if (currentCycleTime <= 0) {
    playingCycle = startRoutine("Cycle", Cycle());
    // The countdown is skipped while the cycle runs, so this new idle time is spent after the
    // tilts.
    currentCycleTime = runtime().random().range(minCycleTime, maxCycleTime);
  } else {
    currentCycleTime -= runtime().clock().fixedDeltaTime();
  }
}

engine::TimedRoutine WobbleBase::Cycle() {
  isCycleRunning = true;
  for (int i = 0; i < frequencyLoopCount; ++i) {
    tilt();
    const float hold = runtime().random().range(minFrequency, maxFrequency);
    // A fixed hold shares the run's cached wait; a drawn one is a wait of its own, since each would add an
    // entry to the cache for good.
    if (minFrequency == maxFrequency)
      co_await WaitAPI::WaitForSeconds(runtime(), hold);
    else
      co_await engine::WaitForSeconds{hold};
  }
  isCycleRunning = false;
  co_await engine::NextFrame{};
}

void WobbleBase::tilt() {
  rotation.z = runtime().random().range(minRotation, maxRotation);
  // The normalised w is not written back, so w stays 1 and the length cannot be zero; z = 0.03
  // gives about 1.00045.
  const float length = std::sqrt(rotation.z * rotation.z + rotation.w * rotation.w);
  tiltTarget().setRotation({rotation.x, rotation.y, rotation.z / length, rotation.w / length});
}

void ShakeUI::onEnable() {
  WobbleBase::onEnable();
  // tiltTarget dereferences this handle, so it must be set before the first cycle.
  thisRectTransform = engine::handleOf(&object().requireComponent<engine::UIRect>());
}

namespace {

// A template because the field pointers are taken through the concrete type T.
template <class T>
void defineWobble(engine::ComponentRegistry& registry, const char* name) {
  registry.define<T>(name)
      .template field<float>("minCycleTime", &T::minCycleTime)
      .template field<float>("maxCycleTime", &T::maxCycleTime)
      .template field<float>("minFrequency", &T::minFrequency)
      .template field<float>("maxFrequency", &T::maxFrequency)
      .template field<int>("frequencyLoopCount", &T::frequencyLoopCount)
      .template field<float>("minRotation", &T::minRotation)
      .template field<float>("maxRotation", &T::maxRotation);
}

}  // namespace

void registerShakeObject(engine::ComponentRegistry& registry) {
  defineWobble<ShakeObject>(registry, "ShakeObject");
  defineWobble<ShakeUI>(registry, "ShakeUI");
}

}  // namespace nail
