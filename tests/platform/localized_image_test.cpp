// Texts on screen as the build's pictures: the selected locale's, the fallback's, numbered texts, switching
// with the selection, and what a missing text does.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/localization.hpp"
#include "platform/localized_image.hpp"
#include "platform/log.hpp"
#include "platform/resources.hpp"
#include "platform/scene_file.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using engine::LocalizedImage;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

// The build's pictures with a locale list of its own: Korean and English, which the build draws, and "xx",
// which it does not.
class LocalizedContent {
 public:
  LocalizedContent() {
    const fs::path assets = testing_support::assetsDir();
    // The pictures are linked, not copied, while the locale folder is the test's own, so the list
    // can differ from the game's.
    fs::create_directory_symlink(assets / "art", dir_.path() / "art");
    // The tests select by position: 0 is "ko", 1 is "en" and 2 is "xx". Without a selection they
    // start in Korean.
    dir_.write("locale/locales.json", R"({"startLocale": "ko", "fallback": "en", "locales": [
        {"code": "ko", "name": "한국어"}, {"code": "en", "name": "English"}, {"code": "xx", "name": "X"}]})");
    // The texts themselves are not read: the pictures are the build's.
    const std::string texts =
        R"({"menu.start": "S", "stage.label": "{n}", "beads.limit": "{n}", "common.yes": "Y",
        "stage.choose": "C"})";
    // All three locales get the same texts, so "xx" knows each id and what it lacks is the picture
    // alone.
    dir_.write("locale/strings.json",
               R"({"strings": {"ko": )" + texts + R"(, "en": )" + texts + R"(, "xx": )" + texts + "}}");
  }
  // A scene "S" with one canvas holding `label` (a JSON object).
  void scene(const std::string& label) const {
    // The label is pasted in as it stands, so a test can pass several objects separated by commas.
    // Call this before the scene is loaded.
    dir_.write("scenes/S.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [)" + label + "]}]}");
  }
  std::string path() const { return dir_.path().string(); }

 private:
  TempDir dir_;
};

struct PictureEvent {
  std::string object, path;
  bool found;
  bool operator==(const PictureEvent&) const = default;
};

std::vector<PictureEvent> pictureEvents(const engine::Runtime& runtime) {
  std::vector<PictureEvent> out;
  // The cast lets callers pass a const runtime; the events are only read here.
  for (const nlohmann::json& j :
       testing_support::TraceQuery(const_cast<engine::Runtime&>(runtime).trace()).named("picture"))
    out.push_back({j.at("object"), j.at("path"), j.at("found")});

  return out;
}

// The object has to exist and carry an Image, as the pointer is used unchecked. An image without a
// sprite gives an empty path.
std::string shownPath(engine::Runtime& runtime, const std::string& object) {
  const engine::UIImage& image = runtime.find(object)->requireComponent<engine::UIImage>();
  return image.sprite ? image.sprite->path() : std::string();
}

// The 10 by 10 size is there to be replaced: the test on sizes can tell that the label took the
// picture's own measurements.
constexpr const char* kStartLabel = R"({"name": "Label", "components": [{"type": "UIRect", "size": [10, 10]},
    {"type": "Image"}, {"type": "LocalizedImage", "textId": "menu.start"}]})";

}  // namespace

TEST(LocalizedImage, ShowsTheSelectedLocalesPictureAtItsSizeAndFollowsTheSelection) {
  LocalizedContent content;
  content.scene(kStartLabel);
  Headless run(content.path());
  // Loaded before the scene, so the label already finds a selected locale when it is created.
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  run.frames(1);

  engine::SceneObject& label = *run.runtime.find("Label");
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/ko/menu.start");
  const engine::PictureRef ko = run.runtime.resources().picture("Text/ko/menu.start");
  // The picture's width and height are read next, so a missing one must end the test here.
  ASSERT_TRUE(ko);
  EXPECT_EQ(label.requireComponent<engine::UIRect>().size.x, static_cast<float>(ko->width()));
  EXPECT_EQ(label.requireComponent<engine::UIRect>().size.y, static_cast<float>(ko->height()));

  run.runtime.localization().select(1);
  // The label notices a new selection during a frame, hence one frame between selecting and
  // looking.
  run.frames(1);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/en/menu.start");
  EXPECT_EQ(label.requireComponent<LocalizedImage>().shownLocale(), "en");
  const engine::PictureRef en = run.runtime.resources().picture("Text/en/menu.start");
  EXPECT_EQ(label.requireComponent<engine::UIRect>().size.x, static_cast<float>(en->width()));

  // "xx" has no pictures: the fallback's English text stays, so nothing changes on screen or in the trace.
  run.runtime.localization().select(2);
  run.frames(2);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/en/menu.start");
  // shownLocale names the locale whose picture is on screen, which differs from the selected "xx"
  // while the fallback stands in.
  EXPECT_EQ(label.requireComponent<LocalizedImage>().shownLocale(), "en");

  run.runtime.localization().select(0);
  run.frames(1);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/ko/menu.start");
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
  // The texts follow the selection, which the trace records as "locale"; the labels add nothing to it.
  EXPECT_TRUE(pictureEvents(run.runtime).empty());
}

