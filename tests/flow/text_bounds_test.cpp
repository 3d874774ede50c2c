// Every word on the shipped screens sits inside the thing it belongs to, in every language: each text
// picture's letters (its opaque pixels) lie on the opaque art of its panel, bubble or button, a few pixels
// clear of that art's edge, and clear of the art it must not touch (the start button's icon). The pictures
// differ per locale, so each scene is measured with each locale's pictures. Texts on the open screen (a
// caption under a button) are held inside the screen. A text the tables below do not place is a failure, so a
// new text gets a place.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

namespace {

constexpr float kScreenW = 1920, kScreenH = 1080;
// How far letters keep from their container's edge, in screen pixels.
constexpr float kMargin = 4;
// Alpha from which a pixel counts as drawn (soft shadows and anti-aliased rims below it do not).
constexpr int kSolid = 128;

// A picture as it lies on the screen: its rectangle in pixels (bottom-left origin) and the picture stretched
// over it; no picture means a plain colour filling the rectangle.
struct Shape {
  engine::Rect rect;
  const engine::Picture* picture = nullptr;

  bool solidAt(engine::Vec2 p) const {
    if (!rect.contains(p)) return false;
    if (!picture) return true;
    const engine::Image& image = picture->image();
    const int x = std::clamp(static_cast<int>((p.x - rect.x) / rect.w * image.width()), 0, image.width() - 1);
    const int y = std::clamp(static_cast<int>((rect.y + rect.h - p.y) / rect.h * image.height()), 0,
                             image.height() - 1);
    return image.pixel(x, y).a >= kSolid;
  }

  // The drawn points, every other pixel (the rectangle's own grid for a plain colour).
  std::vector<engine::Vec2> inkPoints() const {
    std::vector<engine::Vec2> out;
    if (!picture) {
      for (float x = rect.x; x <= rect.x + rect.w; x += 4)
        for (float y = rect.y; y <= rect.y + rect.h; y += 4)
          out.push_back({x, y});
      return out;
    }
    const engine::Image& image = picture->image();
    for (int y = 0; y < image.height(); y += 2)
      for (int x = 0; x < image.width(); x += 2)
        if (image.pixel(x, y).a >= kSolid)
          out.push_back({rect.x + (x + 0.5f) / image.width() * rect.w,
                         rect.y + rect.h - (y + 0.5f) / image.height() * rect.h});
    return out;
  }

