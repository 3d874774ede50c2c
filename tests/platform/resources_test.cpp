// The resource store on real files: pictures load once, absent or escaping paths are none, broken files are
// named, and authored picture fields read through the current store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/errors.hpp"
#include "platform/resources.hpp"
#include "platform/sprite.hpp"
#include "support/headless.hpp"

using namespace engine;
using testing_support::TempDir;

namespace {

// Fills a w by h picture with one colour and saves it as a PNG. The parent folders are made first,
// so a test can name a nested path such as art/MainGame/Tile.png in an empty temporary folder.
void writePicture(const std::filesystem::path& path, int w, int h, Rgba8 colour) {
  std::filesystem::create_directories(path.parent_path());
  writePng(Image(w, h, colour), path);
}

}  // namespace

// A picture's name is its path below art/ without the .png ending: art/MainGame/Tile.png is asked
// for as MainGame/Tile, and path() gives that name back, not the place on disk.
TEST(Resources, PicturesLoadOnceFromTheArtFolder) {
  TempDir dir;
  writePicture(dir.path() / "art/MainGame/Tile.png", 6, 4, {10, 20, 30, 255});
  Resources store(dir.path().string());
  PictureRef tile = store.picture("MainGame/Tile");
  ASSERT_NE(tile, nullptr);
  EXPECT_EQ(tile->width(), 6);
  EXPECT_EQ(tile->height(), 4);
  EXPECT_EQ(tile->path(), "MainGame/Tile");
  // Pixels count from 0, so (5, 3) is the far corner of a 6 x 4 picture; reading it shows that the
  // fill reached the end.
  EXPECT_EQ(tile->image().pixel(5, 3), (Rgba8{10, 20, 30, 255}));
  EXPECT_TRUE(tile->opaque());
  // With the file gone, the next request can succeed only from what the store already holds.
  std::filesystem::remove(dir.path() / "art/MainGame/Tile.png");
  EXPECT_EQ(store.picture("MainGame/Tile"), tile);  // cached: the file is not read again
  // hasPicture() answers for the file and not for the cache, so after the removal it says no while
  // picture() still hands the picture out.
  EXPECT_FALSE(store.hasPicture("MainGame/Tile"));
}

// Reads the real assets, so replacing either picture must keep what is checked here: a 1920 x 1080
// background without transparency, and a nail picture that has some.
TEST(Resources, TheBuildsArtLoads) {
  Resources store(testing_support::assetsDir());
  PictureRef bg = store.picture("MainGame/BG");
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->width(), 1920);
  EXPECT_EQ(bg->height(), 1080);
  EXPECT_TRUE(bg->opaque());
  PictureRef nail = store.picture("MainGame/Nail");
  ASSERT_NE(nail, nullptr);
  EXPECT_FALSE(nail->opaque());
}

// The refused names fall into two groups: those whose form is not allowed although they would lead
// to a real file, and those that lead to no regular file at all.
TEST(Resources, AbsentAndEscapingPathsAreNone) {
  TempDir dir;
  const auto content = dir.path() / "content";
  writePicture(content / "art/Ok.png", 2, 2, {1, 2, 3, 255});
  writePicture(content / "Outside.png", 2, 2, {1, 2, 3, 255});  // exists, but not under art/
  writePicture(content / "art/Dir/Inner.png", 2, 2, {1, 2, 3, 255});
  std::filesystem::create_directories(content / "art/Folder.png");  // a folder by a picture's name
  Resources store(content.string());
  // Seen from art/, "../Outside", "Dir/../Ok", "./Ok" and "Dir//Inner" would all reach files
  // written above, so getting none shows that the form of the path is refused. "Ok.png" fails
  // because the ending is added to the name, which makes it art/Ok.png.png.
  const char* none[] = {"Missing", "",           "../Outside", "Dir/../Ok", "/Ok", "Dir//Inner",
                        "./Ok",    "Dir\\Inner", "Ok.png",     "Dir/",      "Dir", "Folder"};
  // Both calls must agree on each name: a path that loads as none must not be reported as present.
  for (const char* path : none) {
    EXPECT_EQ(store.picture(path), nullptr) << path;
    EXPECT_FALSE(store.hasPicture(path)) << path;
  }
  // The same files load under their plain names, so the refusals above do not come from files that
  // could not be read.
  EXPECT_NE(store.picture("Ok"), nullptr);
  EXPECT_NE(store.picture("Dir/Inner"), nullptr);
  EXPECT_TRUE(store.hasPicture("Dir/Inner"));
}

