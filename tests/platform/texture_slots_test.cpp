/*
 * Checks a table that owns textures and names each by a slot and a generation. Counted stands in
 * for a texture and adds to a test's counter when it is destroyed, so a missed or doubled
 * destruction shows as a wrong number. Removing a texture frees its slot for reuse under the next
 * generation, which is what makes older handles to that slot stale. The last test compares the
 * exact messages for refused handles, images and areas.
 */
#include "platform/backends/texture_slots.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// A texture that counts its own end, as an SDL texture's owner frees it.
struct Counted {
  explicit Counted(int* ends) : ends(ends) {}
  // Takes the counter away from the source, so the temporary passed to add counts nothing when it
  // dies.
  Counted(Counted&& other) noexcept : ends(std::exchange(other.ends, nullptr)) {}
  Counted& operator=(Counted&&) = delete;
  ~Counted() {
    if (ends != nullptr) ++*ends;
  }
  int* ends;
};

// Catches std::invalid_argument only; an exception of another type escapes and fails the test.
std::string errorOf(const auto& run) {
  try {
    run();
  } catch (const std::invalid_argument& e) {
    return e.what();
  }
  return "no error";
}

TEST(TextureSlots, ATextureEndsOnceWhenRemovedAndItsHandleThenReadsAsNoneAfterItsSlotIsReused) {
  int ends = 0;
  {
    TextureSlots<Counted> slots;
    const TextureHandle first = slots.add(Counted(&ends), {8, 4});
    const TextureHandle second = slots.add(Counted(&ends), {2, 2});
    EXPECT_EQ(first, (TextureHandle{0, 1}));
    EXPECT_EQ(second, (TextureHandle{1, 1}));
    EXPECT_EQ(slots.size(first), (PixelSize{8, 4}));
    EXPECT_EQ(ends, 0);

    EXPECT_TRUE(slots.remove(first));
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(slots.find(first), nullptr);
    EXPECT_EQ(slots.size(first), std::nullopt);

    const TextureHandle third = slots.add(Counted(&ends), {16, 16});
    // Slot 0 again, now at generation 2, so first, with generation 1, no longer matches.
    EXPECT_EQ(third, (TextureHandle{0, 2}));
    EXPECT_EQ(slots.find(first), nullptr);
    EXPECT_FALSE(slots.remove(first));  // a stale handle never ends its slot's new texture
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(slots.size(third), (PixelSize{16, 16}));
    EXPECT_EQ(slots.find(TextureHandle{}), nullptr);
    EXPECT_EQ(slots.find(TextureHandle{7, 1}), nullptr);  // never given
    EXPECT_EQ(slots.find(TextureHandle{1, 2}), nullptr);  // a generation not given yet
  }
  EXPECT_EQ(ends, 3);  // the table's end ends the textures still live
}

TEST(TextureSlots, EachLiveTextureIsVisitedOnceAndMayBeRemovedOnItsVisit) {
  int ends = 0;
  // Declared after ends, so the table is destroyed while the counter it writes to still exists.
  TextureSlots<Counted> slots;
  std::vector<TextureHandle> handles;
  for (int i = 0; i < 4; ++i)
    handles.push_back(slots.add(Counted(&ends), {i + 1, 1}));
  slots.remove(handles[1]);

  std::vector<std::pair<TextureHandle, int>> seen;
  slots.forEach([&](TextureHandle handle, auto& slot) {
    // The size is read before the removal, which ends the slot's texture.
    seen.emplace_back(handle, slot.size.w);
    slots.remove(handle);
  });
  const std::vector<std::pair<TextureHandle, int>> want = {{{0, 1}, 1}, {{2, 1}, 3}, {{3, 1}, 4}};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(ends, 4);
  for (const TextureHandle handle : handles)
    EXPECT_FALSE(slots.isValid(handle));
  // The slot freed last is taken first.
  EXPECT_EQ(slots.add(Counted(&ends), {1, 1}), (TextureHandle{3, 2}));
  // Slots were freed in the order 1, 0, 2, 3, so after 3 comes 2.
  EXPECT_EQ(slots.add(Counted(&ends), {1, 1}), (TextureHandle{2, 2}));
}

TEST(TextureSlots, AHandleNamingNoTextureIsRefusedWithWhatItIs) {
  int ends = 0;
  TextureSlots<Counted> slots;
  const TextureHandle gone = slots.add(Counted(&ends), {30, 20});
  slots.remove(gone);
  // Takes over slot 0, so gone now names an occupied slot and only its generation gives it away.
  const TextureHandle live = slots.add(Counted(&ends), {30, 20});
  const Image image(30, 20);
  const struct {
    std::string got, want;
  } cases[] = {
      {errorOf([&] { slots.require("drawQuad", TextureHandle{}); }),
       "drawQuad: texture handle (slot 0, generation 0) is none"},
      {errorOf([&] { slots.require("drawQuad", gone); }),
       "drawQuad: texture handle (slot 0, generation 1) is stale: its texture was destroyed"},
      {errorOf([&] {
         slots.requireUpdate(gone, image, {0, 0, 1, 1});
       }),
       "updateTexture: texture handle (slot 0, generation 1) is stale: its texture was destroyed"},
      {errorOf([&] {
         // Both sizes hold 600 pixels and the area fits either, so only comparing width and height
         // finds the mismatch.
         slots.requireUpdate(live, Image(20, 30), {0, 0, 1, 1});
       }),
       "updateTexture: the image is 20 x 30 pixels, the texture 30 x 20"},
      {errorOf([&] {
         // Rows 19 and 20 are asked for, but the last row is 19: 19 + 2 = 21 exceeds 20.
         slots.requireUpdate(live, image, {0, 19, 1, 2});
       }),
       "updateTexture: area (0, 19, 1 x 2) is not inside the 30 x 20 texture"},
      {errorOf([&] {
         // An empty area at the far corner is accepted, since 30 + 0 and 20 + 0 do not pass the
         // edges.
         slots.requireUpdate(live, image, {30, 20, 0, 0});
       }),
       "no error"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.got, c.want);
  EXPECT_EQ(&slots.require("drawQuad", live), slots.find(live));
}

}  // namespace
}  // namespace engine
