// The window's state on the real host, driven by scripted window events on the shipped main menu: losing
// focus holds the game's time and sound until it comes back, and F11 switches full screen, remembered.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/audio.hpp"
#include "platform/clock.hpp"
#include "platform/host.hpp"
#include "platform/preferences.hpp"
#include "platform/script_input.hpp"
#include "platform/trace.hpp"
#include "support/headless.hpp"

namespace {

using testing_support::Headless;

// The events named `event` in the trace, as "frame:value of `key`".
std::vector<std::string> events(engine::Runtime& rt, const std::string& event, const std::string& key) {
  std::vector<std::string> out;
  for (const std::string& line : rt.trace().lines()) {
    const nlohmann::json e = nlohmann::json::parse(line);
    if (e.at("event") == event)
      out.push_back(std::to_string(e.at("frame").get<int>()) + ":" + e.at(key).dump());
  }
  return out;
}

struct Menu {
  explicit Menu(const std::string& script) : input(engine::ScriptInput::parse(script, "window.input")) {
    run.host->setInputSource(&input);
    run.runtime.loadSceneNow("MainMenuScene");
  }
  ~Menu() { run.host->setInputSource(nullptr); }
  Headless run;
  engine::ScriptInput input;
};

}  // namespace

TEST(WindowState, AwayFromTheWindowTheGameTimeAndTheSoundWait) {
  // The exit popup stops the clock at frame 40 while the player is away; coming back keeps it stopped.
  Menu menu("10 blur\n40 back\n70 focus\n");
  engine::Runtime& rt = menu.run.runtime;
  menu.run.frames(10);
  const double before = rt.clock().time();
  const std::int64_t mixed = menu.run.host->audio().framesMixed();
  menu.run.frames(30);
  EXPECT_FALSE(menu.run.host->focused());
  EXPECT_EQ(rt.clock().time(), before);
  EXPECT_EQ(rt.clock().deltaTime(), 0.0f);
  EXPECT_EQ(menu.run.host->audio().framesMixed(), mixed);  // the music is held where it was
  EXPECT_TRUE(menu.run.host->audio().paused());

  menu.run.frames(40);  // the back key still opens the popup, which sets the game's own speed
  EXPECT_TRUE(menu.run.host->focused());
  EXPECT_FALSE(menu.run.host->audio().paused());
  EXPECT_EQ(rt.clock().timeScale(), 0.0f);
  EXPECT_GT(menu.run.host->audio().framesMixed(), mixed);  // the music goes on, at the clock's speed 0 too
  EXPECT_EQ(events(rt, "focus", "focused"), (std::vector<std::string>{"10:false", "70:true"}));
}

TEST(WindowState, TheSecondFocusEventOfTheSameKindChangesNothing) {
  Menu menu("10 blur\n11 blur\n20 focus\n21 focus\n");
  menu.run.frames(30);
  EXPECT_EQ(events(menu.run.runtime, "focus", "focused"), (std::vector<std::string>{"10:false", "20:true"}));
  EXPECT_GT(menu.run.runtime.clock().time(), 0.0);
}

TEST(WindowState, F11SwitchesFullScreenAndThePreferenceKeepsIt) {
  Menu menu("20 fullscreen\n30 fullscreen\n40 fullscreen\n");
  engine::Runtime& rt = menu.run.runtime;
  menu.run.frames(25);
  EXPECT_TRUE(menu.run.host->fullscreen());
  EXPECT_EQ(menu.run.host->preferences().getInt(engine::kFullscreenPreference, -1), 1);
  menu.run.frames(20);
  EXPECT_TRUE(menu.run.host->fullscreen());
  EXPECT_EQ(events(rt, "fullscreen", "on"), (std::vector<std::string>{"20:true", "30:false", "40:true"}));
  EXPECT_EQ(events(rt, "pref", "value"), (std::vector<std::string>{"20:1", "30:0", "40:1"}));
  // The game never saw the keys: no back press, no popup.
  EXPECT_EQ(rt.clock().timeScale(), 1.0f);
}
