// The player's progress: which stages (guests) have been finished in any run, kept in the preferences one
// key a stage ("StageDone0" for the first guest, ... "StageDone4"), 1 once finished. Keyed by the stage's
// index, so a longer list of stages needs nothing new.
//
//   nail::markStageDone(runtime().preferences(), 2);             // the third guest has seen her nails
//   bool done = nail::stageDone(runtime().preferences(), 2);     // true, in this run and the next
//   int next = nail::nextStageToPlay(runtime().preferences(), 0, 5);   // the first one not done from 0 on
#pragma once

#include <string>

namespace engine {
class Preferences;
}

namespace nail {

// The preference key of stage `stage` ("StageDone3").
std::string stageDoneKey(int stage);
// Whether stage `stage` was finished (a stored value other than 0).
bool stageDone(const engine::Preferences& prefs, int stage);
// Keeps stage `stage` as finished; writes only when it was not yet.
void markStageDone(engine::Preferences& prefs, int stage);
// The first of `count` stages not yet finished, looking from `from` on and round to the start; `from` itself
// when every stage is finished (all stay open to play again). `from` outside 0..count-1 counts as 0.
int nextStageToPlay(const engine::Preferences& prefs, int from, int count);

}  // namespace nail
