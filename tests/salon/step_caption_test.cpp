// The care steps' caption on the shipped salon: it says what each waiting guide asks for, shows exactly while
// the guide waits (from the frame the controller enters STAY to the frame the touch moves it on), skips what
// fast mode completes by itself, and on every screen shape lies inside the view, clear of everything else the
// salon draws there (the hand, the tools, the hint fingers, the buttons and their labels).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/camera.hpp"
#include "platform/screen.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"
#include "salon/step_caption.hpp"
#include "support/shipped_salon.hpp"

namespace {

using testing_support::ShippedSalon;

struct Shown {
  std::int64_t frame;
  std::string text;
  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "frame " << s.frame << " '" << s.text << "'";
}

std::vector<Shown> captions(ShippedSalon& salon) {
  std::vector<Shown> out;
  for (const nlohmann::json& e : salon.trace().named("caption")) {
    EXPECT_EQ(e.at("object"), "StepCaption");
    out.push_back({e.at("frame").get<std::int64_t>(), e.at("text").get<std::string>()});
  }
  return out;
}

std::string demoInput() {
  return testing_support::assetsDir() + "/demo/salon_care_steps.input";
}

// The salon's caption (hidden or not: the scene's lookup by name sees only active objects).
nail::StepCaption& captionOf(ShippedSalon& salon) {
  nail::StepCaption* caption = salon.mg().Caption.get();
  if (!caption) throw std::runtime_error("the salon has no caption");
  return *caption;
}

TEST(StepCaption, SaysWhatEachGuideOfTheCareStepsWaitsForWhileItWaits) {
  ShippedSalon salon(engine::ScriptInput::load(demoInput()));
  salon.runTo(salon.input().lastFrame() + 120);

  // Each care step asks for its tool, then for the spot the tool works on; then the finger choice, and the
  // polish tray of the finger the demo opens.
  const std::vector<std::string> guides = {"care.foam",  "care.scrub",  "care.wipe",         "care.dry",
                                           "care.file",  "care.smooth", "care.push",         "care.tidy",
                                           "care.cream", "care.rub",    "salon.chooseFinger"};
  const std::vector<Shown> seen = captions(salon);
  ASSERT_EQ(seen.size(), 2 * guides.size() + 1);
  std::map<std::int64_t, std::string> stateAt;
  for (const nlohmann::json& e : salon.trace().named("state"))
    stateAt[e.at("frame").get<std::int64_t>()] = e.at("name").get<std::string>();
  std::vector<std::int64_t> touches;
  for (const engine::ScriptInput::Step& e : salon.input().steps())
    touches.push_back(e.frame);
  for (std::size_t i = 0; i < guides.size(); ++i) {
    const Shown& on = seen[2 * i];
    const Shown& off = seen[2 * i + 1];
    EXPECT_EQ(on.text, guides[i]);
    EXPECT_EQ(off.text, "") << "after " << guides[i];
    // Up from the frame the guide is armed, gone in the frame its touch plays the next animation.
    EXPECT_EQ(stateAt[on.frame], "STAY") << guides[i] << " at frame " << on.frame;
    EXPECT_EQ(stateAt[off.frame], "ANIMATIONING") << guides[i] << " gone at frame " << off.frame;
    EXPECT_EQ(off.frame, touches[i]) << guides[i];
  }
  EXPECT_EQ(seen.back().text, "paint.howTo");
  EXPECT_EQ(stateAt[seen.back().frame], "PAINTING");
  EXPECT_TRUE(captionOf(salon).object().activeSelf());
  EXPECT_EQ(salon.errors(), 0);
}

TEST(StepCaption, SaysHowToUseEachWorkTrayWhileItIsOpen) {
  ShippedSalon salon(engine::ScriptInput::load(NAILSALON_SOURCE_DIR "/docs/paint-session.txt"));
  salon.runTo(1200);
  std::vector<Shown> seen = captions(salon);
  // From the polish tray's opening: the bead tray takes its place, the finger is finished (the finger choice
  // again), and Next ends the finger work.
  const auto from =
      std::find_if(seen.begin(), seen.end(), [](const Shown& s) { return s.text == "paint.howTo"; });
  ASSERT_NE(from, seen.end());
  std::vector<std::string> texts;
  for (auto it = from; it != seen.end(); ++it)
    texts.push_back(it->text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"paint.howTo", "", "beads.howTo", "", "salon.chooseFinger", ""}));
  // The bead tray's words come with the gem button (pressed at 800, released at 801).
  EXPECT_EQ(from[2].frame, 801);
  EXPECT_FALSE(captionOf(salon).object().activeSelf());
  EXPECT_EQ(salon.errors(), 0);
}

