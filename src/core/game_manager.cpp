#include "core/game_manager.hpp"

#include "platform/localization.hpp"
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

void GameManager::initLangauge() {
  // The locale choice is made by the language selection, which is not part of the game yet.
}

void GameManager::onStart() {
  startRoutine("Start", startUp());
}

engine::TimedRoutine GameManager::startUp() {
  co_await runtime().localization().initialization();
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
