// The hand's history on its own: a log that runs full lays its older half onto the nails' starting layers and
// stays within its bound, and replaying it gives exactly what the whole log would; brush entries are written
// only when the brush changes; beads are replayed slot by slot with their count.
#include <gtest/gtest.h>

#include <memory>

#include "core/hand_history.hpp"
#include "platform/image.hpp"

namespace {

std::array<std::shared_ptr<const engine::Image>, nail::kHistoryNails> nails() {
  std::array<std::shared_ptr<const engine::Image>, nail::kHistoryNails> out;
  for (int i = 0; i < nail::kHistoryNails; ++i)
    out[static_cast<std::size_t>(i)] =
        std::make_shared<const engine::Image>(40 + i, 60, engine::Rgba8{250, 200, 210, 255});
  return out;
}

// A long session: strokes of five colours and two sizes over every nail, an eraser now and then, beads moved.
void work(nail::HandHistory& h, int stamps) {
  for (int i = 0; i < stamps; ++i) {
    const int nail = (i / 97) % nail::kHistoryNails;
    const nail::BrushState brush{.colour = {0.2f * static_cast<float>((i / 300) % 5), 0.4f, 0.6f, 1},
                                 .size = (i / 1000) % 2 ? 0.7f : 1.2f,
                                 .erase = (i / 2500) % 7 == 6};
    h.stamp(nail, {static_cast<float>((i * 7) % 45), static_cast<float>((i * 13) % 60)}, 1, brush);
    if (i % 50 == 0) {
      h.bead(nail, (i / 50) % 3, {.x = static_cast<float>(i % 20), .y = 5, .degrees = 90, .shape = 0});
      h.beadCount(nail, 1 + (i / 50) % 3);
    }
  }
}

}  // namespace

TEST(HandHistory, AFullLogFoldsItsOlderHalfAndReplaysAsTheWholeLogWould) {
  nail::HandHistory whole(nails());
  nail::HandHistory bounded(nails(), 200 * 1024);
  work(whole, 40000);
  work(bounded, 40000);
  EXPECT_EQ(whole.folded(), 0u);
  EXPECT_GT(bounded.folded(), 0u);
  EXPECT_LE(bounded.bytes(), 200u * 1024);
  EXPECT_LE(whole.bytes(), nail::HandHistory::kMaxBytes);
  EXPECT_LE(bounded.size(), bounded.capacity());

  nail::HandReplay a(whole.snapshot()), b(bounded.snapshot());
  a.advanceTo(whole.size());
  b.advanceTo(bounded.size());
  for (int n = 0; n < nail::kHistoryNails; ++n) {
    EXPECT_TRUE(a.layer(n) == b.layer(n)) << "nail " << n + 1;
    EXPECT_FALSE(a.layer(n) == engine::Image(a.layer(n).width(), a.layer(n).height())) << "nail " << n + 1;
    ASSERT_EQ(a.beadCount(n), b.beadCount(n));
    for (int k = 0; k < a.beadCount(n); ++k)
      EXPECT_EQ(a.bead(n, k), b.bead(n, k));
  }
}

TEST(HandHistory, WritesTheBrushOnlyWhenItChangesAndIgnoresNailsItHasNoPictureOf) {
  auto pictures = nails();
  pictures[4] = nullptr;
  nail::HandHistory h(pictures);
  const nail::BrushState red{.colour = {1, 0, 0, 1}};
  h.stamp(0, {5, 5}, 1, red);
  h.stamp(0, {6, 5}, 1, red);
  h.stamp(1, {6, 5}, 1, red);
  h.stamp(1, {7, 5}, 1, {.colour = {1, 0, 0, 1}, .erase = true});
  h.stamp(4, {7, 5}, 1, red);  // no picture: nothing
  h.stamp(7, {7, 5}, 1, red);  // no such nail: nothing
  EXPECT_EQ(h.size(), 6u);     // brush, 3 stamps, brush, stamp
  const auto snapshot = h.snapshot();
  EXPECT_EQ(snapshot->events[0].kind, nail::HandEvent::Kind::Brush);
  EXPECT_EQ(snapshot->events[4].kind, nail::HandEvent::Kind::Brush);
  EXPECT_EQ(snapshot->events[4].flag, 1);
}

TEST(HandHistory, ABoundWithNoRoomForTheLogIsRefused) {
  EXPECT_THROW(nail::HandHistory(nails(), 1000), std::invalid_argument);
}