TEST(Resources, ABrokenPictureFileIsNamed) {
  TempDir dir;
  dir.write("art/Broken.png", "this is not a png");
  // A pipe by a picture's name: read without waiting for a writer that never comes.
  ASSERT_EQ(::mkfifo((dir.path() / "art/Pipe.png").c_str(), 0600), 0);
  Resources store(dir.path().string());
  // Asked for twice: the reason is kept, not decoded again.
  for (const char* name : {"Broken", "Pipe"})
    for (int i = 0; i < 2; ++i) {
      // Both rounds must throw: the second request may not turn into a quiet null because the
      // first one already failed.
      try {
        store.pictureOrError(name);
        // ADD_FAILURE records the failure without leaving the test, so the remaining rounds and
        // names are still tried.
        ADD_FAILURE() << name << ": no error";
      } catch (const ContentError& e) {
        // The message has to carry both the name that was asked for and the file behind it; the
        // reason between them is left open, since it differs between a text file and a pipe.
        EXPECT_NE(std::string(e.what()).find("picture '" + std::string(name) + "'"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(std::string(name) + ".png"), std::string::npos) << e.what();
      }
    }
}

// Both folders hold a picture of the same name, 3 pixels wide in one and 5 in the other, so the
// width tells which store a sprite came from.
TEST(Resources, EachRunLoadsFromItsOwnStore) {
  TempDir a, b;
  writePicture(a.path() / "art/Hand.png", 3, 2, {1, 2, 3, 255});
  writePicture(b.path() / "art/Hand.png", 5, 4, {4, 5, 6, 255});
  const char* scene =
      R"({"objects":[{"name":"H","components":[{"type":"SpriteRenderer","sprite":"Hand"}]}]})";
  a.write("scenes/S.json", scene);
  b.write("scenes/S.json", scene);
  testing_support::Headless ha(a.path().string());
  testing_support::Headless hb(b.path().string());
  // Both runtimes exist before either loads. If sprites were read from whichever store was made
  // last, the first scene would show the 5-wide picture.
  ha.runtime.loadSceneNow("S");
  hb.runtime.loadSceneNow("S");
  const PictureRef fromA = ha.runtime.find("H")->getComponent<SpriteRenderer>()->sprite;
  const PictureRef fromB = hb.runtime.find("H")->getComponent<SpriteRenderer>()->sprite;
  ASSERT_NE(fromA, nullptr);
  ASSERT_NE(fromB, nullptr);
  // The sprite field holds the very picture that the runtime's own store gives for this name.
  EXPECT_EQ(fromA, ha.runtime.resources().picture("Hand"));
  EXPECT_EQ(fromB, hb.runtime.resources().picture("Hand"));
  EXPECT_EQ(fromA->width(), 3);
  EXPECT_EQ(fromB->width(), 5);
}

TEST(Resources, AuthoredPictureFieldsReadThroughTheRunsStore) {
  TempDir dir;
  writePicture(dir.path() / "art/Hand.png", 3, 3, {200, 100, 50, 255});
  dir.write("art/Bad.png", "garbage");
  dir.write("scenes/S.json", R"({"objects":[
    {"name":"Found","components":[{"type":"SpriteRenderer","sprite":"Hand"}]},
    {"name":"Null","components":[{"type":"SpriteRenderer","sprite":null}]}]})");
  {
    // Without a store (a bare runtime) the fields stay none and the scene still loads.
    engine::Runtime bare(testing_support::fullRegistry(), {.contentDir = dir.path().string()});
    // Asking a runtime that has no store for its resources throws; the scene load below has to get
    // by without that call failing it.
    EXPECT_THROW(bare.resources(), engine::AccessError);
    bare.loadSceneNow("S");
    EXPECT_EQ(bare.find("Found")->getComponent<SpriteRenderer>()->sprite, nullptr);
  }
  testing_support::Headless h(dir.path().string());
  Resources& store = h.runtime.resources();
  h.runtime.loadSceneNow("S");
  const PictureRef hand = h.runtime.find("Found")->getComponent<SpriteRenderer>()->sprite;
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand, store.picture("Hand"));
  // An authored null is a valid way to say no picture, unlike a name that leads to no file, which
  // is refused in the cases below.
  EXPECT_EQ(h.runtime.find("Null")->getComponent<SpriteRenderer>()->sprite, nullptr);

  // Each case pairs a scene with a piece of text that its error message must contain, not with the
  // whole message.
  struct Case {
    const char* json;
    const char* expected;
  } cases[] = {
      {R"({"objects":[{"name":"A","components":[{"type":"SpriteRenderer","sprite":5}]}]})",
       "(SpriteRenderer).sprite: expected a picture path, got the number 5"},
      {R"({"objects":[{"name":"A","components":[{"type":"SpriteRenderer","sprite":"Bad"}]}]})",
       "(SpriteRenderer).sprite: picture 'Bad'"},
      // A picture a scene names must be there: otherwise its object would silently not be drawn.
      {R"({"objects":[{"name":"A","components":[{"type":"SpriteRenderer","sprite":"NoSuchPicture"}]}]})",
       "scenes/Bad.json: objects[0].components[0](SpriteRenderer).sprite: no picture 'NoSuchPicture' "
       "(art/NoSuchPicture.png)"},
      {R"({"objects":[{"name":"A","components":[{"type":"SpriteRenderer","sprite":"../scenes/S"}]}]})",
       "(SpriteRenderer).sprite: no picture '../scenes/S'"},
  };
  // At run time the broken picture is none, reported once however often it is asked for.
  engine::Log::instance().clear();
  // The file holds 7 bytes, fewer than the 8 of a PNG signature, hence "too short" in the message
  // counted below.
  EXPECT_EQ(store.picture("Bad"), nullptr);
  EXPECT_EQ(store.picture("Bad"), nullptr);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "resources",
                                          "picture 'Bad': " + (dir.path() / "art" / "Bad.png").string() +
                                              " is too short to be a PNG file; shown as no picture"),
            1);
  // Counting errors from all sources shows that the second request added no line under another
  // wording either.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);

  // The store has already answered none for the broken picture, and a scene that names it must
  // still be refused with the reason.
  for (const auto& c : cases) {
    // Each case overwrites the same scene file, so every load has to read it from disk again.
    dir.write("scenes/Bad.json", c.json);
    try {
      h.runtime.loadSceneNow("Bad");
      ADD_FAILURE() << "no error for " << c.json;
    } catch (const ContentError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}
