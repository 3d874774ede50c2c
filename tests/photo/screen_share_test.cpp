// The photo of the result on the headless host: the flash over five frame ends, the capture of the frame as
// drawn with the result buttons hidden, saves into the album (two in one second keep both), the two-step
// close, share, and saves into a read-only or full pictures folder.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/screen_fitting.hpp"
#include "photo/screen_share.hpp"
#include "platform/camera.hpp"
#include "platform/gallery.hpp"
#include "platform/host.hpp"
#include "platform/image.hpp"
#include "platform/localized_image.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/screen.hpp"
#include "platform/script_input.hpp"
#include "platform/ui.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace fs = std::filesystem;
using testing_support::TempDir;

namespace {

// The start of a headless run's clock: 2024-01-01 12:00:00.
constexpr std::int64_t kClock = 1704110400;

// A tmpfs mounted over a folder for one test (root only); unmounted at the end.
class TmpfsMount {
 public:
  TmpfsMount(const fs::path& at, const std::string& options) : at_(at) {
    fs::create_directories(at);
    mounted_ = ::mount("tmpfs", at.c_str(), "tmpfs", options.find("ro") == 0 ? MS_RDONLY : 0,
                       options.substr(options.find("size")).c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  fs::path at_;
  bool mounted_ = false;
};

// A content folder with the build's art, sounds and locales, the real services and photo panel, and the test
// scene.
class PhotoRun {
 public:
  PhotoRun() {
    const fs::path assets = testing_support::assetsDir();
    fs::create_directories(content());
    for (const char* folder : {"sounds", "art", "locale", "animations"})
      if (fs::exists(assets / folder)) fs::create_directory_symlink(assets / folder, content() / folder);
    fs::create_directories(content() / "scenes");
    for (const char* scene : {"_services.json", "_PhotoPanel.json"})
      fs::copy_file(assets / "scenes" / scene, content() / "scenes" / scene);
    fs::copy_file(assets / "stages.json", content() / "stages.json");
    fs::copy_file(fs::path(NAILSALON_TEST_DATA) / "scenes" / "PhotoTestScene.json",
                  content() / "scenes" / "PhotoTestScene.json");
    engine::Log::instance().setQuiet(true);
    engine::Log::instance().clear();
  }

  fs::path content() const { return dir_.path() / "content"; }
  fs::path cache() const { return dir_.path() / "cache"; }
  fs::path pictures() const { return dir_.path() / "pictures"; }
  fs::path album() const { return pictures() / "NailArtScreenshots"; }

  engine::Host& start(engine::PixelSize screen = engine::Screen::kReference) {
    engine::HostDesc desc;
    desc.frameWidth = screen.w;
    desc.frameHeight = screen.h;
    desc.runtime.contentDir = content().string();
    desc.prefsDir = "-";
    desc.app.linkOpener.clear();
    desc.app.cacheDir = cache().string();
    desc.app.fixedClock = kClock;
    desc.gallery.picturesDir = pictures().string();
    desc.gallery.opener.clear();
    host_ = std::make_unique<engine::Host>(testing_support::fullRegistry(), desc);
    host_->runtime().trace().setKeepLines(true);
    host_->runtime().loadSceneNow("PhotoTestScene");
    frames(3);
    return *host_;
  }

  engine::Runtime& runtime() { return host_->runtime(); }
  void frames(int n) { host_->runFrames(n); }
  engine::SceneObject& object(const std::string& name) {
    engine::SceneObject* found = nullptr;
    for (const auto& root : runtime().roots())
      if (!found) found = root->name() == name ? root.get() : root->findInSubtree(name);
    if (!found) throw std::runtime_error("no object " + name);
    return *found;
  }
  nail::ScreenShare& share() { return object("Main Camera").requireComponent<nail::ScreenShare>(); }
  void press(const std::string& button) { object(button).requireComponent<engine::Button>().click(); }
  // The alpha of the flash image.
  float flashAlpha() { return object("Flash").requireComponent<engine::UIImage>().color.a; }

  // Trace lines from `from` on, parsed.
  std::vector<nlohmann::json> trace(std::size_t from = 0) {
    std::vector<nlohmann::json> all = testing_support::TraceQuery(runtime().trace()).events();
    all.erase(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())));
    return all;
  }
  // The parsed trace events named `event`.
  std::vector<nlohmann::json> events(const std::string& event) {
    return testing_support::TraceQuery(runtime().trace()).named(event);
  }

