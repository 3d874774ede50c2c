// The time-lapse of a manicure on the headless host, from the shipped salon played by a script: the file is
// an animated PNG of the hand's area, 75 frames over six seconds, from the bare hand (as a photo of an
// unpainted hand shows it) to exactly the photo's view of the hand, held a second; the same input makes the
// same bytes; the history's replay lays exactly the paint the nails hold; it is saved to the album under its
// own name and shared with the photo; a pictures folder that cannot be written is handled as for the photo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "core/hand_history.hpp"
#include "core/timelapse.hpp"
#include "photo/screen_share.hpp"
#include "photo/timelapse_job.hpp"
#include "platform/apng.hpp"
#include "platform/image.hpp"
#include "platform/paint.hpp"
#include "platform/renderer.hpp"
#include "platform/ui.hpp"
#include "salon/hand_keepsake.hpp"
#include "support/shipped_salon.hpp"

namespace fs = std::filesystem;
using testing_support::ShippedSalon;
using testing_support::TempDir;

namespace {

// The care steps, finger 3 painted, erased and given a bead, finger 2 painted, Next and the result.
const char* const kWork =
    "45 tap-object FoamObject\n277 tap-object BubbleSpot\n539 tap-object TowelObject\n783 tap-object "
    "TowelSpot\n"
    "1051 tap-object FileObject\n1303 tap-object FileSpot\n1567 tap-object PusherObject\n"
    "1819 tap-object PusherSpot\n2083 tap-object CreamObject\n2297 tap-object CreamBlob\n2589 tap-object "
    "MPos_3\n"
    "2720 tap-object MObject_6\n2730 tap-object BtnPlus\n2740 tap-object BtnPlus\n"
    "2790 down 965 445\n2793 move 965 525\n2796 move 965 605\n2799 move 1005 605\n2802 move 1005 525\n"
    "2805 move 1005 445\n2808 move 1045 445\n2811 move 1045 525\n2814 move 1045 605\n2817 up 1045 605\n"
    "2860 tap-object EraserSlot\n2910 down 940 525\n2914 move 990 525\n2918 move 1040 525\n2926 up 1040 525\n"
    "2960 tap-object BtnBeads\n3010 tap-object BeadShape1\n3025 tap-object Color3\n"
    "3040 down 960 540\n3044 move 970 560\n3048 move 985 600\n3052 up 985 600\n3100 tap-object BtnFinish\n"
    "3200 tap-object MPos_2\n3330 tap-object MObject_1\n3350 down 965 445\n3353 move 965 525\n"
    "3356 move 965 605\n3359 move 1005 605\n3362 move 1005 525\n3365 up 1005 445\n"
    "3400 tap-object BtnBeads\n3450 tap-object BtnFinish\n3590 tap-object BtnNext\n";
// The same stage with no finger worked on: the care steps, finger 3 opened and closed, Next.
const char* const kNoWork =
    "45 tap-object FoamObject\n277 tap-object BubbleSpot\n539 tap-object TowelObject\n783 tap-object "
    "TowelSpot\n"
    "1051 tap-object FileObject\n1303 tap-object FileSpot\n1567 tap-object PusherObject\n"
    "1819 tap-object PusherSpot\n2083 tap-object CreamObject\n2297 tap-object CreamBlob\n2589 tap-object "
    "MPos_3\n"
    "2700 back\n2800 tap-object BtnNext\n";

// A salon played to its result, photographed at `photoFrame` and its time-lapse asked for 80 frames later.
struct LapseRun {
  TempDir dir;
  std::unique_ptr<ShippedSalon> salon;
  int photoFrame;

