// The shipped salon scene with finger 3 opened and a work tray open: the real scene, animations, art and
// services, headless, driven by scripted pointer input.
//
//   WorkTest: openPolishTray() opens finger 3 and the polish tray; openBeadTray() goes on to the bead tray.
//   pointer("0 down 960 540\n3 up 960 540\n") plays input counted from the next frame.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/animator.hpp"
#include "platform/camera.hpp"
#include "platform/paint.hpp"
#include "platform/script_input.hpp"
#include "platform/slider.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"
#include "support/shipped_salon.hpp"

namespace salon_test {

class WorkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = std::make_unique<testing_support::ShippedSalon>();
    run->frames(2);
  }

  // Opens finger `finger` from the finger choice and waits for its animation, which opens the polish tray.
  void openPolishTray(int finger = 3) {
    mg().setManicure(finger);
    run->frames(80);
    if (mg().gameState() != nail::GAME_STATE::PAINTING) {
      // What exePopup("open") does for the polish tray, where the trays are not part of this build.
      node("PopupManicure").setActive(true);
      node("PopupManicure").requireComponent<engine::Animator>().play("open");
      mg().polish().opened();
    }
    run->frames(30);
    ASSERT_EQ(mg().gameState(), nail::GAME_STATE::PAINTING);
    ASSERT_EQ(mg().currentFinger(), finger);
  }

  // From the polish tray to the bead tray.
  void openBeadTray() {
    mg().onMoveBeads();
    if (mg().gameState() != nail::GAME_STATE::BEADSING) {
      // What exePopup("open") does for the bead tray, where the trays are not part of this build.
      node("PopupBeads").setActive(true);
      node("PopupBeads").requireComponent<engine::Animator>().play("open");
      mg().beads().opened();
    }
    run->frames(30);
    ASSERT_EQ(mg().gameState(), nail::GAME_STATE::BEADSING);
  }

  // Plays `lines` ("FRAME down|move|up|tap X Y" and the rest of the input format) with frames counted from
  // the next frame, and runs until the last of them has passed.
  void pointer(const std::string& lines, int extraFrames = 2) {
    const long long next = run->runtime().frame() + 1;
    std::string shifted;
    std::istringstream in(lines);
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      std::istringstream fields(line);
      long long frame = 0;
      fields >> frame;
      std::string rest;
      std::getline(fields, rest);
      shifted += std::to_string(next + frame) + rest + "\n";
    }
    script = std::make_unique<engine::ScriptInput>(engine::ScriptInput::parse(shifted, "pointer"));
    run->runtime().setInputSource(script.get());
    run->frames(static_cast<int>(script->lastFrame() - next) + 1 + extraFrames);
  }
  // A tap at the centre of the active object `name` in the next frame.
  void tap(const std::string& name) { pointer("0 tap-object " + name + "\n"); }

  nail::MainGameScript& mg() { return run->mg(); }
  engine::SceneObject& node(const std::string& name) {
    // Depth-first over the whole scene, inactive objects included.
    for (const auto& root : run->runtime().roots())
      if (engine::SceneObject* o = root->findInSubtree(name)) return *o;
    throw std::runtime_error("no object '" + name + "'");
  }
  engine::Slider& slider(const engine::Handle<engine::Slider>& s) { return *s; }
  engine::PaintCoordinator& paint() { return engine::PaintCoordinator::of(run->runtime()); }
  engine::PaintInputRelay& relay() {
    return node("PaintContainer").requireComponent<engine::PaintInputRelay>();
  }
  const engine::Trace& trace() { return run->runtime().trace(); }
  long long frame() { return run->runtime().frame(); }

  // Events of the trace with exactly these key values.
  int count(const nlohmann::json& match) { return run->trace().count(match); }
  // "button" clicks in frame `f`.
  int clicksIn(long long f) { return count({{"frame", f}, {"event", "sound"}, {"clip", "button"}}); }
  // The frame of the last event with these key values, or -1.
  long long lastFrameOf(const nlohmann::json& match) { return run->trace().lastFrameOf(match); }

  std::vector<std::pair<std::string, std::string>> errorEvents() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const nlohmann::json& e : run->trace().named("error"))
      out.emplace_back(e.at("handler").get<std::string>(), e.at("message").get<std::string>());
    return out;
  }

  // The main camera's screen point of a world point.
  engine::Vec2 screenOf(engine::Vec3 world) {
    return engine::Camera::main(run->runtime())->worldToScreenPoint(world).xy();
  }

  std::unique_ptr<testing_support::ShippedSalon> run;
  std::unique_ptr<engine::ScriptInput> script;
};

}  // namespace salon_test