  std::vector<std::string> albumFiles() {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(album(), ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Takes the photo: the camera button, then the frame it is drawn in.
  void takePhoto() {
    press("ButtonCamera");
    frames(1);
    frames(4);  // the rest of the flash
  }

 private:
  TempDir dir_;
  std::unique_ptr<engine::Host> host_;
};

std::vector<char> fileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint8_t pngColourType(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  char header[26] = {};
  in.read(header, sizeof header);
  return static_cast<std::uint8_t>(header[25]);
}

}  // namespace

TEST(ScreenShare, TheCameraButtonFlashesOverFiveFrameEndsAndCapturesTheFrameWithTheButtonsHidden) {
  PhotoRun run;
  engine::Host& host = run.start();
  const std::int64_t captureFrame = run.runtime().frame() + 1;
  host.screenshotAfterFrame(captureFrame, (run.cache() / "screenshot.png").string());
  const std::size_t before = run.runtime().trace().lines().size();

  run.press("ButtonCamera");
  // The first step runs at once: the sound, the flash shown at half alpha, inside the still hidden panel.
  EXPECT_FLOAT_EQ(run.flashAlpha(), 0.5f);
  EXPECT_TRUE(run.object("Flash").activeSelf());
  EXPECT_FALSE(run.object("PhotoPanel").activeSelf());
  EXPECT_TRUE(run.share()._willTakeScreenShot);

  std::vector<float> alphas;
  std::vector<bool> shown;
  for (int i = 0; i < 5; ++i) {
    run.frames(1);
    alphas.push_back(run.flashAlpha());
    shown.push_back(run.object("Flash").activeSelf());
  }
  EXPECT_EQ(alphas, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 0.25f}));
  EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true, false}));
  EXPECT_FALSE(run.share()._willTakeScreenShot);
  EXPECT_TRUE(run.object("PhotoPanel").activeSelf());
  EXPECT_TRUE(run.object("Photo").activeSelf());

  // In order: the result buttons and the effect hidden, the click of the camera; the photo's file once the
  // flash has played (it is encoded meanwhile), in the frame the flash goes.
  std::vector<std::string> effects;
  for (auto& line : run.trace(before)) {
    if (line["event"] == "active" && !line["value"].get<bool>())
      effects.push_back("hide " + line["object"].get<std::string>());
    if (line["event"] == "sound") effects.push_back("sound " + line["clip"].get<std::string>());
    if (line["event"] == "file") effects.push_back("file " + line["path"].get<std::string>());
  }
  const std::string photo = (run.cache() / "NailTempImage.png").string();
  EXPECT_EQ(effects,
            (std::vector<std::string>{"hide ButtonCamera", "hide ButtonMenu", "hide Effect", "sound camera",
                                      "file " + (run.cache() / "screenshot.png").string(), "hide Flash",
                                      "file " + photo}));
  EXPECT_EQ(run.share().filePath, photo);
  EXPECT_EQ(run.events("file")[1]["frame"], captureFrame + nail::ScreenShare::kKeepAfterFrames);
  EXPECT_EQ(run.events("file")[1]["bytes"], fs::file_size(photo));

  // The photo is the frame exactly as --screenshot writes it: RGB, the whole screen.
  EXPECT_EQ(pngColourType(photo), 2);
  const engine::Image picture = engine::loadPng(photo);
  EXPECT_EQ(picture.width(), 1920);
  EXPECT_EQ(picture.height(), 1080);
  EXPECT_EQ(picture, engine::loadPng(run.cache() / "screenshot.png"));
  // The panel shows it, sized from the screen.
  EXPECT_EQ(run.object("Photo").requireComponent<engine::UIRect>().size,
            (engine::Vec2{0.67f * 1920, 0.67f * 1080}));
  EXPECT_EQ(run.object("Image").requireComponent<engine::UIRect>().size,
            (engine::Vec2{0.64f * 1920, 0.65f * 1080}));
  EXPECT_EQ(run.object("Image").requireComponent<engine::UIImage>().sprite, run.share().texture2D);
  EXPECT_EQ(run.share().texture2D->image(), picture);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