TEST(StepCaption, GoesWithTheSkipsAndShowsOnlyForGuidesThatWait) {
  struct Case {
    const char* input;
    std::vector<Shown> expected;
  };
  const std::vector<Case> cases = {
      // Skip to the step's end: the foam's words go as the button is released, the towel's come with its
      // first guide.
      {"60 tap-object BtnSkip\n", {{0, "care.foam"}, {61, ""}, {115, "care.wipe"}}},
      // Fast-forward: the foam's second guide completes by itself, so its words never show.
      {"60 tap-object BtnFastSkip\n", {{0, "care.foam"}, {61, ""}}},
  };
  for (const Case& c : cases) {
    ShippedSalon salon(c.input);
    salon.runTo(400);
    std::vector<Shown> seen = captions(salon);
    ASSERT_GE(seen.size(), c.expected.size()) << c.input;
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(seen[i], c.expected[i]) << c.input;
    for (const Shown& s : seen)
      EXPECT_NE(s.text, "care.scrub") << c.input << ": the skipped lather guide shows no caption";
    EXPECT_EQ(salon.errors(), 0) << c.input;
  }
}

TEST(StepCaption, ATargetWithoutWordsHidesTheCaption) {
  ShippedSalon salon;
  salon.runTo(2);
  nail::StepCaption& caption = captionOf(salon);
  ASSERT_EQ(caption.shown(), "care.foam");
  caption.showFor("BPos");  // the bead finger choice has no words of its own
  EXPECT_EQ(caption.shown(), "");
  EXPECT_FALSE(caption.object().activeSelf());
  caption.showFor("TowelSpot");
  EXPECT_EQ(caption.shown(), "care.dry");
  EXPECT_TRUE(caption.object().activeSelf());
  EXPECT_EQ(salon.errors(), 0);
}

// --- Where it lies

