// Animated PNGs through our PNG writer: frames placed and blended as a viewer shows them, delays kept, the
// first frame what a still viewer shows, and the frames it cannot hold refused by name.
#include <gtest/gtest.h>

#include <vector>

#include "platform/apng.hpp"
#include "platform/image.hpp"

TEST(Apng, FramesComeBackPlacedAndBlendedWithTheirDelays) {
  const engine::Image first(8, 6, {10, 20, 30, 255});
  engine::Image patch(3, 2, {});           // clear: keeps what is there
  patch.setPixel(1, 1, {200, 0, 0, 255});  // one red pixel
  std::vector<engine::ApngFrame> frames;
  frames.push_back({.image = first});
  frames.push_back({.image = patch, .x = 4, .y = 3, .over = true});
  frames.push_back(
      {.image = engine::Image(2, 2, {0, 0, 255, 255}), .x = 0, .y = 0, .delayNum = 16, .delayDen = 15});
  const std::vector<std::uint8_t> bytes = engine::encodeApng(8, 6, frames);

  // A still viewer shows the first frame.
  EXPECT_EQ(engine::decodePng(bytes, "apng"), first);
  const engine::ApngPlayback movie = engine::decodeApng(bytes, "apng");
  ASSERT_EQ(movie.frames.size(), 3u);
  EXPECT_EQ(movie.frames[0], first);
  engine::Image second = first;
  second.setPixel(5, 4, {200, 0, 0, 255});
  EXPECT_EQ(movie.frames[1], second);
  engine::Image third = second;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      third.setPixel(x, y, {0, 0, 255, 255});
  EXPECT_EQ(movie.frames[2], third);
  EXPECT_DOUBLE_EQ(movie.delays[0], 1.0 / 15);
  EXPECT_DOUBLE_EQ(movie.delays[2], 16.0 / 15);
  // The same frames make the same bytes.
  EXPECT_EQ(engine::encodeApng(8, 6, frames), bytes);
}

TEST(Apng, RefusesWhatItCannotHold) {
  const engine::Image full(4, 4, {1, 2, 3, 255});
  const std::vector<engine::ApngFrame> none;
  EXPECT_THROW(engine::encodeApng(4, 4, none), std::invalid_argument);
  const std::vector<engine::ApngFrame> small{{.image = engine::Image(2, 2)}};
  EXPECT_THROW(engine::encodeApng(4, 4, small), std::invalid_argument);
  const std::vector<engine::ApngFrame> outside{{.image = full},
                                               {.image = engine::Image(2, 2), .x = 3, .y = 0}};
  EXPECT_THROW(engine::encodeApng(4, 4, outside), std::invalid_argument);
  const std::vector<engine::ApngFrame> badDelay{{.image = full, .delayDen = 0}};
  EXPECT_THROW(engine::encodeApng(4, 4, badDelay), std::invalid_argument);
  const std::vector<std::uint8_t> junk{1, 2, 3};
  EXPECT_THROW(engine::decodeApng(junk, "junk.png"), std::runtime_error);
}