  LapseRun(const std::string& work, int photo, bool readOnlyPictures = false,
           nail::TimelapseJob::Mode mode = nail::TimelapseJob::Mode::Thread)
      : photoFrame(photo) {
    if (readOnlyPictures) dir.write("pictures", "a file where the pictures folder should be\n");
    salon = std::make_unique<ShippedSalon>(
        work + std::to_string(photo) + " tap-object ButtonCamera\n" + std::to_string(photo + 80) +
            " tap-object ButtonTimelapse\n",
        testing_support::ShippedSalonOptions{.host = {.draw = true,
                                                      .cacheDir = (dir.path() / "cache").string(),
                                                      .picturesDir = (dir.path() / "pictures").string()}});
    share().timelapseMode = mode;
  }
  void finish() { salon->runTo(photoFrame + 80 + nail::ScreenShare::kTimelapseWaitFrames + 5); }
  nail::ScreenShare& share() {
    return salon->runtime().find("Main Camera")->requireComponent<nail::ScreenShare>();
  }
  // The hand's area of the screen, in image pixels (rows from the top), as the time-lapse frames it.
  engine::PixelRect handArea() {
    engine::SceneObject* panel = salon->runtime().find("PopupResult");
    const engine::Rect r = panel->requireComponent<nail::HandKeepsake>().window->screenRect();
    const int h = salon->runtime().screen().height();
    const int x0 = static_cast<int>(std::lround(r.x)), x1 = static_cast<int>(std::lround(r.x + r.w));
    const int y0 = h - static_cast<int>(std::lround(r.y + r.h)), y1 = h - static_cast<int>(std::lround(r.y));
    return {x0, y0, x1 - x0, y1 - y0};
  }
  // The photo's pixels within the hand's area.
  engine::Image photoOfHand() {
    if (!share().texture2D) throw std::runtime_error("no photo was taken");
    const engine::Image& photo = share().texture2D->image();
    const engine::PixelRect a = handArea();
    engine::Image out(a.w, a.h);
    for (int y = 0; y < a.h; ++y)
      std::memcpy(out.bytes().data() + static_cast<std::size_t>(y) * out.pitch(),
                  photo.bytes().data() + static_cast<std::size_t>(a.y + y) * photo.pitch() +
                      static_cast<std::size_t>(a.x) * 4,
                  out.pitch());
    return out;
  }
  std::vector<std::uint8_t> file() {
    const std::vector<std::uint8_t>* bytes = share().timelapse();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
  }
};

// Pixels whose channels differ by more than `tolerance` somewhere.
int differing(const engine::Image& a, const engine::Image& b, int tolerance) {
  int count = 0;
  for (std::size_t i = 0; i < a.bytes().size(); i += 4)
    for (std::size_t k = 0; k < 3; ++k)
      if (std::abs(static_cast<int>(a.bytes()[i + k]) - static_cast<int>(b.bytes()[i + k])) > tolerance) {
        ++count;
        break;
      }
  return count;
}

}  // namespace

TEST(Timelapse, RunsFromTheBareHandToExactlyThePhotosViewOfIt) {
  LapseRun bare(kNoWork, 3400);
  bare.salon->runTo(3410);
  ASSERT_TRUE(bare.share().texture2D);
  const engine::Image bareHand = bare.photoOfHand();

  LapseRun run(kWork, 4160);
  run.finish();
  EXPECT_EQ(run.salon->errors(), 0);
  const std::vector<std::uint8_t> bytes = run.file();
  ASSERT_FALSE(bytes.empty());
  EXPECT_LE(bytes.size(), nail::kTimelapseMaxBytes);
  const engine::ApngPlayback movie = engine::decodeApng(bytes, "the time-lapse");
  const engine::PixelRect area = run.handArea();
  EXPECT_EQ(movie.width, area.w);
  EXPECT_EQ(movie.height, area.h);
  ASSERT_EQ(movie.frames.size(), 75u);
  // 15 frames a second, the last held a second more: six seconds in all.
  for (std::size_t i = 0; i + 1 < movie.delays.size(); ++i)
    EXPECT_DOUBLE_EQ(movie.delays[i], 1.0 / 15) << "frame " << i;
  EXPECT_DOUBLE_EQ(movie.delays.back(), 16.0 / 15);

  // The last frame is the photo's view of the hand, pixel for pixel.
  const engine::Image finished = run.photoOfHand();
  EXPECT_TRUE(movie.frames.back() == finished);
  // The first is the hand as a photo of it bare shows it: the nails drawn the same way.
  EXPECT_EQ(differing(movie.frames.front(), bareHand, 2), 0);
  EXPECT_GT(differing(movie.frames.front(), finished, 8), 1000);
  // The last frame of the work as the history replays it is the finished hand too.
  EXPECT_EQ(differing(movie.frames[73], finished, 6), 0);
  // In between, the work comes on step by step.
  int changes = 0;
  for (std::size_t i = 1; i < 74; ++i)
    changes += movie.frames[i] == movie.frames[i - 1] ? 0 : 1;
  EXPECT_GE(changes, 40);
}

