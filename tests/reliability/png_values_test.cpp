// Every legal kind of PNG is drawn with the values its file holds: 16-bit samples scaled to 8 bits, low bit
// depths, grey and palettes expanded, transparency kept, and no gamma applied where the file states none.
// Each case is a file written byte by byte to disk and read through the picture store, as a scene would.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/resources.hpp"
#include "support/headless.hpp"

using testing_support::TempDir;

namespace {

using Bytes = std::vector<std::uint8_t>;

void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

void chunk(Bytes& out, const char* type, const Bytes& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  Bytes typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.insert(out.end(), typed.begin(), typed.end());
  put32(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

// A one-row PNG of `width` pixels: `row` is the row's packed samples (without the filter byte); `extra`
// chunks (PLTE, tRNS, gAMA, sRGB) go between the header and the data.
Bytes png(int width, int depth, int colour, const Bytes& row,
          const std::vector<std::pair<const char*, Bytes>>& extra) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, 1);
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), static_cast<std::uint8_t>(colour), 0, 0, 0});
  chunk(out, "IHDR", header);
  for (const auto& [type, data] : extra)
    chunk(out, type, data);
  Bytes raw = {0};  // filter: none
  raw.insert(raw.end(), row.begin(), row.end());
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  packed.resize(size);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

// 16-bit samples, big-endian.
Bytes wide(const std::vector<std::uint16_t>& samples) {
  Bytes out;
  for (std::uint16_t s : samples)
    out.insert(out.end(), {static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s)});
  return out;
}

// 0.173 of full scale in 16 bits (44 * 257 + 30): 44 of 255 as the file means it. Read as linear light
// and brightened to sRGB it became 115.
constexpr std::uint16_t kDark = 11338;
constexpr std::uint16_t kHalf = 128 * 257;
const Bytes kGamma22 = {0, 0, 0xb1, 0x8f};  // gAMA 45455: 1 / 2.2, what the screen shows anyway

struct Case {
  const char* name;
  Bytes file;
  std::vector<engine::Rgba8> expected;  // the row's pixels
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"grey16", png(2, 16, 0, wide({kDark, 65535}), {}), {{44, 44, 44, 255}, {255, 255, 255, 255}}},
      {"grey16_gamma_of_the_screen", png(1, 16, 0, wide({kDark}), {{"gAMA", kGamma22}}), {{44, 44, 44, 255}}},
      {"grey16_srgb", png(1, 16, 0, wide({kDark}), {{"sRGB", {0}}}), {{44, 44, 44, 255}}},
      {"rgb16", png(1, 16, 2, wide({kDark, kHalf, 65535}), {}), {{44, 128, 255, 255}}},
      {"rgba16", png(1, 16, 6, wide({kDark, 0, 65535, kHalf}), {}), {{44, 0, 255, 128}}},
      {"grey_alpha16", png(1, 16, 4, wide({kDark, kHalf}), {}), {{44, 44, 44, 128}}},
      {"grey16_transparent_value",
       png(2, 16, 0, wide({kDark, 65535}), {{"tRNS", wide({kDark})}}),
       {{44, 44, 44, 0}, {255, 255, 255, 255}}},
      {"grey8", png(2, 8, 0, {44, 200}, {}), {{44, 44, 44, 255}, {200, 200, 200, 255}}},
      {"grey4", png(2, 4, 0, {0x3c}, {}), {{51, 51, 51, 255}, {204, 204, 204, 255}}},
      {"grey2", png(2, 2, 0, {0x60}, {}), {{85, 85, 85, 255}, {170, 170, 170, 255}}},
      {"grey1", png(2, 1, 0, {0x80}, {}), {{255, 255, 255, 255}, {0, 0, 0, 255}}},
      {"grey8_transparent_value",
       png(2, 8, 0, {44, 200}, {{"tRNS", {0, 44}}}),
       {{44, 44, 44, 0}, {200, 200, 200, 255}}},
      {"grey_alpha8", png(1, 8, 4, {44, 128}, {}), {{44, 44, 44, 128}}},
      {"rgb8", png(1, 8, 2, {1, 2, 3}, {}), {{1, 2, 3, 255}}},
      {"rgb8_transparent_colour",
       png(2, 8, 2, {1, 2, 3, 4, 5, 6}, {{"tRNS", {0, 1, 0, 2, 0, 3}}}),
       {{1, 2, 3, 0}, {4, 5, 6, 255}}},
      {"rgba8", png(1, 8, 6, {1, 2, 3, 4}, {}), {{1, 2, 3, 4}}},
      {"rgba8_gamma_of_the_screen", png(1, 8, 6, {44, 2, 3, 4}, {{"gAMA", kGamma22}}), {{44, 2, 3, 4}}},
      {"palette8",
       png(2, 8, 3, {0, 1}, {{"PLTE", {10, 20, 30, 200, 100, 50}}}),
       {{10, 20, 30, 255}, {200, 100, 50, 255}}},
      {"palette8_transparent",
       png(2, 8, 3, {0, 1}, {{"PLTE", {10, 20, 30, 200, 100, 50}}, {"tRNS", {128}}}),
       {{10, 20, 30, 128}, {200, 100, 50, 255}}},
      {"palette1",
       png(2, 1, 3, {0x80}, {{"PLTE", {10, 20, 30, 200, 100, 50}}}),
       {{200, 100, 50, 255}, {10, 20, 30, 255}}},
  };
  return all;
}

class PngValues : public ::testing::TestWithParam<Case> {};

TEST_P(PngValues, EveryPixelIsTheValueTheFileHolds) {
  const Case& c = GetParam();
  TempDir dir;
  dir.write(std::string("art/") + c.name + ".png", std::string(c.file.begin(), c.file.end()));
  engine::Resources store(dir.path().string());
  engine::PictureRef picture = store.pictureOrError(c.name);
  ASSERT_TRUE(picture);
  const engine::Image& image = picture->image();
  ASSERT_EQ(image.width(), static_cast<int>(c.expected.size()));
  for (int x = 0; x < image.width(); ++x) {
    const engine::Rgba8 got = image.pixel(x, 0), want = c.expected[static_cast<std::size_t>(x)];
    EXPECT_EQ((std::vector<int>{got.r, got.g, got.b, got.a}),
              (std::vector<int>{want.r, want.g, want.b, want.a}))
        << "pixel " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(LegalFiles, PngValues, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
