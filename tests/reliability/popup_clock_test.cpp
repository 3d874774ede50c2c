// Found by the monkey: an exit popup opened while the covered screen waited for its scene load stopped the
// game clock for the next scene, which has no popup to cancel it.
#include <gtest/gtest.h>

#include "flow/main_menu_script.hpp"
#include "flow/popup_game_exit.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

TEST(PopupClock, AShownExitPopupGoingWithItsSceneRestartsTheClockUnlessTheGameQuits) {
  for (const bool confirmed : {false, true}) {
    testing_support::Headless h;
    h.runtime.loadSceneNow("MainMenuScene");
    h.frames(2);
    h.runtime.find("MainMenuManager")->requireComponent<nail::MainMenuScript>().openPopupExit();
    ASSERT_EQ(h.runtime.clock().timeScale(), 0.0f);
    if (confirmed) h.runtime.find("PopupExit")->requireComponent<nail::PopupGameExit>().onConfirm();
    h.runtime.trace().clear();
    h.runtime.loadSceneNow("MainMenu2Scene");
    h.frames(1);
    // Quitting keeps the clock as the confirmation left it: the run is over.
    EXPECT_EQ(h.runtime.clock().timeScale(), confirmed ? 0.0f : 1.0f) << confirmed;
    EXPECT_EQ(testing_support::TraceQuery(h.runtime.trace()).count({{"event", "timescale"}, {"value", 1.0}}),
              confirmed ? 0 : 1);
  }
}
