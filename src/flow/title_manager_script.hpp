// The title screen's controller: the title music, the title picture of the selected locale
// ("Title/<code>/T_1", the code the locale list gives the locale's pictures), the start animations of the
// animated background, the promotion panel and its links, the maker's link, and the exit confirmation on the
// back key.
//
//   {"type": "TitleManagerScript", "mainbg": "title.bg", "PopupExit": "title.popupExit",
//    "TitleObject": "title.logo", "AdScrollView": "title.ad"}
//
// The start animation's end event reaches StartAniEnd2 through an ImageBGScript on the animated object, which
// loads "MainMenuScene". While the exit confirmation is open (isPause) the start controls, the maker's link
// and the end event do nothing; the promotion panel still works.
#pragma once

#include <string>

#include "platform/handle.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class TitleManagerScript : public engine::Component {
 public:
  // The scene the start animation leads to.
  static constexpr const char* kNextScene = "MainMenuScene";
  // The title picture shown while no locale is selected.
  static constexpr const char* kOtherTitle = "Title/en/T_1";
  // The title picture of a locale whose pictures have `pictureCode` ("Title/tw/T_1").
  static std::string titlePicture(const std::string& pictureCode);

  // The animated title background; its animator has the states "TitleAni" and "StartAni" (authored).
  engine::Handle<engine::UIImage> mainbg;
  // The exit confirmation popup with its PopupGameExit; inactive until opened (authored).
  engine::ObjectHandle PopupExit;
  // The title logo; its child "Image_1" shows the title picture (authored).
  engine::ObjectHandle TitleObject;
  // The promotion panel; its animator has the states "ScrollOpen" and "ScrollClose" (authored).
  engine::ObjectHandle AdScrollView;
  // The exit confirmation is open.
  bool isPause = false;
  // The promotion panel is open (1) or closed (0).
  int scrollVal = 0;

  // The start button: plays "TitleAni" on the background.
  void OnStartBtn();
  // The second start control: plays "StartAni" on the background.
  void OnStartBtn2();
  // The start animation has ended: loads the main menu.
  void StartAniEnd2();
  // The maker's button: opens the maker's page.
  void BtnYoutube();
  // Opens or closes the promotion panel.
  void OnAdScroll();
  // Opens the link of promoted item `idx` (0..6; anything else is ignored).
  void onAdClick(int idx);
  // Opens the exit confirmation and stops the game clock.
  void openPopupExit();
  // The exit confirmation was cancelled.
  void callbackPopup(int reval);

 protected:
  void onStart() override;
  void onUpdate() override;

 private:
  // Waits for the locale list, then sets the title picture.
  engine::TimedRoutine titleWhenLocalized();
  // Gives TitleObject's child "Image_1" the title picture of the selected locale.
  void setTitlePicture();
  // Plays the click through the sound service.
  void playClick();
  // Plays `state` from its start on the animator of `object`.
  static void playState(engine::SceneObject& object, const std::string& state);
};

// Registers TitleManagerScript with its authored fields and operations.
void registerTitleManagerScript(engine::ComponentRegistry& registry);

}  // namespace nail
