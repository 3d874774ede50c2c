// Pictures the game's code picks by name after a scene has loaded (the guest's parts, the zoomed salon, the
// stage's brushes, the transition's second tile, the themes of the stage selection, texts set when a popup
// opens or a care step begins) are asked for while the scene's objects are created, so the load decodes them
// with the scene and no first frame of a popup or a scene decodes a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/stage_catalogue.hpp"
#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/resources.hpp"
#include "support/headless.hpp"

namespace {

struct Case {
  const char* scene;
  // The pictures, given the stage catalogue and the selected locale.
  std::vector<std::string> (*pictures)(const nail::StageCatalogue& stages, const std::string& locale);
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.scene;
}

std::string text(const std::string& locale, const std::string& id) {
  return engine::LocalizedImage::picturePath(locale, id);
}

const Case kCases[] = {
    {"MainGameScene",
     [](const nail::StageCatalogue& stages, const std::string& locale) {
       std::vector<std::string> paths = {"MainGame/bg_zoom", "Transition2", text(locale, "popup.showGuest"),
                                         text(locale, "result.title")};
       for (const char* caption : {"care.scrub", "care.dry"})
         paths.push_back(text(locale, caption));
       for (const nail::StagePolish& polish : stages.stage(0).polishes)
         paths.push_back(polish.brush);
       return paths;
     }},
    {"GuestsatisfactionScene",
     [](const nail::StageCatalogue& stages, const std::string& locale) {
       return std::vector<std::string>{"Guest/eyes_happy", "Guest/mouth_laugh", "Guest/hair_front_1",
                                       text(locale, stages.stage(0).reaction)};
     }},
    {"MainMenu2Scene",
     [](const nail::StageCatalogue& stages, const std::string&) {
       std::vector<std::string> paths;
       for (const nail::Stage& stage : stages.stages())
         paths.push_back(stage.theme);
       return paths;
     }},
};

class LaterPictures : public ::testing::TestWithParam<Case> {};

TEST_P(LaterPictures, AreDecodedWithTheirScene) {
  const Case& c = GetParam();
  testing_support::Headless run;
  // As a run that comes through the menus: the player's language is known.
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow(c.scene);
  engine::Resources& store = run.runtime.resources();
  store.decodedAhead();  // waits for the decoding beside the frame
  const std::vector<std::string> paths =
      c.pictures(nail::StageCatalogue::of(run.runtime), run.runtime.localization().selectedCode());
  ASSERT_FALSE(paths.empty());
  for (const std::string& path : paths) {
    engine::PictureRef picture = store.picture(path);
    ASSERT_TRUE(picture) << "the build has no picture " << path;
    EXPECT_TRUE(picture->pixelsKept()) << path << " waits for its first draw to be decoded";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, LaterPictures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.scene); });

}  // namespace
