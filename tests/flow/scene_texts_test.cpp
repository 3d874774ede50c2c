// Every shipped screen shows its words in the selected language: each LocalizedImage of a scene (shown or
// hidden) holds the build's picture of its text in the selected locale, and a change of locale switches it.

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "menu_fixture.hpp"
#include "platform/dropdown.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/resources.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "salon/main_game_script.hpp"

namespace {

struct SceneTexts {
  const char* scene;
  int stage;
  const char* first;
  const char* second;
  // The texts the scene shows, by object path ("Panel/Title"), with the number where the text has one.
  std::map<std::string, std::string> texts;
};

// Cases print by their scene and stage (gtest would dump their bytes, pointers included).
void PrintTo(const SceneTexts& c, std::ostream* out) {
  *out << c.scene << " at stage " << c.stage << " in " << c.first << " then " << c.second;
}

std::string pathOf(engine::SceneObject& o) {
  std::string path = o.name();
  for (engine::SceneObject* p = o.parent(); p; p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

std::vector<engine::LocalizedImage*> labelsOf(engine::Runtime& runtime) {
  std::vector<engine::LocalizedImage*> out;
  for (const auto& root : runtime.roots())
    root->walk([&out](engine::SceneObject& o) {
      if (auto* text = o.getComponent<engine::LocalizedImage>()) out.push_back(text);
    });
  return out;
}

const engine::Picture* shown(engine::LocalizedImage& text) {
  if (auto* image = text.getComponent<engine::UIImage>()) return image->sprite.get();
  if (auto* sprite = text.getComponent<engine::SpriteRenderer>()) return sprite->sprite.get();
  return nullptr;
}

std::string textOf(const engine::LocalizedImage& text) {
  return text.number == engine::LocalizedImage::kNoNumber ? text.textId
                                                          : text.textId + "#" + std::to_string(text.number);
}

// Checks that every label shows its own picture of `locale`. Hidden labels are asked to show it (they look
// again when they are next shown); shown ones must already have followed the selection by themselves.
void expectAllIn(menu_test::MenuRun& run, const std::string& locale) {
  for (engine::LocalizedImage* text : labelsOf(run.runtime())) {
    engine::SceneObject& o = text->object();
    SCOPED_TRACE(pathOf(o) + " (" + textOf(*text) + ") in " + locale);
    if (!o.activeInHierarchy()) text->refresh();
    const std::string expected = engine::LocalizedImage::picturePath(locale, text->textId, text->number);
    engine::PictureRef picture = run.runtime().resources().picture(expected);
    ASSERT_TRUE(picture) << "the build has no picture " << expected;
    EXPECT_GT(picture->width() * picture->height(), 0);
    EXPECT_EQ(shown(*text), picture.get());
    EXPECT_EQ(text->shownLocale(), locale);
  }
}

class SceneTextsTest : public testing::TestWithParam<SceneTexts> {};

TEST_P(SceneTextsTest, EveryLabelShowsItsPictureAndFollowsTheLocale) {
  const SceneTexts& c = GetParam();
  menu_test::MenuRun run(c.scene, "", c.stage);
  engine::Localization& locales = run.runtime().localization();
  if (!locales.initialized()) locales.initializeNow();
  locales.select(locales.indexOf(c.first));
  run.frames(2);

  std::map<std::string, std::string> found;
  for (engine::LocalizedImage* text : labelsOf(run.runtime()))
    found[pathOf(text->object())] = textOf(*text);
  EXPECT_EQ(found, c.texts);

  expectAllIn(run, c.first);
  locales.select(locales.indexOf(c.second));
  run.frames(1);
  expectAllIn(run, c.second);
  EXPECT_EQ(run.errors(), 0);
}

// Every scene includes the services, whose turn hint has words of its own.
const std::map<std::string, std::string> kServices = {{"TurnPhoneHint/HintPlaque/Text", "hint.turnPhone"}};

std::map<std::string, std::string> with(std::map<std::string, std::string> texts,
                                        const std::map<std::string, std::string>& more) {
  texts.insert(more.begin(), more.end());
  return texts;
}

const std::map<std::string, std::string> kExitPopup =
    with(kServices, {{"PopupExit/Panel/QuestionText", "popup.quitGame"}});

INSTANTIATE_TEST_SUITE_P(
    ShippedScenes, SceneTextsTest,
    testing::Values(
        SceneTexts{"MainMenuScene", 0, "en", "ja",
                   with(kExitPopup, {{"MenuCanvas/BtnStart/Label", "menu.start"},
                                     {"PopupSet/Panel/Title", "menu.settings"},
                                     {"PopupSet/Panel/EffectLabel", "settings.effects"},
                                     {"PopupSet/Panel/MusicLabel", "settings.music"},
                                     {"PopupSet/Panel/CloseLabel", "common.close"},
                                     {"PopupSet/Panel/LanguageLabel", "settings.language"},
                                     {"PopupSet/Panel/LanguageList/Current", "settings.languageName"}})},
        SceneTexts{"MainMenu2Scene", 0, "ko", "th",
                   with(kExitPopup, {{"StageCanvas/Heading", "stage.choose"},
                                     {"StageCanvas/Slot1/Label", "stage.label#1"},
                                     {"StageCanvas/Slot2/Label", "stage.label#2"},
                                     {"StageCanvas/Slot3/Label", "stage.label#3"},
                                     {"StageCanvas/Slot4/Label", "stage.label#4"},
                                     {"StageCanvas/Slot5/Label", "stage.label#5"},
                                     {"StageCanvas/StartSlot/BtnStart/Label", "menu.start"},
                                     {"StageCanvas/BtnBack/Label", "common.back"}})},
        SceneTexts{
            "MainGameScene", 0, "fr", "zh-hant",
            with(kServices,
                 {{"MainCanvas/PopupExit/PanelExit/Title", "popup.paused"},
                  {"MainCanvas/PopupExit/PanelExit/Question", "popup.leaveSalon"},
                  {"MainCanvas/PopupExit/PanelExit/YesLabel", "common.yes"},
                  {"MainCanvas/PopupExit/PanelExit/NoLabel", "common.no"},
                  // The bead limit's message is authored with the number; it must be the salon's own limit.
                  {"MainCanvas/PopupMessage/Text",
                   "beads.limit#" + std::to_string(nail::BeadTray::kMaxPerFinger)},
                  {"MainCanvas/PopupResult/Title", "result.title"},
                  {"MainCanvas/PopupResult/ButtonCamera/Label", "photo.photo"},
                  {"MainCanvas/PopupResult/ButtonMenu/Label", "common.next"},
                  {"MainCanvas/PopupManicure/PanelTools/EraserLabel", "paint.eraser"},
                  {"MainCanvas/PopupManicure/PanelTools/BrushSizeObject/BrushSizeLabel", "paint.brushSize"},
                  {"MainCanvas/PopupBeads/PanelBeads/Garbage/DeleteLabel", "beads.delete"},
                  {"MainCanvas/PopupBeads/PanelBeads/FinishLabel", "salon.finishFinger"},
                  {"MainCanvas/PopupBeads/PanelBeadTools/Rotation/Label", "beads.rotate"},
                  {"MainCanvas/PopupBeads/PanelBeadTools/Size/Label", "beads.size"},
                  {"MainCanvas/BtnNext/Label", "common.next"},
                  // The caption opens on the first care step's words.
                  {"MainCanvas/StepCaption/Text", "care.foam"},
                  {"MainCanvas/ButtonBack/Label", "common.back"},
                  {"PhotoPanel/Photo/Heading", "photo.photo"},
                  {"PhotoPanel/ButtonSave/Label", "photo.save"},
                  {"PhotoPanel/ButtonShare/Label", "photo.share"},
                  {"PhotoPanel/ButtonTimelapse/Label", "photo.timelapse"},
                  {"PhotoPanel/ButtonTimelapse/Making", "photo.making"},
                  {"PhotoPanel/PopupGallery/Label", "photo.saved"}})},
        // The guest's line is the stage's: stage 2 (counted from 0) is the third guest.
        SceneTexts{"GuestsatisfactionScene", 2, "en", "vi", with(kServices, {{"Reaction", "guest.3"}})},
        SceneTexts{"GuestsatisfactionScene", 4, "de", "zh-hans", with(kServices, {{"Reaction", "guest.5"}})}),
    [](const testing::TestParamInfo<SceneTexts>& info) {
      return std::string(info.param.scene) + "_stage" + std::to_string(info.param.stage);
    });

// The exit confirmations with their panels open show their title in every locale, inside the room the panel's
// art leaves for it (the canvas is at scale 1 on a 1920 x 1080 screen). The salon's panel (UI/PanelExit) has
// a banner for its title: 420 x 92 px, less its rounded ends. The menus' shared panel (the _exit_popup
// include) has its question across the panel's middle.
TEST(ExitTitles, EachExitPanelShowsItsTitleInEveryLocale) {
  struct Case {
    const char* scene;
    const char* open;  // the input that opens the panel by frame 110
    const char* path;  // the title's object
    const char* textId;
    float maxWidth, maxHeight;
  } cases[] = {
      {"MainGameScene", "100 back\n", "MainCanvas/PopupExit/PanelExit/Title", "popup.paused", 420 - 2 * 18,
       92},
      {"TitleScene", "10 back\n", "PopupExit/Panel/QuestionText", "popup.quitGame", 760, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    menu_test::MenuRun run(c.scene, c.open);
    run.through(110);
    const std::string path = c.path;
    engine::SceneObject* root = run.runtime().find(path.substr(0, path.find('/')));
    engine::SceneObject* title = root ? root->findPath(path.substr(path.find('/') + 1)) : nullptr;
    ASSERT_TRUE(title);
    ASSERT_TRUE(title->activeInHierarchy());
    auto& text = title->requireComponent<engine::LocalizedImage>();
    EXPECT_EQ(text.textId, c.textId);
    engine::Localization& locales = run.runtime().localization();
    ASSERT_EQ(locales.availableLocales().size(), 13u);
    for (const std::string& code : locales.availableLocales()) {
      SCOPED_TRACE(code);
      locales.select(locales.indexOf(code));
      run.frames(1);
      const std::string picturePath = engine::LocalizedImage::picturePath(code, text.textId, text.number);
      engine::PictureRef picture = run.runtime().resources().picture(picturePath);
      ASSERT_TRUE(picture) << "the build has no picture " << picturePath;
      EXPECT_EQ(shown(text), picture.get());
      const engine::Rect drawn = title->requireComponent<engine::UIRect>().screenRect();
      EXPECT_GT(drawn.w * drawn.h, 0);
      EXPECT_LE(drawn.w, c.maxWidth);
      EXPECT_LE(drawn.h, c.maxHeight);
    }
    EXPECT_EQ(run.errors(), 0);
  }
}

}  // namespace

namespace {

// The language list's rows name their languages, each in its own script, and picking one switches the texts.
TEST(LanguageList, EachRowShowsItsLanguagesOwnNameAndPickingOneSwitchesTheTexts) {
  menu_test::MenuRun run("MainMenuScene", "10 tap-object BtnSettings\n20 tap-object LanguageList\n");
  engine::Localization& locales = run.runtime().localization();
  if (!locales.initialized()) locales.initializeNow();
  locales.select(locales.indexOf("en"));
  run.through(24);
  engine::SceneObject* list = run.runtime().find("LanguageList");
  ASSERT_TRUE(list);
  const auto& codes = locales.availableLocales();
  ASSERT_EQ(codes.size(), 13u);
  std::vector<std::string> rows;
  for (std::size_t c = 0; c < list->childCount(); ++c) {
    engine::SceneObject& row = list->child(c);
    if (row.name().rfind("Item ", 0) != 0) continue;
    const std::string code = codes.at(std::stoul(row.name().substr(5)));
    ASSERT_EQ(row.childCount(), 1u) << row.name();
    auto* image = row.child(0).getComponent<engine::UIImage>();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->sprite.get(),
              run.runtime().resources().picture("Text/" + code + "/settings.languageName").get())
        << row.name();
    rows.push_back(row.name());
  }
  EXPECT_EQ(rows.size(), 13u);

  // Picking Japanese from the list (what a click on its row does) switches the heading at once.
  list->requireComponent<engine::Dropdown>().setValue(locales.indexOf("ja"));
  run.frames(1);
  EXPECT_EQ(locales.selectedCode(), "ja");
  engine::SceneObject* title = run.runtime().find("Title");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->getComponent<engine::UIImage>()->sprite.get(),
            run.runtime().resources().picture("Text/ja/menu.settings").get());
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace
