// Content that cannot work is refused where it is read, with the file, the place and the limit or the rule:
// authored sizes, colours and volumes, nesting, file sizes and picture sizes.
#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/animation_clip.hpp"
#include "platform/content_limits.hpp"
#include "platform/errors.hpp"
#include "platform/image.hpp"
#include "platform/json_file.hpp"
#include "platform/scene_file.hpp"
#include "support/headless.hpp"

using testing_support::TempDir;

namespace {

// The error building scene "Bad" from `objects` gives, "" when it builds.
std::string buildError(const TempDir& dir, const std::string& objects) {
  dir.write("scenes/Bad.json", R"({"objects": [)" + objects + "]}");
  try {
    engine::SceneBuilder(testing_support::fullRegistry(), dir.path().string()).build("Bad");
  } catch (const engine::ContentError& e) {
    return e.what();
  }
  return "";
}

std::string one(const std::string& component) {
  return R"({"name": "A", "components": [{)" + component + "}]}";
}

}  // namespace

TEST(ContentRefusal, AuthoredValuesThatCannotWorkNameTheirField) {
  TempDir dir;
  const std::string at = "scenes/Bad.json: objects[0].components[0]";
  const std::pair<std::string, std::string> cases[] = {
      {one(R"("type": "BoxCollider2D", "size": [0, 5])"),
       at + "(BoxCollider2D).size: expected a width and a height above 0, got [0.0, 5.0]"},
      {one(R"("type": "BoxCollider2D", "size": [4, -1])"),
       at + "(BoxCollider2D).size: expected a width and a height above 0, got [4.0, -1.0]"},
      {one(R"("type": "CircleCollider2D", "radius": -1)"),
       at + "(CircleCollider2D).radius: expected a number above 0, got -1.0"},
      {one(R"("type": "Camera", "orthographicSize": 0)"),
       at + "(Camera).orthographicSize: expected a number above 0, got 0.0"},
      {one(R"("type": "CameraSizeUpdater", "_baseWidth": -1920)"),
       at + "(CameraSizeUpdater)._baseWidth: expected a number above 0, got -1920.0"},
      {one(R"("type": "Canvas", "referenceResolution": [1920, 0])"),
       at + "(Canvas).referenceResolution: expected a width and a height above 0, got [1920.0, 0.0]"},
      {one(R"("type": "Canvas", "matchWidthOrHeight": 2)"),
       at + "(Canvas).matchWidthOrHeight: expected 0 to 1, got 2.0"},
      {one(R"("type": "UIRect", "size": [-5, 5])"),
       at + "(UIRect).size: expected a width and a height of 0 or more, got [-5.0, 5.0]"},
      {one(R"("type": "SpriteRenderer", "color": [1, 0.5, 2])"),
       at + "(SpriteRenderer).color[2]: colour channel 2 is outside 0..1"},
      {one(R"("type": "Image", "color": [0, 0, 0, -0.5])"),
       at + "(Image).color[3]: colour channel -0.5 is outside 0..1"},
      {one(R"("type": "AudioSource", "volume": -0.5)"),
       at + "(AudioSource).volume: expected 0 to 1, got -0.5"},
      {one(R"("type": "AudioSource", "pitch": 0)"),
       at + "(AudioSource).pitch: expected a number above 0, got 0.0"},
      {one(R"("type": "Camera", "orthographicSize": 1e300)"),
       at + "(Camera).orthographicSize: number 1e+300 out of range"},
  };
  for (const auto& [objects, expected] : cases)
    EXPECT_EQ(buildError(dir, objects), expected) << objects;
  // The limits themselves are fine.
  EXPECT_EQ(buildError(dir, one(R"("type": "AudioSource", "volume": 0, "pitch": 0.01)")), "");
  EXPECT_EQ(buildError(dir, one(R"("type": "SpriteRenderer", "color": [0, 1, 0, 1])")), "");
}

TEST(ContentRefusal, NestingAndSizeLimitsAreRefusedWithThePlace) {
  TempDir dir;
  // Deep nesting never reaches a recursive reader: the place is the bracket that goes too deep.
  std::string deep = "[";
  for (int i = 0; i < 100000; ++i)
    deep += "[";
  dir.write("scenes/Deep.json", R"({"objects": )" + deep + "}");
  try {
    engine::readJsonFile((dir.path() / "scenes/Deep.json").string());
    ADD_FAILURE() << "deep file read";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), (dir.path() / "scenes/Deep.json").string() +
                                         ":1:76: arrays and objects nest deeper than 64 levels");
  }
  // A number beyond a double is refused like a syntax error (found by fuzzing).
  dir.write("scenes/Huge.json", R"({"objects": [{"name": "A", "position": [4E451, 0]}]})");
  try {
    engine::readJsonFile((dir.path() / "scenes/Huge.json").string());
    ADD_FAILURE() << "huge number read";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              (dir.path() / "scenes/Huge.json").string() + ":1:41: number overflow parsing '4E451'");
  }
  EXPECT_THROW(engine::parseAnimationText(R"({"clips": [{"name": "a", "length": 8886e69000000}]})", "a.json"),
               engine::ContentError);
  // Brackets inside strings do not count.
  dir.write("scenes/Brackets.json", R"({"objects": [], "comment": ")" + std::string(200, '[') + R"(\"["})");
  EXPECT_NO_THROW(engine::readJsonFile((dir.path() / "scenes/Brackets.json").string()));

  // Scene objects nested 40 deep (80 JSON levels) are refused before the builder recurses.
  std::string objects;
  for (int i = 0; i < 40; ++i)
    objects += R"({"name": "N", "children": [)";
  objects += R"({"name": "Leaf"})";
  for (int i = 0; i < 40; ++i)
    objects += "]}";
  EXPECT_NE(buildError(dir, objects).find("arrays and objects nest deeper than 64 levels"),
            std::string::npos);

  const std::string big = (dir.path() / "big.json").string();
  {
    std::ofstream out(big, std::ios::binary);
    out << "[" << std::string(engine::kMaxJsonFileBytes, ' ') << "]";
  }
  try {
    engine::readJsonFile(big);
    ADD_FAILURE() << "big file read";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), big + ": JSON file of 16777218 bytes is over the limit of 16 MiB");
  }
}

TEST(ContentRefusal, APictureIsRefusedByItsHeaderBeforeItIsDecoded) {
  // A 5000 x 5000 header over a 1-pixel picture's data: refused by the pixel count, not decoded into 100 MB.
  std::vector<std::uint8_t> png = engine::encodePng(engine::Image(1, 1, {1, 2, 3, 255}));
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      png[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  };
  put32(16, 5000);  // IHDR width and height follow the signature and the chunk's length and type
  put32(20, 5000);
  put32(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
  try {
    engine::decodePng(png, "Huge.png");
    ADD_FAILURE() << "huge picture decoded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "PNG 'Huge.png' is 5000 x 5000 pixels, more than the limit of 16777216 pixels (4096 x 4096)");
  }
  // 4096 x 4096 is within the limit: it gets as far as the missing data.
  put32(16, 4096);
  put32(20, 4096);
  put32(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
  try {
    engine::decodePng(png, "Big.png");
    ADD_FAILURE() << "a 1-pixel stream decoded as 4096 x 4096";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("PNG 'Big.png' is damaged", 0), 0u) << e.what();
  }
}
