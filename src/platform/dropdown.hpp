// A dropdown list on a canvas: a closed box that opens into one row per option, chosen with mouse or touch.
//
//   auto& list = obj.addComponent<engine::Dropdown>();     // "Dropdown" in scene files; needs a UIRect
//   list.setOptions({"한국어", "English"});
//   list.setValue(1);                                       // calls the listeners when it changes
//   list.listeners.push_back([](int index) { ... });        // value-changed notification
//
// A click (pointer down and up on it) on the closed box opens it: rows of `itemSize` canvas units appear
// below the box as children named "Item 0", "Item 1" ..., the selected one in `selectedColor`. A click on a
// row chooses that option and closes the list; a release anywhere else closes it and changes nothing (it
// hears the pointer wherever it is: input_dispatcher.hpp's screen listeners). The engine draws no text, so a
// row shows its colour; the option texts are for the game's labels and tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/control.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/registry.hpp"
#include "platform/scene.hpp"

namespace engine {

class Dropdown : public Control {
 public:
  // The option texts, in order.
  std::vector<std::string> options;
  // Index of the selected option (0 with no options).
  int value = 0;
  // Size of one row of the open list, in canvas units.
  Vec2 itemSize{360, 72};
  Color itemColor{1, 1, 1, 1};
  Color selectedColor{0.99f, 0.80f, 0.87f, 1};
  // Called with the new index after each change of `value` (code-side listeners).
  std::vector<std::function<void(int)>> listeners;

  // Replaces the options; the value is kept when still inside the list, else it becomes 0 (no call). An open
  // list is rebuilt.
  void setOptions(std::vector<std::string> texts);
  // Selects option `index` and calls the listeners when it changed, each inside the runtime's error
  // boundary. Throws AccessError outside the options.
  void setValue(int index);
  // The same without calling the listeners.
  void setValueWithoutNotify(int index);
  // Opens and closes the list of rows.
  void show();
  void hide();
  bool isOpen() const { return !rows_.empty(); }
  // The option of the open list's row at `screen` (pixels), or -1.
  int rowAt(Vec2 screen) const;

  PointerReply onPointer(const PointerEvent& event) override;

 protected:
  void onCreate() override;
  void onDisable() override;

 private:
  void checkIndex(int index) const;
  // The open list's row that `hit` (a canvas object) lies in, or -1.
  int rowOf(const SceneObject* hit) const;
  std::vector<ObjectHandle> rows_;
  bool pressed_ = false;
};

// Registers "Dropdown" with its authored fields and the operation "setValue".
void registerDropdown(ComponentRegistry& registry);

}  // namespace engine
