// The guest's room as the player sees it, for every guest through her whole cheering loop: her hair (the
// bun, the curls) stays below her speech bubble, and the card with her finished hand covers neither her,
// the lower polish shelf nor the lamp. Measured on the letters and lines the pictures draw (their opaque
// pixels), not on their rectangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/image.hpp"
#include "platform/resources.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "support/shipped_salon.hpp"

namespace {

using testing_support::ShippedSalon;

// Alpha from which a pixel counts as drawn.
constexpr int kSolid = 128;
// World units kept between the things that must not touch.
constexpr float kGap = 6;

struct Box {
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void add(engine::Vec2 p) {
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  void addBox(const Box& b) {
    add(engine::Vec2{b.x0, b.y0});
    add(engine::Vec2{b.x1, b.y1});
  }
  bool apart(const Box& o) const {
    return x1 + kGap < o.x0 || o.x1 + kGap < x0 || y1 + kGap < o.y0 || o.y1 + kGap < y0;
  }
};

void PrintTo(const Box& b, std::ostream* os) {
  *os << "x " << b.x0 << ".." << b.x1 << ", y " << b.y0 << ".." << b.y1;
}

std::string text(const Box& b) {
  std::ostringstream os;
  PrintTo(b, &os);
  return os.str();
}

// The drawn pixels of `picture`, in its own pixels from its centre, y up.
Box inkOf(const engine::Picture& picture) {
  const engine::Image& image = picture.image();
  Box box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y).a >= kSolid)
        box.add(engine::Vec2{static_cast<float>(x) - image.width() / 2.f,
                             image.height() / 2.f - static_cast<float>(y)});
  return box;
}

// `ink` put through `map` (its four corners).
template <class Map>
Box mapped(const Box& ink, Map map) {
  Box out;
  for (engine::Vec2 c : {engine::Vec2{ink.x0, ink.y0}, {ink.x1, ink.y0}, {ink.x0, ink.y1}, {ink.x1, ink.y1}})
    out.add(map(c));
  return out;
}

// A sprite's drawn pixels in the world (its object's position, rotation and scale).
Box spriteInk(engine::SceneObject& o) {
  const engine::SpriteRenderer& sprite = o.requireComponent<engine::SpriteRenderer>();
  return mapped(inkOf(*sprite.sprite), [&](engine::Vec2 p) {
    const engine::Vec3 w = o.transformPoint({p.x, p.y, 0});
    return engine::Vec2{w.x, w.y};
  });
}

// What the guest's skeleton draws now, in the world.
Box guestInk(engine::SkeletonView& view) {
  const engine::Affine2 toWorld = view.skeletonToWorld();
  Box out;
  for (const engine::SkeletonView::Drawn& d : view.drawList())
    if (d.tint.a > 0)
      out.addBox(
          mapped(inkOf(*d.picture), [&](engine::Vec2 p) { return toWorld.apply(d.transform.apply(p)); }));
  return out;
}

// The room's furniture the card must leave in view (Guest/Room, in the world: the picture's centre at 0, 0).
const Box kLowerShelf{440, 64, 860, 212};  // its six bottles and the shelf's brackets
const Box kLamp{320, -374, 440, 120};      // shade, pole and foot

TEST(GuestRoomLayout, HerHairStaysBelowHerBubbleAndTheCardCoversNeitherHerNorTheShelfNorTheLamp) {
  for (int stage = 0; stage < 5; ++stage) {
    ShippedSalon g("", {.scene = "GuestsatisfactionScene"});
    g.gameManager().GameStage = stage;
    g.gameManager().FinishedHand = g.runtime().resources().picture("MainGame/Hand");
    g.frames(1);
    engine::SceneObject* card = g.runtime().find("HandCard");
    ASSERT_TRUE(card) << "stage " << stage << ": the card shows the kept hand";
    const Box bubble = spriteInk(*g.runtime().find("Bubble"));
    const Box cardInk = spriteInk(*card);
    EXPECT_TRUE(cardInk.apart(kLowerShelf)) << "stage " << stage << ": card " << text(cardInk);
    EXPECT_TRUE(cardInk.apart(kLamp)) << "stage " << stage << ": card " << text(cardInk);
    auto& guest = g.runtime().find("Guest")->requireComponent<engine::SkeletonView>();
    // Her cheer loops through the three seconds before the room moves on.
    for (int frame = 0; frame < 170; frame += 5) {
      const Box her = guestInk(guest);
      EXPECT_LT(her.y1 + kGap, bubble.y0)
          << "stage " << stage << " frame " << g.runtime().frame() << ": her top at " << her.y1
          << ", the bubble's tail at " << bubble.y0;
      EXPECT_TRUE(her.apart(cardInk))
          << "stage " << stage << ": she " << text(her) << ", card " << text(cardInk);
      g.frames(5);
    }
    EXPECT_EQ(g.errors(), 0) << "stage " << stage;
  }
}

}  // namespace