struct ShapeCase {
  engine::PixelSize screen;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.screen.w << "x" << c.screen.h;
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

std::string text(const engine::Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + ") " +
         std::to_string(static_cast<int>(r.w)) + " x " + std::to_string(static_cast<int>(r.h));
}

engine::Rect bounds(const std::vector<engine::Vec2>& corners) {
  float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
  for (engine::Vec2 p : corners) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Everything drawn on the screen now but the backdrop and the caption itself, as screen rectangles by name.
std::vector<std::pair<std::string, engine::Rect>> drawnBesides(engine::Runtime& runtime,
                                                               const engine::SceneObject& caption) {
  const engine::Camera& camera = *engine::Camera::main(runtime);
  auto toScreen = [&](engine::Vec2 world) {
    const engine::Vec3 s = camera.worldToScreenPoint({world.x, world.y, 0});
    return engine::Vec2{s.x, s.y};
  };
  std::vector<std::pair<std::string, engine::Rect>> out;
  for (const auto& root : runtime.roots())
    root->walk([&](engine::SceneObject& o) {
      if (!o.activeInHierarchy() || o.name() == "BG") return;
      for (const engine::SceneObject* p = &o; p; p = p->parent())
        if (p == &caption) return;
      if (auto* image = o.getComponent<engine::UIImage>(); image && image->color.a > 0) {
        if (image->sprite || o.getComponent<engine::UIRect>())
          out.emplace_back(o.name(), image->screenRect());
      }
      if (auto* sprite = o.getComponent<engine::SpriteRenderer>(); sprite && sprite->sprite) {
        const engine::Vec2 size = sprite->worldSize();
        const engine::Vec3 at = o.position();
        out.emplace_back(o.name(), bounds({toScreen({at.x - size.x / 2, at.y - size.y / 2}),
                                           toScreen({at.x + size.x / 2, at.y + size.y / 2})}));
      }
      if (auto* view = o.getComponent<engine::SkeletonView>()) {
        const engine::Affine2 toWorld = view->skeletonToWorld();
        for (const engine::SkeletonView::Drawn& d : view->drawList()) {
          const float w = static_cast<float>(d.picture->width()) / 2,
                      h = static_cast<float>(d.picture->height()) / 2;
          std::vector<engine::Vec2> corners;
          for (engine::Vec2 c : {engine::Vec2{-w, -h}, {w, -h}, {-w, h}, {w, h}})
            corners.push_back(toScreen(toWorld.apply(d.transform.apply(c))));
          out.emplace_back(o.name(), bounds(corners));
        }
      }
    });
  return out;
}

// The caption's plate lies inside the view and off everything else drawn now.
void expectPlateHidesNothing(ShippedSalon& salon, const std::string& when) {
  engine::SceneObject& caption = captionOf(salon).object();
  ASSERT_TRUE(caption.activeInHierarchy()) << when;
  for (const auto& root : salon.runtime().roots())
    root->walk([](engine::SceneObject& o) {
      if (auto* canvas = o.getComponent<engine::Canvas>()) canvas->place();
    });
  const engine::Rect plate = caption.requireComponent<engine::UIImage>().screenRect();
  const engine::Rect view = engine::Camera::main(salon.runtime())->pixelRect();
  const std::string where = captionOf(salon).shown() + " " + when;
  EXPECT_TRUE(plate.x >= view.x && plate.y >= view.y && plate.x + plate.w <= view.x + view.w &&
              plate.y + plate.h <= view.y + view.h)
      << where << ": plate " << text(plate) << " outside the view " << text(view);
  for (const auto& [name, rect] : drawnBesides(salon.runtime(), caption))
    EXPECT_FALSE(overlap(plate, rect))
        << where << ": plate " << text(plate) << " covers " << name << " " << text(rect);
}

testing_support::ShippedSalonOptions drawnOn(engine::PixelSize screen) {
  testing_support::ShippedSalonOptions options;
  options.host.draw = true;
  options.host.frameWidth = screen.w;
  options.host.frameHeight = screen.h;
  return options;
}

class StepCaptionPlace : public testing::TestWithParam<ShapeCase> {};

TEST_P(StepCaptionPlace, LiesInTheViewAndHidesNothingWhileEachGuideWaits) {
  ShippedSalon salon(engine::ScriptInput::load(demoInput()), drawnOn(GetParam().screen));
  int looked = 0;
  for (const engine::ScriptInput::Step& touch : salon.input().steps()) {
    // Just before each touch: the guide has waited long enough for its hint (a finger, a shake) to show.
    salon.runTo(touch.frame - 1);
    expectPlateHidesNothing(salon, "at frame " + std::to_string(touch.frame - 1));
    ++looked;
  }
  EXPECT_EQ(looked, 11);
  EXPECT_EQ(salon.errors(), 0);
}

TEST_P(StepCaptionPlace, LiesInTheViewAndHidesNothingOfTheOpenTrays) {
  ShippedSalon salon(engine::ScriptInput::load(NAILSALON_SOURCE_DIR "/docs/paint-session.txt"),
                     drawnOn(GetParam().screen));
  // The polish tray before and after a polish is chosen (its brush size shown), the bead tray before and
  // after a bead is chosen (its palette, turn and size shown).
  for (const std::int64_t frame : {555, 690, 845, 870}) {
    salon.runTo(frame);
    expectPlateHidesNothing(salon, "at frame " + std::to_string(frame));
  }
  EXPECT_EQ(salon.errors(), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryShape, StepCaptionPlace,
                         testing::Values(ShapeCase{{1920, 1080}}, ShapeCase{{2400, 1080}},
                                         ShapeCase{{2532, 1170}}, ShapeCase{{2560, 1080}},
                                         ShapeCase{{1024, 768}}, ShapeCase{{390, 844}},
                                         ShapeCase{{1170, 2532}}),
                         [](const testing::TestParamInfo<ShapeCase>& info) {
                           return std::to_string(info.param.screen.w) + "x" +
                                  std::to_string(info.param.screen.h);
                         });

}  // namespace
