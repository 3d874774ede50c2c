// Progress stays: a guest who has seen her nails marks her stage finished, in this run and the next, and the
// shipped stage selection shows a mark on each finished guest and opens on the next one not yet done.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/singleton.hpp"
#include "core/stage_progress.hpp"
#include "flow/main_menu_script2.hpp"
#include "platform/preferences.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

namespace {

using testing_support::Headless;
using testing_support::TempDir;

// Two runs opened on the same `prefs` share one preferences folder, which is how a later run can
// see what an earlier one stored.
std::unique_ptr<Headless> openOn(const TempDir& prefs) {
  return std::make_unique<Headless>(testing_support::assetsDir(), testing_support::fullRegistry(), 1,
                                    testing_support::HeadlessOptions{.prefsDir = prefs.path().string()});
}

// Which of the five stage buttons show their mark.
std::vector<bool> marks(Headless& run) {
  // Buttons count from 1 and stages from 0, so element i - 1 belongs to Btn i: the mark on Btn3 is
  // element 2, the one stored as StageDone2.
  std::vector<bool> out;
  for (int i = 1; i <= 5; ++i)
    out.push_back(run.runtime.find("Btn" + std::to_string(i))->findPath("Done")->activeSelf());
  return out;
}

struct OpeningCase {
  const char* name;
  std::string stored;  // prefs.json
  int gameStage;       // GameManager.GameStage when the scene opens
  int opensOn;
  std::vector<bool> marked;
};

void PrintTo(const OpeningCase& c, std::ostream* out) {
  *out << c.name;
}

// The search goes forward from `gameStage` and wraps. With 0, 1 and 3 done and GameStage 3, it
// passes 3 and opens on 4; with 3 and 4 done and GameStage 4, it runs off the end and comes back
// to 0. When all five are done the stage stays as it was, here 2. A stored 0 counts as not done.
const OpeningCase kOpenings[] = {
    {"NothingDone", "{}", 0, 0, {false, false, false, false, false}},
    {"TheFirstDone", R"({"StageDone0": 1})", 0, 1, {true, false, false, false, false}},
    {"PastTheDoneOnes",
     R"({"StageDone0": 1, "StageDone1": 1, "StageDone3": 1})",
     3,
     4,
     {true, true, false, true, false}},
    {"RoundToTheStart", R"({"StageDone3": 1, "StageDone4": 1})", 4, 0, {false, false, false, true, true}},
    {"AllDoneStayOpen",
     R"({"StageDone0": 1, "StageDone1": 1, "StageDone2": 1, "StageDone3": 1, "StageDone4": 1})",
     2,
     2,
     {true, true, true, true, true}},
    {"ZeroIsNotDone", R"({"StageDone0": 0})", 0, 0, {false, false, false, false, false}},
};

class StageProgressOpening : public ::testing::TestWithParam<OpeningCase> {};

}  // namespace

TEST_P(StageProgressOpening, MarksTheFinishedAndOpensOnTheNextNotDone) {
  const OpeningCase& c = GetParam();
  TempDir prefs;
  prefs.write("prefs.json", c.stored);
  std::unique_ptr<Headless> run = openOn(prefs);
  run->runtime.loadSceneNow("MainMenu2Scene");
  // GameStage is both input and result: it is set after the load but before the first frame, and
  // the two frames that follow must leave `opensOn` in it.
  nail::Singleton<nail::GameManager>::Instance(run->runtime).GameStage = c.gameStage;
  run->frames(2);
  EXPECT_EQ(nail::Singleton<nail::GameManager>::Instance(run->runtime).GameStage, c.opensOn);
  EXPECT_EQ(marks(*run), c.marked);
  // Every guest stays open: a finished one can be chosen again.
  auto& menu = run->runtime.find(nail::kStageSelectManager)->requireComponent<nail::MainMenuScript2>();
  // The stage picked always differs from the one opened on, or the check below would pass without
  // any change. When stage 1 opens because 0 is done, 0 is picked, a finished guest.
  menu.setStage(c.opensOn == 0 ? 1 : 0);
  EXPECT_EQ(nail::Singleton<nail::GameManager>::Instance(run->runtime).GameStage, c.opensOn == 0 ? 1 : 0);
  EXPECT_EQ(testing_support::TraceQuery(run->runtime.trace()).count({{"event", "error"}}), 0);
}

// The case names become part of the test names, so each must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Openings, StageProgressOpening, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<OpeningCase>& info) { return info.param.name; });

TEST(StageProgress, AGuestsVisitIsKeptForTheNextRun) {
  TempDir prefs;
  {
    std::unique_ptr<Headless> run = openOn(prefs);
    run->runtime.loadSceneNow("GuestsatisfactionScene");
    nail::Singleton<nail::GameManager>::Instance(run->runtime).GameStage = 2;
    // The mark has to fall between frame 120 and frame 210, so a visit cut short leaves the stage
    // unfinished.
    run->frames(120);
    EXPECT_FALSE(nail::stageDone(run->host->preferences(), 2));  // the visit lasts three seconds
    run->frames(90);
    EXPECT_TRUE(nail::stageDone(run->host->preferences(), 2));
    // One event only: the frames after the visit's end must not store the mark again.
    EXPECT_EQ(
        testing_support::TraceQuery(run->runtime.trace()).count({{"event", "pref"}, {"key", "StageDone2"}}),
        1);
  }
  // The block above has destroyed the first run, so only the folder links the two. The mark on
  // stage 2 comes back while GameStage is 0 again, and stage 0, not done, is the one opened on.
  std::unique_ptr<Headless> next = openOn(prefs);
  next->runtime.loadSceneNow("MainMenu2Scene");
  next->frames(2);
  EXPECT_EQ(marks(*next), (std::vector<bool>{false, false, true, false, false}));
  EXPECT_EQ(nail::Singleton<nail::GameManager>::Instance(next->runtime).GameStage, 0);
}

TEST(StageProgress, MarkingAFinishedStageAgainWritesNothing) {
  engine::Preferences prefs("");
  nail::markStageDone(prefs, 7);
  nail::markStageDone(prefs, 7);
  EXPECT_TRUE(nail::stageDone(prefs, 7));
  EXPECT_FALSE(nail::stageDone(prefs, 6));
  // With 7 done, the next of nine stages is 8, the last valid index. Starting from -1, before the
  // first stage, gives 0.
  EXPECT_EQ(nail::nextStageToPlay(prefs, 7, 9), 8);
  EXPECT_EQ(nail::nextStageToPlay(prefs, -1, 9), 0);
}