TEST(LocalizedImage, ANumberedTextShowsThePictureOfItsNumberAndCodeCanChangeIt) {
  LocalizedContent content;
  content.scene(R"({"name": "Stage", "components": [{"type": "Image"},
      {"type": "LocalizedImage", "textId": "stage.label", "number": 3}]})");
  Headless run(content.path());
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  // No frame has run yet: the picture is set while the scene loads. The number becomes a suffix of
  // the id, so "stage.label" with 3 is looked up as "stage.label.3".
  EXPECT_EQ(shownPath(run.runtime, "Stage"), "Text/ko/stage.label.3");

  LocalizedImage& text = run.runtime.find("Stage")->requireComponent<LocalizedImage>();
  text.setText("beads.limit", 10);
  EXPECT_EQ(shownPath(run.runtime, "Stage"), "Text/ko/beads.limit.10");
  // Without a number the suffix goes away; the 10 of the previous text is not carried over.
  text.setText("common.yes");
  EXPECT_EQ(shownPath(run.runtime, "Stage"), "Text/ko/common.yes");
  // The path is composed from its parts alone, which is why a locale missing from this list works
  // too.
  EXPECT_EQ(LocalizedImage::picturePath("zh-hant", "stage.label", 5), "Text/zh-hant/stage.label.5");
}

TEST(LocalizedImage, BeforeTheLocaleListIsLoadedNothingIsShownThenTheSelectedLocalesPicture) {
  LocalizedContent content;
  content.scene(kStartLabel);
  Headless run(content.path());
  run.runtime.loadSceneNow("S");
  // The scene loads without a locale and the label stays empty; that is a normal state, not a
  // missing picture.
  EXPECT_EQ(shownPath(run.runtime, "Label"), "");
  // The list is read at the end of the first frame after someone waits for it.
  run.runtime.localization().initialization();
  run.frames(1);
  // The list arrived at the end of that frame, after the label had its turn. It picks up the
  // Korean picture in the next one.
  EXPECT_EQ(shownPath(run.runtime, "Label"), "");
  run.frames(1);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/ko/menu.start");
}

TEST(LocalizedImage, ATextWithNoPictureEmptiesTheImageAndNamesBothPaths) {
  LocalizedContent content;
  content.scene(kStartLabel);
  Headless run(content.path());
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  ASSERT_EQ(shownPath(run.runtime, "Label"), "Text/ko/menu.start");

  // The lookup happens inside setText, first in the selected locale and then in the fallback. With
  // both missing the image is emptied, so the old text does not stay on screen under a new id.
  run.runtime.find("Label")->requireComponent<LocalizedImage>().setText("menu.nothing");
  EXPECT_EQ(shownPath(run.runtime, "Label"), "");
  const std::string missing =
      "'Label': no picture Text/ko/menu.nothing nor Text/en/menu.nothing (a text id missing from "
      "strings.json, "
      "or a number the build does not draw)";
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "LocalizedImage", missing), 1);
  // Looked up once: the next frames do not log it again.
  run.frames(3);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "LocalizedImage", missing), 1);
  // The total is compared as well, so the missing picture is not reported a second time under
  // another source or wording.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);
}

TEST(LocalizedImage, OnASpriteItShowsTheTextInTheWorldAndWithoutEitherItIsAnError) {
  LocalizedContent content;
  // Two sibling objects in one scene: "Sign" draws with a SpriteRenderer, "Bare" has nothing to
  // draw with.
  content.scene(R"({"name": "Sign", "components": [{"type": "SpriteRenderer"},
      {"type": "LocalizedImage", "textId": "stage.choose"}]},
      {"name": "Bare", "components": [{"type": "LocalizedImage", "textId": "stage.choose"}]})");
  Headless run(content.path());
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  run.frames(3);
  const engine::SpriteRenderer& sign = run.runtime.find("Sign")->requireComponent<engine::SpriteRenderer>();
  ASSERT_TRUE(sign.sprite);
  EXPECT_EQ(sign.sprite->path(), "Text/ko/stage.choose");
  // The error comes from enabling the component and is logged once over three frames. It does not
  // stop the scene, since "Sign" shows its picture.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "LocalizedImage.onEnable on 'Bare'",
                                          "LocalizedImage on 'Bare' needs an Image or a SpriteRenderer"),

            1);
}