TEST(Timelapse, TheSameInputMakesTheSameBytesAndSavesAndSharesThem) {
  std::vector<std::uint8_t> first;
  for (int round = 0; round < 2; ++round) {
    LapseRun run(kWork, 4160);
    run.salon->play(
        std::string(kWork) +
        "4160 tap-object ButtonCamera\n4240 tap-object ButtonTimelapse\n4300 tap-object ButtonShare\n");
    run.salon->runTo(4305);
    ASSERT_EQ(run.salon->errors(), 0);
    const std::vector<std::uint8_t> bytes = run.file();
    ASSERT_FALSE(bytes.empty());
    if (round == 0) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "two runs of the same input made different files";
    }
    // Kept in the cache and saved to the album under its own name, the notice shown, then shared with the
    // photo.
    const fs::path album = run.dir.path() / "pictures" / "NailArtScreenshots";
    std::vector<std::string> saved;
    for (const auto& e : run.salon->trace().named("file"))
      saved.push_back(e["path"]);
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[1], (run.dir.path() / "cache" / "NailTimelapse.png").string());
    EXPECT_EQ(fs::path(saved[2]).parent_path(), album);
    EXPECT_TRUE(std::regex_match(fs::path(saved[2]).filename().string(),
                                 std::regex("Timelapse_[0-9]{8}-[0-9]{6}_Nail\\.png")))
        << saved[2];
    EXPECT_TRUE(run.share().popupGalleryObject->activeSelf());
    std::ifstream in(saved[2], std::ios::binary);
    EXPECT_TRUE(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}) == bytes);
    const auto shares = run.salon->trace().named("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0]["files"],
              (nlohmann::json{(run.dir.path() / "cache" / "NailTempImage.png").string(),
                              (run.dir.path() / "cache" / "NailTimelapse.png").string()}));
  }
}

TEST(Timelapse, TheHistoryReplaysExactlyThePaintTheNailsHold) {
  LapseRun run(kWork, 4160);
  run.salon->runTo(3600);
  const nail::HandRecorder* recorder = run.salon->mg().recorder();
  ASSERT_NE(recorder, nullptr);
  EXPECT_FALSE(recorder->history().empty());
  nail::HandReplay replay(recorder->history().snapshot());
  replay.advanceTo(recorder->history().size());
  int painted = 0;
  for (int n = 0; n < nail::kHistoryNails; ++n) {
    engine::SceneObject* nail = run.salon->mg().ImageNails[static_cast<std::size_t>(n)]->parent();
    const engine::Image& layer = nail->requireComponent<engine::PaintSurface>().paintLayer();
    EXPECT_TRUE(replay.layer(n) == layer) << "nail " << n + 1;
    painted += layer == engine::Image(layer.width(), layer.height()) ? 0 : 1;
    EXPECT_EQ(replay.beadCount(n), static_cast<int>(run.salon->mg().beads().finger(n + 1).size()));
  }
  EXPECT_EQ(painted, 2);
}

TEST(Timelapse, APicturesFolderThatCannotBeWrittenSavesNothingAndOpensTheSettings) {
  LapseRun run(kWork, 4160, /*readOnlyPictures=*/true);
  run.finish();
  EXPECT_FALSE(run.share().popupGalleryObject->activeSelf());
  for (const auto& e : run.salon->trace().named("file"))
    EXPECT_EQ(fs::path(e["path"].get<std::string>()).parent_path(), run.dir.path() / "cache");
  EXPECT_EQ(run.salon->trace().named("link").size(), 1u);
  EXPECT_GE(engine::Log::instance().count(engine::LogLevel::Error), 1);
  // The panel goes on: it closes as ever.
  run.share().CameraButton(nail::ScreenShare::kClose);
  EXPECT_FALSE(run.share().cameraObject->activeSelf());
  EXPECT_EQ(run.share().timelapse(), nullptr);
}

// Where there are no threads the file is made in steps across the frames: the same bytes as on a thread,
// whatever the steps are given; each frame's advance takes at least one step and the last one makes it.
TEST(Timelapse, MadeInStepsItIsTheSameFileAsMadeOnAThread) {
  LapseRun threaded(kWork, 4160);
  threaded.finish();
  const std::vector<std::uint8_t> expected = threaded.file();
  ASSERT_FALSE(expected.empty());

  LapseRun stepped(kWork, 4160, false, nail::TimelapseJob::Mode::Steps);
  stepped.finish();
  EXPECT_EQ(stepped.salon->errors(), 0);
  EXPECT_TRUE(stepped.file() == expected) << "the stepped time-lapse differs from the threaded one";

  // One step a call, with no time to spare: a drawing and at least a strip for each frame.
  engine::Renderer& renderer = *threaded.salon->runtime().renderer();
  std::optional<nail::TimelapseScene> scene =
      threaded.salon->mg().takeTimelapseScene(renderer, renderer.capture());
  ASSERT_TRUE(scene);
  auto shared = std::make_shared<const nail::TimelapseScene>(std::move(*scene));
  const std::vector<std::uint8_t> oneGo = nail::makeTimelapse(*shared);
  nail::TimelapseJob job(shared, nail::TimelapseJob::Mode::Steps);
  int calls = 0;
  while (!job.ready() && calls < 1000) {
    job.advance(std::chrono::microseconds(0));
    ++calls;
  }
  EXPECT_GE(calls, 2 * nail::kTimelapseFrames);
  EXPECT_LT(calls, 1000);
  EXPECT_TRUE(job.result() == oneGo);
  const engine::ApngPlayback movie = engine::decodeApng(oneGo, "the one-go time-lapse");
  EXPECT_EQ(movie.frames.size(), 75u);
}

