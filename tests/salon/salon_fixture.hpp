// A small salon for the controller's tests: the real services, a MainGameScript with an object table of three
// care steps, the hand, the finger choices and the dryer, and short animations whose events carry messages.
//
//   SalonTest: loads "Salon", runs its first frame (GameInit), and offers mg(), tap("FoamObject"),
//   plays(...).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/service_scene.hpp"
#include "platform/animator.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"
#include "support/trace_query.hpp"

namespace salon_test {

// A clip of `length` seconds with at most one event at its end.
inline std::string clip(const std::string& name, double length, const std::string& function = "",
                        const std::string& arg = "") {
  // The event's time equals the clip's length, so it falls at the very end. Without a function
  // name the "events" key is left out altogether and `arg` is ignored. The extra braces make the
  // value an array holding one object.
  nlohmann::json c = {{"name", name}, {"length", length}};
  if (!function.empty()) c["events"] = {{{"time", length}, {"function", function}, {"string", arg}}};
  return c.dump();
}

// A controller whose states play the inline clips of the same names.
inline std::string controller(const std::vector<std::string>& clips) {
  // Both lists are created as arrays up front, so a controller without clips still has two empty
  // lists and not nulls.
  nlohmann::json c = {{"clips", nlohmann::json::array()}, {"states", nlohmann::json::array()}};
  for (const std::string& text : clips) {
    nlohmann::json clip = nlohmann::json::parse(text);
    // The name is read before the clip is moved into its list; the other way round it would be
    // read from a moved-from value.
    c["states"].push_back({{"name", clip.at("name")}});
    c["clips"].push_back(std::move(clip));
  }
  return c.dump();
}

// Builds the whole of animations/Fx.json, with one key for each controller that relayed() can
// name. The messages in the clips name objects of salonScene(), such as "T2", "Anchor2" and "T3",
// so the two texts have to be changed together.
inline std::string controllers() {
  std::vector<std::string> hand;
  for (int n = 1; n <= 5; ++n) {
    // Opening a finger ends silently, while closing one sends "func/FingerEnd" at 0.1 s. A test
    // that checks the state before running frames therefore sees the finger still closing.
    hand.push_back(clip("finger" + std::to_string(n) + "Open", 0.1));
    hand.push_back(clip("finger" + std::to_string(n) + "Close", 0.1, "setActionInfo", "func/FingerEnd"));
  }
  // The care steps are linked through clip ends: B's "ani1" carries the guide for T2, and its
  // "ani2" the guide for T3, which belongs to the next step. C's "chain" packs three messages into
  // one event, separated by "|", with "x" in the middle one where the others have a number.
  return "{\n\"Hand\": " + controller(hand) + ",\n\"A\": " +
         controller({clip("FoamShake", 0.5, "setAniEnd", "shakeend"), clip("ani1", 0.2), clip("ani2", 0.2),
                     clip("end", 0.1)}) +
         ",\n\"B\": " +
         controller({clip("Hint2", 0.5, "setAniEnd", "shakeend"),
                     clip("ani1", 0.2, "setActionInfo", "guide/2/1/T2/Anchor2/nextani/2//ani2"),
                     clip("ani2", 0.2, "setActionInfo", "guide/3/0/T3/Hint3/nextani/3//ani1"),
                     clip("end", 0.1)}) +
         ",\n\"C\": " +
         controller(
             {clip("Hint3", 0.5, "setAniEnd", "shakeend"), clip("ani1", 0.2), clip("end", 0.1),
              clip("chain", 0.1, "setActionInfo", "nextani/1//ani1|nextani/x//ani2|nextani/2//ani1")}) +
         ",\n\"Choice\": " + controller({clip("close", 0.1)}) + "\n}\n";
}

// Returns a complete component list, brackets included. The name must be a key of controllers():
// relayed("A") points at "animations/Fx.json#A".
inline std::string relayed(const std::string& controllerName) {
  return R"([{"type": "Animator", "controller": "animations/Fx.json#)" + controllerName +
         R"("}, {"type": "BaseObjectScript"}])";
}

// Returns two bare members without braces, so the caller opens the object with its name and closes
// it. The collider is what tap() aims at.
inline std::string box(double x, double y) {
  return R"("position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(, 0], "components": [{"type": "BoxCollider2D", "size": [80, 80]}])";
}