TEST(LocalizedImage, TheLinterNamesEachTextWithoutAPictureAndALabelWithNothingToShowIt) {
  LocalizedContent content;
  // "Good" and "Six" differ only in their number, 5 and 6, and the build draws no picture for 6.
  // "Typo" has an id that does not exist, and "Bare" a valid id but no component to show it.
  content.scene(R"({"name": "Good", "components": [{"type": "Image"},
      {"type": "LocalizedImage", "textId": "stage.label", "number": 5}]},
      {"name": "Typo", "components": [{"type": "Image"}, {"type": "LocalizedImage", "textId": "menu.strat"}]},
      {"name": "Six", "components": [{"type": "Image"},
      {"type": "LocalizedImage", "textId": "stage.label", "number": 6}]},
      {"name": "Bare", "components": [{"type": "LocalizedImage", "textId": "menu.start"}]})");
  // The scene is built from its file without a running game, so the check needs no frames and no
  // locale selection.
  engine::SceneBuilder builder(testing_support::fullRegistry(), content.path());
  const engine::BuiltScene built = builder.build("S");
  engine::Resources pictures(content.path());
  std::vector<std::string> lines;
  const int findings =
      engine::checkLocalizedImages(built, "scenes/S.json", {"ko", "en"}, pictures,
                                   [&lines](const std::string& line) { lines.push_back(line); });
  const std::string why =
      " (an id strings.json lacks, or a number content/art/Text/styles.json does not list)";
  // One line per faulty label, in scene order. "Typo" has no picture in either language, but just
  // the first one checked, "ko", is named.
  const std::vector<std::string> expected = {
      "scenes/S.json: object 'Typo': LocalizedImage: text 'menu.strat' has no picture Text/ko/menu.strat" +
          why,
      "scenes/S.json: object 'Six': LocalizedImage: text 'stage.label' number 6 has no picture "
      "Text/ko/stage.label.6" +
          why,
      "scenes/S.json: object 'Bare': LocalizedImage: needs an Image or a SpriteRenderer beside it"};
  EXPECT_EQ(lines, expected);
  // The result is the number of lines reported, so zero means that nothing was found.
  EXPECT_EQ(findings, 3);
}

// The browser fetches a language's texts when it is chosen: until they arrive the fallback's show, then the
// chosen language's, without a new selection.
TEST(LocalizedImage, PicturesThatArriveAfterTheSelectionAreShownOnceAnnounced) {
  TempDir dir;
  const fs::path built = fs::path(testing_support::assetsDir()) / "art" / "Text";
  // A real folder and not a link to the assets, because the Korean picture must be absent at first
  // and added later.
  fs::create_directories(dir.path() / "art" / "Text" / "en");
  fs::copy_file(built / "en" / "menu.start.png", dir.path() / "art" / "Text" / "en" / "menu.start.png");
  dir.write("locale/locales.json", R"({"startLocale": "ko", "fallback": "en", "locales": [
      {"code": "ko", "name": "한국어"}, {"code": "en", "name": "English"}]})");
  dir.write("locale/strings.json", R"({"strings": {"ko": {"menu.start": "S"}, "en": {"menu.start": "S"}}})");
  dir.write("scenes/S.json", R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [)" + std::string(kStartLabel) +
                                 "]}]}");
  Headless run(dir.path().string());
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  run.frames(2);
  // Korean is selected but has no picture yet, so the English one is shown.
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/en/menu.start");

  // Arrived but not announced: the miss is remembered, nothing changes.
  fs::create_directories(dir.path() / "art" / "Text" / "ko");
  fs::copy_file(built / "ko" / "menu.start.png", dir.path() / "art" / "Text" / "ko" / "menu.start.png");
  run.frames(2);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/en/menu.start");

  // This makes the label look again although the selection has not changed; the new picture
  // appears in the following frame.
  run.runtime.localization().picturesArrived("ko");
  run.frames(1);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/ko/menu.start");
  EXPECT_EQ(run.runtime.find("Label")->requireComponent<LocalizedImage>().shownLocale(), "ko");
  // A picture missing in the selected locale is no error as long as the fallback has one.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

// A hidden label (a popup's) shows its text only when opened, but its picture in the selected locale, else
// the fallback's, is decoded with its scene, so the popup's first frame decodes nothing.
TEST(LocalizedImage, AHiddenLabelsPictureIsDecodedWithItsScene) {
  LocalizedContent content;
  // The popup is inactive, so its label is not enabled when the scene loads and cannot ask for the
  // picture itself.
  content.scene(R"({"name": "Popup", "active": false, "children": [)" + std::string(kStartLabel) + "]}");
  Headless run(content.path());
  run.runtime.localization().initializeNow();
  run.runtime.loadSceneNow("S");
  engine::Resources& store = run.runtime.resources();
  // One picture for the one label: the Korean one exists, so the fallback's is not decoded as
  // well.
  EXPECT_EQ(store.decodedAhead(), 1u);
  EXPECT_TRUE(store.picture("Text/ko/menu.start")->pixelsKept());
  // Asking the store for a picture does not decode it, so this check leaves the English one as it
  // was.
  EXPECT_FALSE(store.picture("Text/en/menu.start")->pixelsKept());

  run.runtime.localization().select(2);  // "xx" has no pictures: the fallback's is the one to show
  run.runtime.loadSceneNow("S");
  // The counter runs on across scene loads: one picture from the first load and one more, the
  // English, from this one.
  EXPECT_EQ(store.decodedAhead(), 2u);
  EXPECT_TRUE(store.picture("Text/en/menu.start")->pixelsKept());
  // Opening the popup enables the label, which then shows the picture already decoded with the
  // scene.
  run.runtime.find("Canvas")->findInSubtree("Popup")->setActive(true);
  run.frames(1);
  EXPECT_EQ(shownPath(run.runtime, "Label"), "Text/en/menu.start");
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}
