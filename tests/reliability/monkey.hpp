// The monkey: random presses, drags, releases, back keys and taps on named objects, fed to a headless run as
// its input, with the game's invariants checked after every frame.
//
//   testing_support::Headless h;
//   reliability::Monkey monkey(h.runtime, 7);
//   h.runtime.setInputSource(&monkey);
//   h.runtime.loadSceneNow("MainGameScene");
//   for (int i = 0; i < 1000; ++i) { h.runtime.step(); ASSERT_EQ(monkey.check(), "") << monkey.history(); }
//
// The invariants are checked on what the run has: the finger flags once a GameManager is there, the salon's
// state, beads and exit popup once a MainGameScript is; time scale 1 unless an exit popup is showing; no
// "error" event in the trace. With `followGuide` the monkey taps what the salon's guide points at instead of
// playing at random, so a stage must come to its result in a bounded number of frames.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "flow/popup_game_exit.hpp"
#include "platform/input.hpp"
#include "platform/physics2d.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "support/trace_query.hpp"

namespace reliability {

class Monkey : public engine::InputSource {
 public:
  Monkey(engine::Runtime& runtime, std::uint64_t seed, bool followGuide = false)
      : runtime_(runtime), random_(seed), followGuide_(followGuide) {}

  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    // A tap in flight owes its release to this frame.
    if (tap_) {
      tap_->poll(runtime, out);
      if (frame > tapFrame_) tap_.reset();
      return;
    }
    if (followGuide_) {
      followGuide(frame, out);
      return;
    }
    const int roll = uniform(0, 99);
    using Kind = engine::RawInputEvent::Kind;
    if (roll < 30) return;  // idle: let animations and waits run
    if (roll < 42 && !held_) {
      held_ = true;
      out.push_back({Kind::PointerDown, randomX(), randomY()});
      note("down");
    } else if (roll < 60 && held_) {
      out.push_back({Kind::PointerMove, randomX(), randomY()});
      note("drag");
    } else if (roll < 70 && held_) {
      held_ = false;
      out.push_back({Kind::PointerUp, randomX(), randomY()});
      note("up");
    } else if (roll < 72) {
      out.push_back({Kind::Back, 0, 0});
      note("back");
    } else if (roll >= 72 && !held_) {
      const std::vector<std::string> names = touchable();
      if (!names.empty())
        tapObject(frame, names[static_cast<std::size_t>(uniform(0, int(names.size()) - 1))], out);
    }
  }

  // "" while every invariant holds, else the first one broken.
  std::string check() {
    std::string problem;
    nail::GameManager* gm = find<nail::GameManager>();
    nail::MainGameScript* mg = find<nail::MainGameScript>();
    if (gm && (gm->bManicure.size() != 5 || gm->bBeads.size() != 5))
      problem = "the finger flags are not five";
    bool popupShowing = false;
    if (mg && problem.empty()) {
      const int state = static_cast<int>(mg->gameState());
      if (state < 0 || state > static_cast<int>(nail::GAME_STATE::RESULT) ||
          nail::stateName(mg->gameState()).empty())
        problem = "gameState " + std::to_string(state) + " is not in the state table";
      for (int f = 1; f <= 5 && problem.empty(); ++f)
        if (mg->beads().finger(f).size() > nail::BeadTray::kMaxPerFinger)
          problem = "finger " + std::to_string(f) + " has " + std::to_string(mg->beads().finger(f).size()) +
                    " beads";
      const bool inPopup = mg->gameState() == nail::GAME_STATE::POPUPEXIT;
      if (engine::SceneObject* popup = mg->popupExit.get(); popup && problem.empty()) {
        if (popup->activeInHierarchy() != inPopup)
          problem = std::string("the exit popup is ") + (popup->activeInHierarchy() ? "shown" : "hidden") +
                    " in state " + std::string(nail::stateName(mg->gameState()));
      }
      popupShowing = inPopup;
    }
    // The menus' exit confirmation stops the clock too.
    if (!popupShowing) popupShowing = anyActiveWith<nail::PopupGameExit>();
    const float scale = runtime_.clock().timeScale();
    if (problem.empty() && !popupShowing && scale != 1.0f)
      problem = "time scale " + std::to_string(scale) + " with no popup showing";
    // The trace is read a frame at a time, so a long run keeps no lines.
    for (const nlohmann::json& e : testing_support::TraceQuery(runtime_.trace()).events()) {
      // Scene loads and clock changes go into the history too: most findings are about them.
      const std::string event = e.at("event");
      if (event == "timescale" || event == "scene") remember(e.dump());
      if (problem.empty() && event == "error") problem = "error event: " + e.dump();
    }
    runtime_.trace().clear();
    return problem;
  }

