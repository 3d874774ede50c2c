// A player that goes round the game's stage loop inside one run, as fast as its buttons allow: in the salon
// it skips every care step and moves on from the finger choice, on the result it takes the onward button and
// confirms, the guest's room leads on by itself, and in the stage selection it starts the next stage. The
// soak and the stage-loop tests drive runs with it.
//
// clang-format off
//   testing_support::StagePlayer player(host.runtime());
//   host.setInputSource(&player);
//   rt.loadSceneNow("MainGameScene");
//   while (player.results() < 2) { host.runFrames(1); player.afterFrame(); }
// clang-format on
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle.hpp"
#include "platform/input.hpp"
#include "platform/runtime.hpp"
#include "platform/scene.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"

namespace testing_support {

class StagePlayer : public engine::InputSource {
 public:
  explicit StagePlayer(engine::Runtime& rt) : rt_(rt) {}

  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    // A tap is a press and, the frame after, its release: the script input holds the release.
    if (tap_) {
      tap_->poll(runtime, out);
      if (frame > tapFrame_) tap_.reset();
      return;
    }
    if (frame % kTapEvery != 0) return;
    for (const char* name : kButtons) {
      engine::SceneObject* button = rt_.find(name);
      if (!button || !button->activeInHierarchy()) continue;
      tap_ = engine::ScriptInput::parse(std::to_string(frame) + " tap-object " + name + "\n", "stage player");
      tapFrame_ = frame;
      tap_->poll(runtime, out);
      return;
    }
  }

  // Call after every frame: the finger choice is left by its Next (without painting, its button stays
  // hidden), and each salon's result is counted once.
  void afterFrame() {
    engine::SceneObject* manager = rt_.find("MainGameManager");
    nail::MainGameScript* mg = manager ? manager->getComponent<nail::MainGameScript>() : nullptr;
    if (!mg) return;
    if (mg != salon_.get()) {
      salon_ = engine::handleOf(mg);
      nextDone_ = resultSeen_ = false;
    }
    if (!nextDone_ && mg->guide().curStep() == nail::kBeadsChoiceStep - 1 &&
        mg->gameState() == nail::GAME_STATE::STAY) {
      mg->btnNext(0);
      nextDone_ = true;
    }
    if (!resultSeen_ && mg->gameState() == nail::GAME_STATE::RESULT) {
      resultSeen_ = true;
      ++results_;
    }
  }

  // Salons that reached their result so far.
  int results() const { return results_; }
  // The salon of the running scene (none outside the salon).
  nail::MainGameScript* salon() const { return salon_.get(); }

 private:
  static constexpr int kTapEvery = 15;
  // Tried in this order; the first active one is tapped. The confirmation comes first: the button that
  // opened it stays active behind it.
  static constexpr const char* kButtons[] = {"BtnConfirm", "BtnSkip", "ButtonMenu", "BtnStart"};

  engine::Runtime& rt_;
  std::optional<engine::ScriptInput> tap_;
  std::int64_t tapFrame_ = -1;
  engine::Handle<nail::MainGameScript> salon_;
  bool nextDone_ = false;
  bool resultSeen_ = false;
  int results_ = 0;
};

}  // namespace testing_support
