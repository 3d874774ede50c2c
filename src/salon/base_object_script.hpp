// The relay on the salon's animated objects: animation events hand it their string, it hands that to the
// salon controller, and each press on a collider under its object goes to the controller's touch test.
//
//   event {"time": 1.2, "function": "setActionInfo", "string": "hide/1/Bubbles|guide/2/0/TowelObject/..."}
//   event {"time": 0.8, "function": "setAniEnd", "string": "shakeend"}
//   relay->setPlayAni("ani1", 3.0f);        // animator speed 3, then "ani1" from its start
#pragma once

#include <string>
#include <vector>

#include "platform/handle.hpp"
#include "platform/input_dispatcher.hpp"
#include "platform/scene.hpp"

namespace engine {
class ComponentRegistry;
}  // namespace engine

namespace nail {

class MainGameScript;

class BaseObjectScript : public engine::Component, public engine::PointerListener {
 public:
  // The salon controller on the active node "MainGameManager", found before the first frame (or the first
  // message, when that comes sooner); none outside the salon.
  engine::Handle<MainGameScript> mg;

  // Runs `msg` as an action message on the controller; nothing without one.
  void setActionInfo(const std::string& msg);
  // Passes an end notice ("shakeend") to the controller; nothing without one.
  void setAniEnd(const std::string& msg);
  // Plays "anishake" unless it is already playing; nothing without an animator.
  void shakeObject();
  // Plays `aniName` from its start; nothing without an animator.
  void setPlayAni(const std::string& aniName);
  // Sets the animator's speed to `sp` (kept for what it plays later), then plays `aniName` from its start.
  void setPlayAni(const std::string& aniName, float sp);
  // Stops the animator's playback; the pose stays.
  void setStopAni();

  // A press on a collider under this object: its name goes to the controller's touch test.
  engine::PointerReply onPointer(const engine::PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onStart() override;

 private:
  // Looks the controller up (mg); the first message before onStart does it too.
  MainGameScript* findController();
  // mg, looked up once.
  MainGameScript* controller();
  bool lookedUp_ = false;
};

// Registers BaseObjectScript and the operations animation events call on it.
void registerBaseObjectScript(engine::ComponentRegistry& registry);

}  // namespace nail