TEST(ScreenShare, TwoSavesInOneSecondKeepBothAndTheCloseTakesTwoSteps) {
  PhotoRun run;
  run.start();
  run.takePhoto();
  run.press("ButtonSave");
  run.frames(1);
  EXPECT_TRUE(run.object("PopupGallery").activeSelf());
  run.press("ButtonSave");
  run.frames(1);
  // Frames 9 and 10 of a clock starting at 12:00:00: the same second.
  EXPECT_EQ(run.albumFiles(), (std::vector<std::string>{"Screenshot_20240101-120000_Nail-2.png",
                                                        "Screenshot_20240101-120000_Nail.png"}));
  for (const std::string& name : run.albumFiles()) {
    EXPECT_EQ(pngColourType(run.album() / name), 2) << name;
    EXPECT_EQ(engine::loadPng(run.album() / name), run.share().texture2D->image()) << name;
    // The photo was encoded once: a save writes the cache's file as it stands.
    EXPECT_EQ(fileBytes(run.album() / name), fileBytes(run.cache() / "NailTempImage.png")) << name;
  }
  const auto files = run.events("file");
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[1]["path"], (run.album() / "Screenshot_20240101-120000_Nail.png").string());
  EXPECT_EQ(files[2]["path"], (run.album() / "Screenshot_20240101-120000_Nail-2.png").string());
  EXPECT_EQ(engine::Gallery::of(run.runtime()).lastSavedName(), "Screenshot_20240101-120000_Nail-2.png");
  // The saves went into the pictures folder: the notice says the gallery (a download says so in the browser).
  EXPECT_FALSE(engine::Gallery::of(run.runtime()).savesAsDownloads());
  EXPECT_EQ(
      run.object("PopupGallery").findInSubtree("Label")->requireComponent<engine::LocalizedImage>().textId,
      "photo.saved");

  // The first close hides the notice only; the second the panel, and the result buttons come back.
  run.press("ButtonClose");
  EXPECT_FALSE(run.object("PopupGallery").activeSelf());
  EXPECT_TRUE(run.object("PhotoPanel").activeSelf());
  EXPECT_TRUE(run.share().texture2D);
  run.press("ButtonClose");
  EXPECT_FALSE(run.object("PhotoPanel").activeSelf());
  EXPECT_FALSE(run.share().texture2D);
  EXPECT_FALSE(run.object("Image").requireComponent<engine::UIImage>().sprite);
  for (const char* name : {"ButtonCamera", "ButtonMenu", "Effect"})
    EXPECT_TRUE(run.object(name).activeSelf()) << name;
  // The temporary photo stays for the next capture to replace.
  EXPECT_TRUE(fs::exists(run.cache() / "NailTempImage.png"));
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

TEST(ScreenShare, SavingOrSharingBeforeTheFlashEndsKeepsThePhotoFirst) {
  for (const char* button : {"ButtonSave", "ButtonShare"}) {
    SCOPED_TRACE(button);
    PhotoRun run;
    run.start();
    run.press("ButtonCamera");
    run.frames(1);  // the capture; the photo is being encoded
    run.press(button);
    run.frames(1);
    std::vector<std::string> effects;
    for (const auto& e : run.trace(0))
      if (e["event"] == "file" || e["event"] == "share") effects.push_back(e["event"].get<std::string>());
    EXPECT_EQ(effects,
              (std::vector<std::string>{"file", std::string(button) == "ButtonSave" ? "file" : "share"}));
    EXPECT_EQ(run.share().filePath, (run.cache() / "NailTempImage.png").string());
    // The flash's end finds it kept and writes nothing more.
    run.frames(5);
    EXPECT_EQ(run.events("file").size(), std::string(button) == "ButtonSave" ? 2u : 1u);
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
  }
}

TEST(ScreenShare, ShareHandsOverTheTemporaryPhoto) {
  PhotoRun run;
  run.start();
  run.takePhoto();
  run.press("ButtonShare");
  EXPECT_TRUE(run.events("share").empty());  // at the end of the frame
  run.frames(1);
  const auto shares = run.events("share");
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[0]["files"], nlohmann::json::array({(run.cache() / "NailTempImage.png").string()}));
  EXPECT_EQ(shares[0]["subject"], "");
  EXPECT_EQ(shares[0]["text"], "");
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

TEST(ScreenShare, AReadOnlyOrFullPicturesFolderSavesNothingAndOpensTheFolder) {
  for (const bool readOnly : {true, false}) {
    SCOPED_TRACE(readOnly ? "read-only" : "full");
    PhotoRun run;
    TmpfsMount mount(run.pictures(), readOnly ? "ro,size=64k" : "rw,size=16k");
    if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    run.start();
    run.takePhoto();
    run.press("ButtonSave");
    run.frames(1);
    EXPECT_FALSE(run.object("PopupGallery").activeSelf());
    // Nothing in the album, not even a half-written temporary file.
    EXPECT_EQ(run.albumFiles(), std::vector<std::string>{});
    EXPECT_EQ(run.events("file").size(), 1u);  // the temporary photo only
    const auto links = run.events("link");
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["url"], engine::fileUrl(run.pictures().string()));
    const fs::path album = run.pictures() / "NailArtScreenshots";
    const std::string reason = readOnly
                                   ? "cannot create folder '" + album.string() + "': Read-only file system"
                                   : "No space left on device";
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "gallery",
                                            "cannot write '" +
                                                (album / "Screenshot_20240101-120000_Nail.png").string() +
                                                "': " + reason + "; the photo was not saved"),
              1);
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 1);
    // The panel still works: close hides it.
    run.press("ButtonClose");
    EXPECT_FALSE(run.object("PhotoPanel").activeSelf());
  }
}

