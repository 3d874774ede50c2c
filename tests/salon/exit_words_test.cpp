// The shipped salon's exit confirmation says what confirming does: from the result it asks to finish and show
// the guest, from back it asks to leave the salon, and each opening follows the way it was opened.
#include <gtest/gtest.h>

#include <string>

#include "flow/menu_fixture.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace {

struct Words {
  std::string title, question;
  bool operator==(const Words&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Words& w) {
  return out << w.title << " / " << w.question;
}

TEST(ExitWords, ThePanelSaysWhereConfirmingLeads) {
  menu_test::MenuRun run("MainGameScene");
  engine::Localization& locales = run.runtime().localization();
  if (!locales.initialized()) locales.initializeNow();
  locales.select(locales.indexOf("ja"));
  run.through(100);  // the opening reveal is over
  auto& game = run.controller<nail::MainGameScript>("MainGameManager");
  engine::SceneObject* canvas = run.runtime().find("MainCanvas");
  ASSERT_TRUE(canvas);
  engine::SceneObject* titleObject = canvas->findPath("PopupExit/PanelExit/Title");
  engine::SceneObject* questionObject = canvas->findPath("PopupExit/PanelExit/Question");
  ASSERT_TRUE(titleObject && questionObject);
  auto& title = titleObject->requireComponent<engine::LocalizedImage>();
  auto& question = questionObject->requireComponent<engine::LocalizedImage>();
  auto shown = [&] {
    run.frames(1);
    EXPECT_EQ(question.getComponent<engine::UIImage>()->sprite.get(),
              run.runtime().resources().picture("Text/ja/" + question.textId).get());
    return Words{title.textId, question.textId};
  };
  const Words leave{"popup.paused", "popup.leaveSalon"}, onward{"result.title", "popup.showGuest"};

  game.setAniAction("result");
  run.frames(300);  // the result is laid out and revealed
  ASSERT_EQ(game.gameState(), nail::GAME_STATE::RESULT);
  game.btnResult(2);
  EXPECT_EQ(shown(), onward);
  game.cancleExitGame();
  game.backButton();
  EXPECT_EQ(shown(), leave);
  game.cancleExitGame();
  game.btnResult(2);
  EXPECT_EQ(shown(), onward);
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace
