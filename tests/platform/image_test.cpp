/*
 * Checks the image type and the PNG code around it: pixel access, encoding, decoding, files and
 * size limits. Most tests make a picture from a fixed seed, send it through encodePng and
 * decodePng or through a file, and compare the result with the original for equality. Error cases
 * run through messageOf, which turns the expected exception into its text so that the wording can
 * be checked as well as the type. Tests that touch the disk share a fixture that gives each of
 * them its own folder, while the writer tests work in memory and vary filter, colour and thread
 * count.
 */
#include "platform/image.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

// Every channel value, alpha 0 with colour included, so that nothing is premultiplied or dropped on the way.
Image noiseImage(int width, int height, unsigned seed) {
  // The generator gives the same sequence for a given seed on every platform, so a failing picture
  // can be made again. Each byte keeps the low 8 bits of one number.
  std::mt19937 random(seed);
  Image image(width, height);
  for (auto& byte : image.bytes())
    byte = static_cast<std::uint8_t>(random());
  return image;
}

// Returns the text of the Exception that f throws, or of a type derived from it. Any other
// exception passes through and fails the test. If nothing is thrown, a failure is recorded and an
// empty string returned, so the caller's loop goes on to its next case.
template <class Exception, class F>
std::string messageOf(F&& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  ADD_FAILURE() << "nothing was thrown";
  return {};
}

class PngFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests of this fixture do not meet each
    // other's files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("image_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was cut off before TearDown may have left files behind, and a stale one could
    // satisfy or upset a check.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The stream is a temporary, so the file is flushed and closed before the path is returned and a
  // reader sees all the bytes. Binary mode keeps them unchanged.
  std::filesystem::path writeBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;
};

TEST(Image, PixelAccessIsCheckedAndNamesTheCoordinates) {
  Image image(5, 3, {1, 2, 3, 4});
  image.setPixel(4, 2, {9, 8, 7, 6});
  EXPECT_EQ(image.pixel(4, 2), (Rgba8{9, 8, 7, 6}));
  EXPECT_EQ(image.pixel(0, 0), (Rgba8{1, 2, 3, 4}));
  // Row-major, top row first, RGBA order.
  EXPECT_EQ(image.bytes()[(2 * 5 + 4) * 4], 9);
  // Pixel (4, 2) of a 5-wide image starts at byte (2 * 5 + 4) * 4 = 56, so its alpha is byte 59,
  // the last of the 60.
  EXPECT_EQ(image.bytes()[(2 * 5 + 4) * 4 + 3], 6);

  // One step past the right and bottom edges, then a negative value in each coordinate. The
  // negative pairs keep the other coordinate in range, so each check is tested alone.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{5, 0}, {0, 3}, {-1, 1}, {2, -7}}) {
    const std::string message = messageOf<std::out_of_range>([&] { (void)image.pixel(x, y); });
    EXPECT_NE(message.find("(" + std::to_string(x) + ", " + std::to_string(y) + ")"), std::string::npos)
        << message;
    EXPECT_NE(message.find("5 x 3"), std::string::npos) << message;
    EXPECT_THROW(image.setPixel(x, y, {}), std::out_of_range);
  }
  EXPECT_THROW(Image(-1, 4), std::invalid_argument);
  EXPECT_THROW(Image(4, Image::kMaxSide + 1), std::invalid_argument);
}

TEST_F(PngFiles, EncodeAndDecodeRoundTripPixelExactlyAtEverySetting) {
  const Image original = noiseImage(37, 23, 7);
  // The levels include both ends of the allowed range, 0 and 9. The first entry takes the
  // defaults.
  const std::vector<PngOptions> settings = {{},
                                            {0, PngFilter::None},
                                            {1, PngFilter::Sub},
                                            {6, PngFilter::Adaptive},
                                            {9, PngFilter::Paeth},
                                            {3, PngFilter::Average}};
  for (const PngOptions& options : settings) {
    SCOPED_TRACE("level " + std::to_string(options.level) + ", filter " +
                 std::to_string(static_cast<int>(options.filter)));
    EXPECT_EQ(decodePng(encodePng(original, options), "memory"), original);
  }

  const std::filesystem::path path = dir_ / "noise.png";
  // The noise has varied alpha, so an equal picture also shows that the default options keep the
  // alpha channel.
  writePng(original, path);
  EXPECT_EQ(loadPng(path), original);
  // Writing again replaces the file.
  const Image other(2, 2, {10, 20, 30, 255});
  writePng(other, path);
  EXPECT_EQ(loadPng(path), other);
}

TEST_F(PngFiles, UnreadableFilesAreClearErrorsNamingTheFile) {
  const std::vector<std::uint8_t> good = encodePng(noiseImage(64, 64, 3));
  // The first half still holds the PNG signature, so the file is recognised as a PNG and must fail
  // later, as damaged.
  const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  // Far longer than the 8-byte signature, so it is turned down for its content; the empty file
  // covers being too short.
  std::vector<std::uint8_t> garbage(300, 0x5a);

  struct Case {
    std::filesystem::path path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {dir_ / "missing.png", "No such file"},
      {writeBytes("garbage.png", garbage), "not a PNG"},
      {writeBytes("empty.png", {}), "not a PNG"},
      {writeBytes("truncated.png", truncated), "damaged"},
      {dir_, "read"},  // a folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    const std::string message = messageOf<std::runtime_error>([&] { loadPng(c.path); });
    // Both parts are needed in the message: which file it was and why it could not be read.
    EXPECT_NE(message.find(c.path.string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

TEST_F(PngFiles, WritesThatFailAreClearErrorsAndLeaveNoFile) {
  const Image image = noiseImage(16, 16, 5);
  // The parent folder is missing, and writePng reports that instead of creating it.
  const std::filesystem::path noFolder = dir_ / "no-such-folder" / "shot.png";
  std::string message = messageOf<std::runtime_error>([&] { writePng(image, noFolder); });
  EXPECT_NE(message.find(noFolder.string()), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(noFolder));

  // A full disk shows up when the file is flushed.
  if (std::filesystem::exists("/dev/full")) {
    // This device can be opened but refuses the data with a "no space" error, so the failure comes
    // after the open has succeeded.
    message = messageOf<std::runtime_error>([&] { writePng(image, "/dev/full"); });
    EXPECT_NE(message.find("No space left"), std::string::npos) << message;
    // Cleaning up after a failed write must not delete a target that is a device and not a regular
    // file.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
  }

  EXPECT_THROW(encodePng(Image()), std::invalid_argument);
  EXPECT_THROW(encodePng(image, {.level = 10}), std::invalid_argument);
}

TEST(PngWriter, TheWriterRefusesWhatItCannotEncodeWithOneMessage) {
  const Image pixels = noiseImage(4, 4, 3);
  // A null image stands for the empty one, which the loop puts in its place. Messages are compared
  // whole, so changing the wording in the writer means changing it here.
  struct Case {
    const Image* image;
    PngOptions options;
    const char* message;
  } cases[] = {
      {nullptr, {}, "cannot encode a 0 x 0 image as PNG: it has no pixels"},
      {&pixels, {.level = -1}, "PNG compression level -1 is outside 0 .. 9"},
      {&pixels, {.level = 10}, "PNG compression level 10 is outside 0 .. 9"},
  };
  const Image empty;
  for (const Case& c : cases) {
    const Image& image = c.image ? *c.image : empty;
    EXPECT_EQ(messageOf<std::invalid_argument>([&] { encodePng(image, c.options); }), c.message);
  }
  EXPECT_EQ(messageOf<std::invalid_argument>([&] { encodePng(pixels, {.threads = -1}); }),
            "PNG writer threads -1 is below 0");
}

// Sides may reach 16384 and the area 16777216 pixels, both inclusive. 16384 x 1024 is exactly that
// area and passes, while 4097 x 4096 is 16781312 and fails although both sides are allowed.
TEST(PngReader, APictureSizeIsRefusedBySideAndByArea) {
  struct Case {
    // The sizes are 64-bit so that huge values can be passed. In the last case 2^32 * 2^32 would
    // wrap to 0 in 64 bits, so the sides must be checked before the area is multiplied out.
    std::uint64_t width, height;
    const char* message;  // "" when the size is accepted
  } cases[] = {
      {16384, 1, ""},
      {16385, 1, "a.png is 16385 x 1 pixels, more than 16384 per side"},
      {1, 16385, "a.png is 1 x 16385 pixels, more than 16384 per side"},
      {4096, 4096, ""},
      {16384, 1024, ""},
      {4097, 4096, "a.png is 4097 x 4096 pixels, more than the limit of 16777216 pixels (4096 x 4096)"},
      {1ull << 32, 1ull << 32, "a.png is 4294967296 x 4294967296 pixels, more than 16384 per side"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    if (*c.message)
      EXPECT_EQ(messageOf<std::runtime_error>([&] { checkPictureSize("a.png", c.width, c.height); }),
                c.message);
    else
      EXPECT_NO_THROW(checkPictureSize("a.png", c.width, c.height));
  }
}

}  // namespace
// The image as an RGB PNG decodes to: the same colours, full alpha.
Image opaqueCopy(Image image) {
  // Alpha is every fourth byte, starting at index 3. The image was taken by value, so the caller's
  // picture keeps its own alpha.
  for (std::size_t i = 3; i < image.bytes().size(); i += 4)
    image.bytes()[i] = 255;
  return image;
}

TEST(PngWriter, DecodesBackThroughLibpngAtAnySizeChannelsFilterAndThreadCount) {
  // Sizes across the strip cut: one pixel, one row, one column taller than a strip, rows that do not fill the
  // last strip, a row wider than the dictionary window.
  const std::vector<std::pair<int, int>> sizes = {{1, 1},      {3, 1},     {1, 3000},
                                                  {257, 1031}, {9000, 12}, {640, 7}};
  const std::vector<PngFilter> filters = {PngFilter::None,    PngFilter::Sub,   PngFilter::Up,
                                          PngFilter::Average, PngFilter::Paeth, PngFilter::Adaptive};
  unsigned seed = 1;
  for (auto [w, h] : sizes) {
    // Each size gets its own seed, and all its combinations of colour, filter and threads encode
    // that same picture.
    const Image original = noiseImage(w, h, seed++);
    for (PngColor color : {PngColor::Rgba, PngColor::Rgb}) {
      // An RGB file has no alpha to give back, so the decoded picture is compared with an opaque
      // version of the noise.
      const Image expected = color == PngColor::Rgb ? opaqueCopy(original) : original;
      for (PngFilter filter : filters) {
        for (int threads : {1, 5}) {
          SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) +
                       (color == PngColor::Rgb ? " RGB" : " RGBA") + ", filter " +
                       std::to_string(static_cast<int>(filter)) + ", threads " + std::to_string(threads));
          const PngOptions options{.level = 1, .filter = filter, .color = color, .threads = threads};
          // Stops at the first mismatch instead of going through the rest of the 144 combinations;
          // the trace names the one that failed.
          ASSERT_EQ(decodePng(encodePng(original, options), "memory"), expected);
        }
      }
    }
  }
}

TEST(PngWriter, TheBytesDoNotDependOnTheThreadCount) {
  // A frame-sized picture with long runs, like the game's art, cut into many strips.
  Image frame(1920, 1080, {250, 220, 235, 255});
  // A slanted band 700 pixels wide that moves one pixel right with each row. Its furthest x is 899
  // + 699 = 1598, inside the 1920 columns, so setPixel does not throw. The casts wrap at 256, so x
  // = 500 gives a red of 244.
  for (int y = 300; y < 700; ++y)
    for (int x = 200 + y; x < 900 + y; ++x)
      frame.setPixel(x, y, {static_cast<std::uint8_t>(x), 90, static_cast<std::uint8_t>(y), 255});
  const std::vector<std::uint8_t> one = encodePng(frame, {.color = PngColor::Rgb, .threads = 1});
  // Here the encoded bytes are compared, not just the pixels, with the single-threaded result as
  // the reference. A count of 0 is accepted, unlike -1 below.
  for (int threads : {2, 3, 8, 0})
    EXPECT_EQ(encodePng(frame, {.color = PngColor::Rgb, .threads = threads}), one) << threads << " threads";
  // No opaque copy is needed although the file is RGB, because every pixel of this frame already
  // has alpha 255.
  EXPECT_EQ(decodePng(one, "frame"), frame);
  EXPECT_THROW(encodePng(frame, {.threads = -1}), std::invalid_argument);
}

}  // namespace engine