// The x positions run from -400 + 200 * 1 = -200 to -400 + 200 * 5 = 600. With boxes 80 wide and
// 200 apart, neighbours do not overlap. Names are the prefix and the number, such as "MPos_3".
inline std::string fingers(const std::string& prefix, double y) {
  std::string out;
  for (int n = 1; n <= 5; ++n)
    out += std::string(n > 1 ? ", " : "") + R"({"name": ")" + prefix + "_" + std::to_string(n) + "\", " +
           box(-400 + 200 * n, y) + "}";
  return out;
}

// The skip pair and Next start hidden, as in the salon; Back starts shown.
inline std::string button(const std::string& name, const std::string& id, double x, bool shown = false) {
  // The id is what the controller's button fields refer to, so it must match the one written in
  // salonScene().
  return R"({"name": ")" + name + R"(", "id": ")" + id + R"(", "active": )" + (shown ? "true" : "false") +
         R"(, "position": [)" + std::to_string(x) +
         R"(, 400, 0], "components": [{"type": "UIRect", "size": [100, 100]}, {"type": "Button"}]})";
}

// Objects refer to each other by id, and the position in "mainObjects" matters: the hand is entry
// 0, the steps 1 to 3, the fingers 6, the beads 7 and the dryer 10, with nulls holding the gaps.
// Tests splice text in by searching for exact spellings such as "maxDelayTime", {"name": "Panel"}
// and {"name": "Loose"}, so even a change of spacing there breaks them. StepA also has an inactive
// child named "MainGameManager", which a lookup by name must not mistake for the controller.
inline std::string salonScene(double maxDelay = 3) {
  return R"({"include": ["_services"], "objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "orthographicSize": 540}]},
  {"name": "MainGameManager", "components": [{"type": "MainGameScript",
    "mainObjects": ["hand", "a", "b", "c", null, null, "fingers", "beads", null, null, "dryer"],
    "guideTemplates": ["Guide"], "mainCanvas": "canvas", "ImageBG": "bg", "ImageCushion": "cushion",
    "BtnNext": "next", "BtnSkip": "skip", "BtnFastSkip": "fast", "ButtonBack": "back",
    "Colors": [{"colors": [[1, 0, 0, 1]]}], "Brushes": [{"Image": "tip"}], "BrushSizeSlider": "brushslider",
    "BrushSizeObject": "brushsize", "BeadsRotationSlider": "rotslider", "BeadsSizeSlider": "sizeslider",
    "maxDelayTime": )" +
         std::to_string(maxDelay) + R"(}]},
  {"name": "BG", "id": "bg", "components": [{"type": "SpriteRenderer", "sprite": "MainGame/BG"}]},
  {"name": "Cushion", "id": "cushion"},
  {"name": "Hand", "id": "hand", "components": )" +
         relayed("Hand") + R"(},
  {"name": "StepA", "id": "a", "components": )" +
         relayed("A") + R"(, "children": [
    {"name": "FoamObject", )" +
         box(-600, 0) + R"(},
    {"name": "Anchor1", "position": [-600, 100, 0]},
    {"name": "Child", "active": false, "children": [{"name": "Deep"}]},
    {"name": "MainGameManager", "active": false, "children": [{"name": "Hidden"}]}]},
  {"name": "StepB", "id": "b", "components": )" +
         relayed("B") + R"(, "children": [
    {"name": "T2", )" +
         box(-300, 0) + R"(}, {"name": "Anchor2", "position": [-300, 100, 0]}]},
  {"name": "StepC", "id": "c", "components": )" +
         relayed("C") + R"(, "children": [
    {"name": "T3", )" +
         box(0, 0) + R"(}]},
  {"name": "Fingers", "id": "fingers", "components": )" +
         relayed("Choice") + R"(, "children": [)" + fingers("MPos", 250) + R"(]},
  {"name": "Beads", "id": "beads", "children": [)" +
         fingers("BPos", -250) + R"(]},
  {"name": "Dryer", "id": "dryer"},
  {"name": "Loose"},
  {"name": "LooseOff", "active": false},
  {"name": "Canvas", "id": "canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel"}, )" +
         button("BtnNext", "next", 300) + ", " + button("BtnSkip", "skip", 200) + ", " +
         button("BtnFastSkip", "fast", 100) + ", " + button("ButtonBack", "back", 0, true) + R"(,
    {"name": "Work", "active": false, "comment": "What the painting set-up needs: the brush tip, the sliders and the size preview.",
     "children": [
      {"name": "BrushTip", "id": "tip", "components": [{"type": "Image", "sprite": "MainGame/BrushTip"}]},
      {"name": "BrushSizeSlider", "id": "brushslider", "components": [{"type": "Slider", "maxValue": 1.5}]},
      {"name": "BrushSize", "id": "brushsize", "children": [{"name": "ImageBrush", "components": [{"type": "Image"}]}]},
      {"name": "BeadsRotationSlider", "id": "rotslider", "components": [{"type": "Slider", "minValue": -180, "maxValue": 180}]},
      {"name": "BeadsSizeSlider", "id": "sizeslider", "components": [{"type": "Slider", "minValue": 0.5, "maxValue": 1.5}]}]}]}],
 "templates": {"Guide": {"name": "Guide", "components": [
   {"type": "SkeletonView", "skeleton": "GuideFinger", "loop": false}, {"type": "TouchEffect"}]}}})";
}