TEST(ScreenShare, FindsThePanelsPartsWhileItIsHiddenAndIgnoresOtherButtons) {
  PhotoRun run;
  run.start();
  nail::ScreenShare& share = run.share();
  ASSERT_FALSE(run.object("PhotoPanel").activeSelf());
  EXPECT_EQ(share.photoObject.get(), &run.object("Photo"));
  EXPECT_EQ(share.photoImageObject.get(), &run.object("Image"));
  EXPECT_EQ(share.popupGalleryObject.get(), &run.object("PopupGallery"));
  EXPECT_EQ(share.flashObject.get(), &run.object("Flash"));
  EXPECT_EQ(share.flashImage.get(), run.object("Flash").getComponent<engine::UIImage>());

  const std::size_t lines = run.runtime().trace().lines().size();
  const std::size_t routines = run.runtime().routineCount();
  for (int param : {-1, 5, 100})
    share.CameraButton(param);
  run.frames(2);
  EXPECT_EQ(run.runtime().trace().lines().size(), lines);
  EXPECT_EQ(run.runtime().routineCount(), routines);
  EXPECT_FALSE(share._willTakeScreenShot);
  EXPECT_FALSE(fs::exists(run.cache() / "NailTempImage.png"));
}

TEST(ScreenShare, TheNextCaptureReplacesTheTemporaryPhoto) {
  PhotoRun run;
  run.start();
  run.takePhoto();
  const engine::Image first = engine::loadPng(run.cache() / "NailTempImage.png");
  run.press("ButtonClose");
  // Something else on screen this time: the hand moves.
  run.object("Hand").setLocalPosition({200, 0, 0});
  run.frames(1);
  run.takePhoto();
  const engine::Image second = engine::loadPng(run.cache() / "NailTempImage.png");
  EXPECT_NE(second, first);
  EXPECT_EQ(second, run.share().texture2D->image());
  EXPECT_EQ(run.events("file").size(), 2u);
}

TEST(ScreenShare, AFullCacheFolderShowsNoPhotoAndLeavesNoPartialFile) {
  PhotoRun run;
  TmpfsMount mount(run.cache(), "rw,size=16k");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  run.start();
  run.takePhoto();
  EXPECT_TRUE(fs::is_empty(run.cache()));
  EXPECT_TRUE(run.events("file").empty());
  const std::string photo = (run.cache() / "NailTempImage.png").string();
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "file",
                                          "cannot write '" + photo + "': No space left on device"),
            1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "photo",
                                          "the photo could not be kept in the cache, so it is not shown"),
            1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 2);
  // A photo that was not kept is not shown as if it were: the result and its camera button come back.
  EXPECT_FALSE(run.object("PhotoPanel").activeSelf());
  EXPECT_FALSE(run.share().texture2D);
  EXPECT_TRUE(run.object("ButtonCamera").activeSelf());
  EXPECT_TRUE(run.events("share").empty());
}

TEST(ScreenShare, ThePhotoIsTheViewWithoutTheBarsOnEveryShape) {
  for (engine::PixelSize shape : {engine::PixelSize{2400, 1080}, engine::PixelSize{1170, 2532}}) {
    const std::string where = std::to_string(shape.w) + "x" + std::to_string(shape.h);
    PhotoRun run;
    engine::Host& host = run.start(shape);
    // Fitted as the salon is: a 16:9 view with bars.
    run.object("Main Camera").addComponent<nail::Fixed>();
    run.frames(3);
    const std::int64_t captureFrame = run.runtime().frame() + 1;
    host.screenshotAfterFrame(captureFrame, (run.cache() / "screenshot.png").string());
    run.takePhoto();
    const engine::Image photo = engine::loadPng(run.cache() / "NailTempImage.png");
    const engine::Image frame = engine::loadPng(run.cache() / "screenshot.png");
    const engine::Rect view = engine::Camera::main(run.runtime())->pixelRect();
    // The view's edges fall on whole pixels as they are drawn.
    ASSERT_NEAR(photo.width(), view.w, 1) << where;
    ASSERT_NEAR(photo.height(), view.h, 1) << where;
    EXPECT_NEAR(static_cast<float>(photo.width()) / static_cast<float>(photo.height()), 16.0f / 9, 0.01f)
        << where;
    // The view's pixels of the frame, exactly.
    const int left = static_cast<int>(std::lround(view.x));
    const int top = static_cast<int>(std::lround(static_cast<float>(frame.height()) - (view.y + view.h)));
    int differ = 0;
    for (int y = 0; y < photo.height(); y += 7)
      for (int x = 0; x < photo.width(); x += 7)
        if (!(photo.pixel(x, y) == frame.pixel(left + x, top + y))) ++differ;
    EXPECT_EQ(differ, 0) << where;
  }
}
