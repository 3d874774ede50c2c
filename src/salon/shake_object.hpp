// Wobbles that need no code to start: while enabled, after a random idle time the object tilts to a few
// random small angles, holding each for a random while, then idles again. The last tilt of a cycle stays
// until the next cycle; disabling stops a cycle and leaves the tilt as it is.
//
//   {"type": "ShakeObject"}                                   // idle 3-5 s, 5 tilts held 1 s, |z| <= 0.03
//   {"type": "ShakeObject", "minCycleTime": 1, "maxCycleTime": 2, "frequencyLoopCount": 3}
//   {"type": "ShakeUI"}                                       // the same on a UI rectangle
//
// A tilt is the quaternion (0, 0, z, 1) normalised: a turn of 2 atan(z) about the screen's normal (about 3.4
// degrees at the default bounds). The idle countdown runs per physics step and the holds are shared waits
// (WaitAPI), so a wobbling object allocates nothing once each hold duration has been seen.
#pragma once

#include "platform/math.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

// The settings, the idle countdown and the cycle the two wobbles share; they differ only in what they turn.
class WobbleBase : public engine::Component {
 public:
  // Bounds of the idle time before a cycle, game seconds.
  float minCycleTime = 3;
  float maxCycleTime = 5;
  // Bounds of the hold time of one tilt, game seconds.
  float minFrequency = 1;
  float maxFrequency = 1;
  // Tilts per cycle; 0 or less makes cycles without a tilt.
  int frequencyLoopCount = 5;
  // Bounds of the z component of a tilt's quaternion.
  float minRotation = -0.03f;
  float maxRotation = 0.03f;

  // The last tilt's quaternion before it was normalised: (0, 0, z, 1).
  engine::Quat lastTilt() const { return rotation; }
  // Game seconds left of the idle countdown, and whether a cycle is under way.
  float idleLeft() const { return currentCycleTime; }
  bool cycleRunning() const { return isCycleRunning; }

 protected:
  void onEnable() override;
  void onDisable() override;
  // The object that tilts.
  virtual engine::SceneObject& tiltTarget() = 0;
  void tilt();
  engine::TimedRoutine Cycle();
  void stepCountdown();

  engine::Quat rotation;
  float currentCycleTime = 0;
  bool isCycleRunning = false;
  bool isEnable = false;
  engine::RoutineHandle playingCycle;
};

// Wobbles its own object.
class ShakeObject : public WobbleBase {
 protected:
  void onFixedUpdate() override { stepCountdown(); }
  engine::SceneObject& tiltTarget() override { return object(); }
};

// Wobbles its own UI rectangle, looked up each time it is enabled (an error when the object has none).
class ShakeUI : public WobbleBase {
 public:
  engine::Handle<engine::UIRect> thisRectTransform;

 protected:
  void onEnable() override;
  void onFixedUpdate() override { stepCountdown(); }
  engine::SceneObject& tiltTarget() override { return (*thisRectTransform).object(); }
};

// Registers ShakeObject and ShakeUI with their settings.
void registerShakeObject(engine::ComponentRegistry& registry);

}  // namespace nail
