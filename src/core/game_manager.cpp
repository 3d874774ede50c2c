#include "core/game_manager.hpp"

#include <string>

#include "platform/app.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void GameManager::InitStage() {
  bManicure.fill(false);
  bBeads.fill(false);
}

void GameManager::ChangeScene(const std::string& SceneName) {
  runtime().requestSceneLoad(SceneName);
}

namespace {

// Device language (app.hpp codes) to the position of its locale in the game's list; every language without
// an entry, Chinese without a script among them, gets English.
constexpr int kEnglishIdx = 1;
struct LanguageEntry {
  const char* language;
  int index;
};
constexpr LanguageEntry kLanguageTable[] = {
    {"ko", 0}, {"id", 2}, {"vi", 3},    {"th", 4}, {"zh-hant", 5}, {"zh-hans", 6},
    {"es", 7}, {"pt", 8}, {"pt-br", 8}, {"ja", 9}, {"nl", 10},     {"fr", 11},
};

}  // namespace

int languageIndexOf(const std::string& deviceLanguage) {
  for (const LanguageEntry& entry : kLanguageTable)
    if (deviceLanguage == entry.language) return entry.index;
  return kEnglishIdx;
}

void GameManager::initLangauge() {
  engine::Runtime& rt = runtime();
  const int index = languageIndexOf(rt.app().deviceLanguage());
  LanguageIdx = index;
  // Throws outside the list, before the preference is written: the index stays in memory only.
  rt.localization().select(index);
  rt.preferences().setInt(kLanguageIdxKey, index);
}

void GameManager::restoreLanguage() {
  engine::Runtime& rt = runtime();
  const engine::RuntimeServices& services = rt.services();
  if (!services.preferences || !services.localization || !services.preferences->has(kLanguageIdxKey)) return;
  const int index = services.preferences->getInt(kLanguageIdxKey);
  const int count = static_cast<int>(services.localization->availableLocales().size());
  if (index < 0 || index >= count) {
    // A list that lost a language since: the start locale stands, and the store keeps the index.
    engine::logWarning("language", "preference " + std::string(kLanguageIdxKey) + " = " +
                                       std::to_string(index) + " is not one of the " + std::to_string(count) +
                                       " languages; starting in the default one");
    return;
  }
  LanguageIdx = index;
  if (services.localization->selectedIndex() != index) services.localization->select(index);
}

void GameManager::onStart() {
  startRoutine("Start", startUp());
}

engine::TimedRoutine GameManager::startUp() {
  co_await runtime().localization().initialization();
  restoreLanguage();
  runtime().input().setMultiTouchEnabled(false);
  InitStage();
}

void registerGameManager(engine::ComponentRegistry& registry) {
  registry.define<GameManager>("GameManager")
      .field("GameStage", &GameManager::GameStage)
      .op("InitStage", &GameManager::InitStage)
      .op("ChangeScene", &GameManager::ChangeScene)
      .op("initLangauge", &GameManager::initLangauge);
}

}  // namespace nail
