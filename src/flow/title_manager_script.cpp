/*
 * Starts the title music and picture, then turns button operations and the back key into
 * animations, links and the scene change. The picture is set by setTitlePicture, which onStart
 * calls directly when the locales are ready and otherwise reaches through a waiting routine.
 * isPause links the exit popup to the rest: openPopupExit sets it, callbackPopup clears it, and
 * the handlers that test it return before clicking or acting.
 */
#include "flow/title_manager_script.hpp"

#include <string_view>

#include "core/game_links.hpp"
#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/sound_manager.hpp"
#include "flow/popup_game_exit.hpp"
#include "platform/animator.hpp"
#include "platform/app.hpp"
#include "platform/localization.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

// Must match the child's name in the authored scene; when it is not found, setTitlePicture leaves
// the picture as it is.
constexpr const char* kTitleChild = "Image_1";

}  // namespace

// The locale list names each locale's picture code ("tw" for Traditional Chinese, "cn" for Simplified, "en"
// for the languages without a title of their own).
std::string TitleManagerScript::titlePicture(const std::string& pictureCode) {
  return "Title/" + pictureCode + "/T_1";
}

void TitleManagerScript::onStart() {
  Singleton<SoundManager>::Instance(runtime()).playMusic("titlebgm");
  // Opened straight on the title (no splash before it), the locale list may still be loading.
  if (runtime().localization().initialized()) {
    setTitlePicture();
  } else {
    startRoutine("setTitlePicture", titleWhenLocalized());
  }
}

engine::TimedRoutine TitleManagerScript::titleWhenLocalized() {
  // The selected locale is read only after this wait, so the choice rests on the finished list.
  co_await runtime().localization().initialization();
  setTitlePicture();
}

void TitleManagerScript::setTitlePicture() {
  engine::SceneObject* child = TitleObject->findPath(kTitleChild);
  if (!child) return;
  engine::UIImage& image = child->requireComponent<engine::UIImage>();
  const engine::Localization& locales = runtime().localization();
  // Index 0 is a valid selection; only a negative index takes the fallback, and then the picture
  // code is not asked for.
  image.setPicture(locales.selectedIndex() < 0 ? std::string(kOtherTitle)
                                               : titlePicture(locales.pictureCode()));
  // Comes after setPicture because the native size is that of the picture now on the image.
  image.setNativeSize();
}

void TitleManagerScript::onUpdate() {
  // Either update order works while the popup is open: if this runs first, isPause makes
  // openPopupExit return; if the popup runs first, it has consumed the press.
  if (runtime().input().backWentDown()) openPopupExit();
}

void TitleManagerScript::playClick() {
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
}

void TitleManagerScript::playState(engine::SceneObject& object, const std::string& state) {
  object.requireComponent<engine::Animator>().play(state);
}

void TitleManagerScript::OnStartBtn() {
  if (isPause) return;
  playClick();
  playState(mainbg->object(), "TitleAni");
}

void TitleManagerScript::OnStartBtn2() {
  if (isPause) return;
  playClick();
  playState(mainbg->object(), "StartAni");
}

void TitleManagerScript::StartAniEnd2() {
  if (isPause) return;
  playClick();
  Singleton<GameManager>::Instance(runtime()).ChangeScene(kNextScene);
}

void TitleManagerScript::BtnYoutube() {
  if (isPause) return;
  playClick();
  runtime().app().openLink(std::string(kStoreLink));
}

void TitleManagerScript::OnAdScroll() {
  // A panel without an animator is left alone, and scrollVal keeps its value.
  engine::Animator* animator = AdScrollView->getComponent<engine::Animator>();
  if (!animator) return;
  // scrollVal records the state last asked for, not the end of the animation: from 0 the first
  // call plays "ScrollOpen" and stores 1, the next plays "ScrollClose" and stores 0.
  if (scrollVal != 0) {
    scrollVal = 0;
    animator->play("ScrollClose");
  } else {
    animator->play("ScrollOpen");
    scrollVal = 1;
  }
}

void TitleManagerScript::onAdClick(int idx) {
  // Tested while still signed: cast first, -1 would become a huge index. With seven links, 6 is
  // the last accepted and 7 is ignored.
  if (idx < 0 || idx >= static_cast<int>(kPromotedLinks.size())) return;
  runtime().app().openLink(std::string(kPromotedLinks[static_cast<std::size_t>(idx)]));
}

void TitleManagerScript::openPopupExit() {
  if (isPause) return;
  openExitPopup(PopupExit, methodCallback(*this, &TitleManagerScript::callbackPopup), "TitleManagerScript");
  // Set only once the popup has opened: openExitPopup throws when the reference is unusable, and
  // the title's controls then stay live.
  isPause = true;
}

// The popup calls back on cancelling alone, with 0, so the argument decides nothing.
void TitleManagerScript::callbackPopup(int reval) {
  (void)reval;
  isPause = false;
}

void registerTitleManagerScript(engine::ComponentRegistry& registry) {
  // Authored content refers to these strings, so a C++ member can be renamed as long as its string
  // stays the same.
  registry.define<TitleManagerScript>("TitleManagerScript")
      .field("mainbg", &TitleManagerScript::mainbg)
      .field("PopupExit", &TitleManagerScript::PopupExit)
      .field("TitleObject", &TitleManagerScript::TitleObject)
      .field("AdScrollView", &TitleManagerScript::AdScrollView)
      .op("OnStartBtn", &TitleManagerScript::OnStartBtn)
      .op("OnStartBtn2", &TitleManagerScript::OnStartBtn2)
      .op("StartAniEnd2", &TitleManagerScript::StartAniEnd2)
      .op("BtnYoutube", &TitleManagerScript::BtnYoutube)
      .op("OnAdScroll", &TitleManagerScript::OnAdScroll)
      .op("onAdClick", &TitleManagerScript::onAdClick)
      .op("openPopupExit", &TitleManagerScript::openPopupExit)
      .op("callbackPopup", &TitleManagerScript::callbackPopup);
}

}  // namespace nail