namespace nail {
void PrintTo(TimelapseJob::Mode mode, std::ostream* out) {
  *out << (mode == TimelapseJob::Mode::Thread ? "Thread" : "Steps");
}
}  // namespace nail

class TimelapseMaking : public testing::TestWithParam<nail::TimelapseJob::Mode> {};

// While it is made the button says so and answers no tap; a second tap changes nothing; it ends with the
// file saved once and the button as it was.
TEST_P(TimelapseMaking, TheButtonShowsItIsMakingAndASecondTapChangesNothing) {
  LapseRun run(kWork, 4160, false, GetParam());
  const int tap = run.photoFrame + 80;
  run.salon->runTo(tap + 3);
  nail::ScreenShare& share = run.share();
  EXPECT_TRUE(share.makingTimelapse());
  EXPECT_TRUE(share.timelapseMakingObject->activeSelf());
  EXPECT_FALSE(share.timelapseLabelObject->activeSelf());
  EXPECT_FALSE(share.timelapseButtonObject->requireComponent<engine::Button>().interactable);
  EXPECT_LT(share.timelapseButtonObject->requireComponent<engine::UIImage>().color.a, 1.0f);
  share.CameraButton(nail::ScreenShare::kTimelapse);
  run.salon->play(std::to_string(tap + 6) + " tap-object ButtonTimelapse\n");
  run.finish();
  EXPECT_EQ(run.salon->errors(), 0);
  EXPECT_FALSE(share.makingTimelapse());
  EXPECT_FALSE(share.timelapseMakingObject->activeSelf());
  EXPECT_TRUE(share.timelapseLabelObject->activeSelf());
  EXPECT_TRUE(share.timelapseButtonObject->requireComponent<engine::Button>().interactable);
  EXPECT_FLOAT_EQ(share.timelapseButtonObject->requireComponent<engine::UIImage>().color.a, 1.0f);
  // Traced: the Making label shown at the tap, hidden when the file was saved, once each.
  const auto shown = run.salon->trace().where({{"event", "active"}, {"object", "Making"}});
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0]["value"], true);
  EXPECT_GE(shown[0]["frame"].get<int>(), tap);  // the tap's release
  EXPECT_LE(shown[0]["frame"].get<int>(), tap + 1);
  EXPECT_EQ(shown[1]["value"], false);
  const auto files = run.salon->trace().named("file");
  ASSERT_EQ(files.size(), 3u);  // the photo, the cache's time-lapse, the album's
  EXPECT_EQ(shown[1]["frame"], files[2]["frame"]);
  ASSERT_NE(share.timelapse(), nullptr);
}

// Closing the panel while it is made drops the work: nothing is saved, the button is ready again, and the
// next photo makes its own time-lapse as ever.
TEST_P(TimelapseMaking, ClosingThePanelWhileItIsMadeDropsIt) {
  LapseRun run(kWork, 4160, false, GetParam());
  const int tap = run.photoFrame + 80;
  run.salon->runTo(tap + 2);
  ASSERT_TRUE(run.share().makingTimelapse());
  run.share().CameraButton(nail::ScreenShare::kClose);
  EXPECT_FALSE(run.share().cameraObject->activeSelf());
  EXPECT_FALSE(run.share().makingTimelapse());
  EXPECT_FALSE(run.share().timelapseMakingObject->activeSelf());
  run.salon->play(std::to_string(tap + 60) + " tap-object ButtonCamera\n" + std::to_string(tap + 140) +
                  " tap-object ButtonTimelapse\n");
  run.salon->runTo(tap + 50);
  EXPECT_EQ(run.salon->trace().named("file").size(), 1u);  // the photo only
  run.salon->runTo(tap + 140 + nail::ScreenShare::kTimelapseWaitFrames + 5);
  EXPECT_EQ(run.salon->errors(), 0);
  ASSERT_NE(run.share().timelapse(), nullptr);
  EXPECT_EQ(engine::decodeApng(*run.share().timelapse(), "the time-lapse").frames.size(), 75u);
}

INSTANTIATE_TEST_SUITE_P(Modes, TimelapseMaking,
                         testing::Values(nail::TimelapseJob::Mode::Thread, nail::TimelapseJob::Mode::Steps),
                         [](const testing::TestParamInfo<nail::TimelapseJob::Mode>& info) {
                           return std::string(info.param == nail::TimelapseJob::Mode::Thread ? "Thread"
                                                                                             : "Steps");
                         });