inline const engine::ComponentRegistry& registry() {
  // Built on the first call and kept until the program ends, so the runs can hold a reference to
  // it. Because the function is inline, test files linked into one program share the same
  // registry.
  static auto r = service_scene::makeRegistry();
  return *r;
}

// Base of the salon tests. Writing content and loading it are separate steps: SetUp() prepares the
// files, and start() creates the run that the other helpers use, so they may be called only after
// it.
class SalonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content.write("animations/Fx.json", controllers());
    content.scene("Salon", salonScene());
  }

  // Loads the salon and runs its first frame: the first guide is armed and its first hint shown.
  void start(const std::string& scene = "Salon") {
    // One runtime at a time: the old one goes before the new one becomes current.
    run.reset();
    // The reset above is needed because make_unique finishes before the assignment frees the old
    // value; without it both runs would exist for a moment.
    run = std::make_unique<service_scene::ServiceRun>(content, registry());
    run->load(scene);
    run->frames(1);
  }

  // Looked up on each call, so it follows a later start() with another scene. A reference kept
  // from before that would dangle.
  nail::MainGameScript& mg() {
    return run->runtime().find("MainGameManager")->requireComponent<nail::MainGameScript>();
  }
  engine::SceneObject& node(const std::string& name) {
    engine::SceneObject* o = run->runtime().find(name);
    // A hidden object ends here as well as a missing one. Throwing with the name makes the test
    // fail with a readable message instead of on a null pointer.
    if (!o) throw std::runtime_error("no active object '" + name + "'");
    return *o;
  }
  engine::Animator& animator(const std::string& name) {
    return node(name).requireComponent<engine::Animator>();
  }
  // True just when the object and all its parents are active, so "BrushTip" gives false while its
  // parent "Work" is hidden. A name that is not under the canvas gives false too, so a misspelt
  // one satisfies an expectation of false.
  bool active(const std::string& name) {
    engine::SceneObject* o = run->runtime().find("Canvas")->findInSubtree(name);
    return o && o->activeInHierarchy();
  }

  // Taps the centre of `name`'s collider in the next frame.
  void tap(const std::string& name) {
    // Scripts are keyed by frame number: at frame 41 this one reads "42 tap-object FoamObject",
    // and the single frame run below carries it out. The runtime is given a plain pointer, so the
    // script is kept in a member and stays alive after this call. Each tap replaces the previous
    // script.
    script = std::make_unique<engine::ScriptInput>(engine::ScriptInput::parse(
        std::to_string(run->runtime().frame() + 1) + " tap-object " + name + "\n", "tap"));
    run->runtime().setInputSource(script.get());
    run->frames(1);
  }

  // The number of times `state` was played on `object` (at `speed`, when given).
  int plays(const std::string& object, const std::string& state, std::optional<double> speed = std::nullopt) {
    // The speed joins the match just when it is given; otherwise plays at any speed count. The
    // total covers the whole run since start().
    nlohmann::json match = {{"event", "anim"}, {"object", object}, {"state", state}};
    if (speed) match["speed"] = *speed;
    return testing_support::TraceQuery(run->runtime().trace()).count(match);
  }
  // The errors reported through the engine's boundary, in order: {handler, message}.
  std::vector<std::pair<std::string, std::string>> errorEvents() {
    std::vector<std::pair<std::string, std::string>> out;
    // Tests compare the whole list, so an empty result states that nothing was reported, and an
    // unexpected extra error fails the comparison.
    for (const nlohmann::json& e : testing_support::TraceQuery(run->runtime().trace()).named("error"))
      out.emplace_back(e.at("handler").get<std::string>(), e.at("message").get<std::string>());
    return out;
  }

  // Declared before the run that is built from it, so it is destroyed after that run.
  service_scene::Content content;
  // Null until start() is called.
  std::unique_ptr<service_scene::ServiceRun> run;
  std::unique_ptr<engine::ScriptInput> script;
};

}  // namespace salon_test