  // The last actions, for a failure's message.
  std::string history() const {
    std::string s = "last actions:";
    for (const auto& a : history_)
      s += "\n  " + a;
    return s;
  }
  std::int64_t actions() const { return actions_; }

 private:
  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  float randomX() { return static_cast<float>(uniform(-20, 1940)); }
  float randomY() { return static_cast<float>(uniform(-20, 1100)); }

  void remember(const std::string& what) {
    history_.push_back(what);
    if (history_.size() > 20) history_.pop_front();
  }

  void note(const std::string& what) {
    ++actions_;
    history_.push_back("frame " + std::to_string(runtime_.frame()) + " " + runtime_.sceneName() + ": " +
                       what);
    if (history_.size() > 20) history_.pop_front();
  }

  void tapObject(std::int64_t frame, const std::string& name, std::vector<engine::RawInputEvent>& out) {
    tap_ = engine::ScriptInput::parse(std::to_string(frame) + " tap-object " + name + "\n", "monkey");
    tapFrame_ = frame;
    tap_->poll(runtime_, out);
    note("tap-object " + name);
  }

  // What the guide points at: the target of a care step; at the finger choice the first finger not painted
  // yet, then Next once one is. At a work tray (painting, beads) it takes the tray's way out: the first
  // active button whose name says close, done or next.
  void followGuide(std::int64_t frame, std::vector<engine::RawInputEvent>& out) {
    nail::MainGameScript* mg = find<nail::MainGameScript>();
    if (!mg || frame % 30 != 0) return;
    if (mg->gameState() == nail::GAME_STATE::PAINTING || mg->gameState() == nail::GAME_STATE::BEADSING) {
      for (const std::string& name : touchable(true))
        if (name.find("Finish") != std::string::npos || name.find("Close") != std::string::npos ||
            name.find("Done") != std::string::npos || name.find("Next") != std::string::npos) {
          tapObject(frame, name, out);
          return;
        }
      // The polish tray leads on through the bead tray, whose Finish ends the finger.
      if (mg->gameState() == nail::GAME_STATE::PAINTING && anyActive("BtnBeads"))
        tapObject(frame, "BtnBeads", out);
      return;
    }
    if (mg->gameState() != nail::GAME_STATE::STAY) return;
    if (mg->guide().guideKind() == nail::kGuidePointAtFingers) {
      if (anyActive("BtnNext")) {
        tapObject(frame, "BtnNext", out);
        return;
      }
      nail::GameManager* gm = find<nail::GameManager>();
      for (int finger = 1; gm && finger <= 5; ++finger)
        if (!gm->bManicure[static_cast<std::size_t>(finger - 1)]) {
          tapObject(frame, mg->guide().guideObjName() + "_" + std::to_string(finger), out);
          return;
        }
    } else if (!mg->guide().guideObjName().empty()) {
      tapObject(frame, mg->guide().guideObjName(), out);
    }
  }

  template <class T>
  T* find() {
    T* found = nullptr;
    for (const auto& root : runtime_.roots())
      root->walk([&](engine::SceneObject& o) {
        if (!found && !o.isDestroyPending())
          if (T* c = o.getComponent<T>()) found = c;
      });
    return found;
  }

  template <class T>
  bool anyActiveWith() {
    bool found = false;
    for (const auto& root : runtime_.roots())
      root->walk(
          [&](engine::SceneObject& o) { found = found || (o.activeInHierarchy() && o.getComponent<T>()); });
    return found;
  }

  bool anyActive(const std::string& name) {
    bool found = false;
    for (const auto& root : runtime_.roots())
      root->walk(
          [&](engine::SceneObject& o) { found = found || (o.name() == name && o.activeInHierarchy()); });
    return found;
  }

  // Names of the active objects a tap can reach: those with a 2D collider or a button (only buttons when
  // `buttons`).
  std::vector<std::string> touchable(bool buttons = false) {
    std::vector<std::string> names;
    for (const auto& root : runtime_.roots())
      root->walk([&](engine::SceneObject& o) {
        if (o.activeInHierarchy() && !o.name().empty() &&
            ((!buttons && o.getComponent<engine::Collider2D>()) || o.getComponent<engine::Button>()))
          names.push_back(o.name());
      });
    return names;
  }

  engine::Runtime& runtime_;
  std::mt19937_64 random_;
  bool followGuide_;
  bool held_ = false;
  std::optional<engine::ScriptInput> tap_;
  std::int64_t tapFrame_ = -1;
  std::deque<std::string> history_;
  std::int64_t actions_ = 0;
};

}  // namespace reliability
