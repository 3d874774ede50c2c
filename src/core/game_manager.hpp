// The run's game state that outlives a scene (stage, per-finger flags, language index) and scene loads by
// name. Once the locale list is read, the language the player chose last time ("LanguageIdx" in the
// preferences, written by initLangauge and the settings' language list) is selected again.
//
//   auto& gm = Singleton<GameManager>::Instance(runtime());
//   gm.GameStage = 2;
//   gm.ChangeScene("MainGameScene");    // asynchronous; the new scene exists from a later frame on
#pragma once

#include <array>
#include <string>

#include "core/singleton.hpp"
#include "platform/resources.hpp"
#include "platform/routine.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class GameManager : public Singleton<GameManager> {
 public:
  // Index of the current stage (guest), 0..4; resource names use GameStage + 1.
  int GameStage = 0;
  // Per finger (index 0..4 for fingers 1..5): its polish step has begun in the current stage.
  std::array<bool, 5> bManicure{};
  // Per finger: it has been decorated with beads in the current stage.
  std::array<bool, 5> bBeads{};
  // Index of the chosen locale, -1 until one is chosen.
  int LanguageIdx = -1;
  // The result's picture of the finished hand, kept for the guest's room; none before a result.
  engine::PictureRef FinishedHand;

  // Clears every entry of bManicure and bBeads.
  void InitStage();
  // Starts loading `SceneName` asynchronously as the single scene; returns at once.
  void ChangeScene(const std::string& SceneName);
  // Chooses the locale from the device language (languageIndexOf), keeps its index in LanguageIdx and writes
  // it to the preference "LanguageIdx". A list too short for the index throws after LanguageIdx is set.
  void initLangauge();

 protected:
  void onStart() override;

 private:
  // Waits for the localization system, selects the stored language, then switches multi-touch off and
  // clears the finger flags.
  engine::TimedRoutine startUp();
  // Selects the locale the preferences keep, when it is in the list.
  void restoreLanguage();
};

// The preference that keeps the chosen locale's index.
inline constexpr const char* kLanguageIdxKey = "LanguageIdx";

// The locale index the game's language table gives a device language code ("ko" 0, "zh-hant" 5, anything
// without an entry 1).
int languageIndexOf(const std::string& deviceLanguage);

// Registers GameManager with its authored fields and operations.
void registerGameManager(engine::ComponentRegistry& registry);

}  // namespace nail