  engine::Rect inkBox() const {
    const std::vector<engine::Vec2> points = inkPoints();
    if (points.empty()) return {};
    float x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (engine::Vec2 p : points) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
  }
};

std::string text(const engine::Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ") " +
         std::to_string(static_cast<int>(r.w)) + " x " + std::to_string(static_cast<int>(r.h));
}

const Shape kScreen{{0, 0, kScreenW, kScreenH}, nullptr};

// Where `o` draws `picture`: a UI object over its rectangle (a text at its picture's size), a world sprite
// centred on its position with the camera on the screen's centre at one unit a pixel.
Shape shapeOf(engine::SceneObject& o, const engine::Picture* picture, bool pictureSize) {
  const engine::Vec3 at = o.position();
  const engine::Vec3 scale = o.lossyScale();
  engine::Vec2 size{picture ? static_cast<float>(picture->width()) : 0.f,
                    picture ? static_cast<float>(picture->height()) : 0.f};
  engine::Vec2 pivot{0.5f, 0.5f};
  engine::Vec2 origin{0, 0};
  if (auto* rect = o.getComponent<engine::UIRect>()) {
    if (!pictureSize) size = rect->size;
    pivot = rect->pivot;
  } else {
    origin = {kScreenW / 2, kScreenH / 2};
  }
  const float w = size.x * std::abs(scale.x), h = size.y * std::abs(scale.y);
  return {{origin.x + at.x - pivot.x * w, origin.y + at.y - pivot.y * h, w, h}, picture};
}

// The art an object shows (its Image's or sprite's picture).
Shape artOf(engine::SceneObject& o) {
  const engine::Picture* picture = nullptr;
  if (auto* image = o.getComponent<engine::UIImage>())
    picture = image->sprite.get();
  else if (auto* sprite = o.getComponent<engine::SpriteRenderer>())
    picture = sprite->sprite.get();
  return shapeOf(o, picture, false);
}

std::string pathOf(engine::SceneObject& o) {
  std::string path = o.name();
  for (engine::SceneObject* p = o.parent(); p; p = p->parent())
    path = p->name() + "/" + path;
  return path;
}

engine::SceneObject& objectAt(engine::Runtime& runtime, const std::string& path) {
  engine::SceneObject* found = nullptr;
  for (const auto& root : runtime.roots())
    root->walk([&](engine::SceneObject& o) {
      if (!found && pathOf(o) == path) found = &o;
    });
  if (!found) throw std::runtime_error("no object " + path);
  return *found;
}

// `what`'s drawn points all lie on `container`'s art, kMargin clear of its edge; the first point off it is
// reported.
void expectInside(const Shape& what, const Shape& container, const std::string& where) {
  const float m = kMargin;
  const engine::Vec2 around[] = {{0, 0}, {m, 0},  {-m, 0}, {0, m},  {0, -m},
                                 {m, m}, {m, -m}, {-m, m}, {-m, -m}};
  const std::vector<engine::Vec2> points = what.inkPoints();
  ASSERT_FALSE(points.empty()) << where << " draws nothing";
  for (engine::Vec2 p : points)
    for (engine::Vec2 d : around)
      if (!container.solidAt({p.x + d.x, p.y + d.y})) {
        ADD_FAILURE() << where << ": drawn at (" << p.x << ", " << p.y << ") within " << m
                      << " px of its container's edge or off it; letters " << text(what.inkBox())
                      << ", container " << text(container.inkBox());
        return;
      }
}

void expectClear(const Shape& what, const Shape& other, const std::string& where) {
  const engine::Rect a = what.inkBox(), b = other.inkBox();
  const bool apart = a.x + a.w + kMargin < b.x || b.x + b.w + kMargin < a.x || a.y + a.h + kMargin < b.y ||
                     b.y + b.h + kMargin < a.y;
  EXPECT_TRUE(apart) << where << ": letters " << text(a) << " touch " << text(b);
}

// A text's place: the object whose art holds it ("" for the screen), the objects it keeps clear of, and the
// other texts the game shows there (the exit panel's words for the way on from the result).
struct Place {
  std::string container;
  std::vector<std::string> clearOf{};
  std::vector<std::string> alsoShows{};
};

struct SceneCase {
  const char* scene;
  const char* input;  // what opens the panels before `frame`
  int frame;
  std::map<std::string, Place> places;  // by the text's object path
};

void PrintTo(const SceneCase& c, std::ostream* out) {
  *out << c.scene;
}

class TextBoundsTest : public testing::TestWithParam<SceneCase> {};

TEST_P(TextBoundsTest, EveryTextLiesInsideItsContainerInEveryLocale) {
  const SceneCase& c = GetParam();
  menu_test::MenuRun run(c.scene, c.input, 0);
  run.through(c.frame);
  engine::Runtime& runtime = run.runtime();
  engine::Localization& locales = runtime.localization();
  ASSERT_EQ(locales.availableLocales().size(), 13u);

  std::vector<engine::LocalizedImage*> texts;
  for (const auto& root : runtime.roots())
    root->walk([&](engine::SceneObject& o) {
      if (auto* canvas = o.getComponent<engine::Canvas>()) canvas->place();
      if (auto* text = o.getComponent<engine::LocalizedImage>()) texts.push_back(text);
    });
  std::map<std::string, Place> unplaced = c.places;
  for (engine::LocalizedImage* text : texts) {
    const std::string path = pathOf(text->object());
    auto place = c.places.find(path);
    if (place == c.places.end()) {
      ADD_FAILURE() << path << " (" << text->textId << ") has no place in this test";
      continue;
    }
    unplaced.erase(path);
    const Shape container =
        place->second.container.empty() ? kScreen : artOf(objectAt(runtime, place->second.container));
    std::vector<std::pair<std::string, int>> shown{{text->textId, text->number}};
    for (const std::string& id : place->second.alsoShows)
      shown.emplace_back(id, engine::LocalizedImage::kNoNumber);
    for (const auto& [textId, number] : shown)
      for (const std::string& code : locales.availableLocales()) {
        const std::string picturePath = engine::LocalizedImage::picturePath(code, textId, number);
        engine::PictureRef picture = runtime.resources().picture(picturePath);
        ASSERT_TRUE(picture) << "the build has no picture " << picturePath;
        const Shape letters = shapeOf(text->object(), picture.get(), text->nativeSize);
        const std::string where = path + " (" + picturePath + ")";
        expectInside(letters, container, where);
        for (const std::string& other : place->second.clearOf)
          expectClear(letters, artOf(objectAt(runtime, other)), where + " and " + other);
      }
  }
  for (const auto& [path, place] : unplaced)
    ADD_FAILURE() << "no text at " << path;
  EXPECT_EQ(run.errors(), 0);
}

// Every scene includes the services: the turn hint's words lie on its plaque, clear of its icon.
const std::map<std::string, Place> kServices = {
    {"TurnPhoneHint/HintPlaque/Text", {"TurnPhoneHint/HintPlaque", {"TurnPhoneHint/HintPlaque/Icon"}}}};

std::map<std::string, Place> with(std::map<std::string, Place> places,
                                  const std::map<std::string, Place>& more) {
  places.insert(more.begin(), more.end());
  return places;
}

const std::map<std::string, Place> kMenuExit =
    with(kServices, {{"PopupExit/Panel/QuestionText", {"PopupExit/Panel", {}}}});

INSTANTIATE_TEST_SUITE_P(
    ShippedScenes, TextBoundsTest,
    testing::Values(
        SceneCase{"TitleScene", "", 5,
                  with(kMenuExit, {{"TitleCanvas/BtnStart/StartLabel", {"TitleCanvas/BtnStart", {}}},
                                   {"TitleCanvas/BtnMaker/MakerLabel", {"", {}}}})},
        SceneCase{"MainMenuScene", "", 5,
                  with(kMenuExit,
                       {{"MenuCanvas/BtnStart/Label", {"MenuCanvas/BtnStart", {"MenuCanvas/BtnStart/Icon"}}},
                        {"PopupSet/Panel/Title", {"PopupSet/Panel", {}}},
                        {"PopupSet/Panel/EffectLabel", {"PopupSet/Panel", {}}},
                        {"PopupSet/Panel/MusicLabel", {"PopupSet/Panel", {}}},
                        {"PopupSet/Panel/CloseLabel", {"PopupSet/Panel", {"PopupSet/Panel/LanguageList"}}},
                        {"PopupSet/Panel/LanguageLabel", {"PopupSet/Panel", {"PopupSet/Panel/LanguageList"}}},
                        {"PopupSet/Panel/LanguageList/Current", {"PopupSet/Panel/LanguageList", {}}}})},
        SceneCase{
            "MainMenu2Scene", "150 tap-object Btn3\n", 300,
            with(kMenuExit, {{"StageCanvas/Heading", {"StageCanvas/HeadingPlate", {}}},
                             {"StageCanvas/Slot1/Label", {"", {}}},
                             {"StageCanvas/Slot2/Label", {"", {}}},
                             {"StageCanvas/Slot3/Label", {"", {}}},
                             {"StageCanvas/Slot4/Label", {"", {}}},
                             {"StageCanvas/Slot5/Label", {"", {}}},
                             {"StageCanvas/StartSlot/BtnStart/Label",
                              {"StageCanvas/StartSlot/BtnStart", {"StageCanvas/StartSlot/BtnStart/Icon"}}},
                             {"StageCanvas/BtnBack/Label", {"", {}}}})},
        SceneCase{
            "MainGameScene", "", 5,
            with(kServices,
                 {{"MainCanvas/PopupExit/PanelExit/Title",
                   {"MainCanvas/PopupExit/PanelExit", {}, {"result.title"}}},
                  {"MainCanvas/PopupExit/PanelExit/Question",
                   {"MainCanvas/PopupExit/PanelExit", {}, {"popup.showGuest"}}},
                  {"MainCanvas/PopupExit/PanelExit/YesLabel", {"MainCanvas/PopupExit/PanelExit", {}}},
                  {"MainCanvas/PopupExit/PanelExit/NoLabel", {"MainCanvas/PopupExit/PanelExit", {}}},
                  {"MainCanvas/PopupMessage/Text", {"MainCanvas/PopupMessage", {}}},
                  {"MainCanvas/PopupResult/Title", {"MainCanvas/PopupResult", {}}},
                  {"MainCanvas/PopupResult/ButtonCamera/Label", {"", {}}},
                  {"MainCanvas/PopupResult/ButtonMenu/Label", {"", {}}},
                  {"MainCanvas/PopupManicure/PanelTools/EraserLabel", {"", {}}},
                  {"MainCanvas/PopupManicure/PanelTools/BrushSizeObject/BrushSizeLabel", {"", {}}},
                  {"MainCanvas/PopupBeads/PanelBeads/Garbage/DeleteLabel",
                   {"MainCanvas/PopupBeads/PanelBeads", {}}},
                  {"MainCanvas/PopupBeads/PanelBeads/FinishLabel", {"MainCanvas/PopupBeads/PanelBeads", {}}},
                  {"MainCanvas/PopupBeads/PanelBeadTools/Rotation/Label", {"", {}}},
                  {"MainCanvas/PopupBeads/PanelBeadTools/Size/Label", {"", {}}},
                  {"MainCanvas/BtnNext/Label", {"MainCanvas/BtnNext", {}}},
                  {"MainCanvas/StepCaption/Text",
                   {"MainCanvas/StepCaption",
                    {},
                    {"care.scrub", "care.wipe", "care.dry", "care.file", "care.smooth", "care.push",
                     "care.tidy", "care.cream", "care.rub", "salon.chooseFinger", "paint.howTo",
                     "beads.howTo"}}},
                  {"MainCanvas/ButtonBack/Label", {"", {}}},
                  {"PhotoPanel/Photo/Heading", {"PhotoPanel/Photo/HeadingPlate", {}}},
                  {"PhotoPanel/ButtonSave/Label", {"", {"PhotoPanel/ButtonSave"}}},
                  {"PhotoPanel/ButtonShare/Label",
                   {"", {"PhotoPanel/ButtonShare", "PhotoPanel/ButtonTimelapse"}}},
                  {"PhotoPanel/ButtonTimelapse/Label",
                   {"", {"PhotoPanel/ButtonTimelapse", "PhotoPanel/ButtonShare/Label"}}},
                  {"PhotoPanel/ButtonTimelapse/Making",
                   {"", {"PhotoPanel/ButtonTimelapse", "PhotoPanel/ButtonShare/Label"}}},
                  {"PhotoPanel/PopupGallery/Label", {"PhotoPanel/PopupGallery", {}, {"photo.downloaded"}}}})},
        SceneCase{"GuestsatisfactionScene", "", 5, with(kServices, {{"Reaction", {"Bubble", {}}}})}),
    [](const testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.scene); });

// The open language list stays inside the settings panel: every row, in every position of the selection.
TEST(LanguageListBounds, TheOpenListStaysInsideTheSettingsPanel) {
  menu_test::MenuRun run("MainMenuScene", "10 tap-object BtnSettings\n20 tap-object LanguageList\n");
  run.through(24);
  engine::SceneObject& list = objectAt(run.runtime(), "PopupSet/Panel/LanguageList");
  ASSERT_TRUE(list.requireComponent<engine::Dropdown>().isOpen());
  const Shape panel = artOf(objectAt(run.runtime(), "PopupSet/Panel"));
  int rows = 0;
  for (std::size_t i = 0; i < list.childCount(); ++i) {
    engine::SceneObject& row = list.child(i);
    if (row.name().rfind("Item ", 0) != 0) continue;
    ++rows;
    expectInside(artOf(row), panel, row.name());
    if (row.childCount() == 1)
      expectInside(shapeOf(row.child(0), row.child(0).getComponent<engine::UIImage>()->sprite.get(), true),
                   artOf(row), row.name() + "'s name");
  }
  EXPECT_EQ(rows, 13);
  EXPECT_EQ(run.errors(), 0);
}

}  // namespace
