/*
 * Marks, checks and searches finished stages, all through one shared form of preference key.
 */
#include "core/stage_progress.hpp"

#include "platform/preferences.hpp"

namespace nail {

std::string stageDoneKey(int stage) {
  return "StageDone" + std::to_string(stage);
}

bool stageDone(const engine::Preferences& prefs, int stage) {
  return prefs.getInt(stageDoneKey(stage), 0) != 0;
}

void markStageDone(engine::Preferences& prefs, int stage) {
  if (!stageDone(prefs, stage)) prefs.setInt(stageDoneKey(stage), 1);
}

int nextStageToPlay(const engine::Preferences& prefs, int from, int count) {
  // Also keeps the modulo below from dividing by zero.
  if (count <= 0) return 0;
  if (from < 0 || from >= count) from = 0;
  for (int i = 0; i < count; ++i) {
    // With from 3 and count 5 this tries 3, 4, 0, 1, 2.
    const int stage = (from + i) % count;
    if (!stageDone(prefs, stage)) return stage;
  }
  return from;
}

}  // namespace nail
