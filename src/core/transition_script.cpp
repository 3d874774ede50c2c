#include "core/transition_script.hpp"

#include <algorithm>
#include <cmath>

#include "core/game_manager.hpp"
#include "core/utils_script.hpp"
#include "core/wait_api.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

// Beyond this a grid is a content mistake (a tile of almost no size), not a screenful of tiles.
constexpr float kMaxTiles = 100000.0f;
constexpr float kMaxExtent = 1.0e6f;

bool usableExtent(float v) {
  return std::isfinite(v) && std::fabs(v) <= kMaxExtent;
}

std::string sizeText(engine::Vec2 v) {
  return std::to_string(v.x) + " x " + std::to_string(v.y);
}

}  // namespace

void TransitionScript::SetCallback(Callback cal) {
  callback = std::move(cal);
}

void TransitionScript::SetEndCallback(Callback cal) {
  endcallback = std::move(cal);
}

void TransitionScript::startTransition(TransitionKind kind, const std::string& sceneName) {
  this->sceneName = sceneName;
  switch (kind) {
    case TransitionKind::Fill:
      TransitionDirect = 0;
      bTransition = true;
      currentIdx = 0;
      fillStartedInLoad_ = runtime().sceneLoads();
      runtime().trace().event("transition", {{"phase", "fill"}});
      createPos();
      break;
    case TransitionKind::Reveal:
      bTransition = true;
      TransitionDirect = 1;
      currentIdx = maxCount - 1;
      runtime().trace().event("transition", {{"phase", "reveal"}});
      break;
    case TransitionKind::Load:
      Singleton<GameManager>::Instance(runtime()).ChangeScene(this->sceneName);
      break;
  }
}

void TransitionScript::createPos() {
  ImagePos.clear();
  listShuffle.clear();
  // Without an overlay or a template the fill completes at once rather than failing on every step.
  maxCount = 0;
  const std::string where = "TransitionScript on '" + object().name() + "'";
  const engine::Canvas* overlay = mCanvas.get();
  if (!overlay)
    throw engine::AccessError(where + ": mCanvas (the overlay canvas) is not set or was destroyed");
  if (!tileObject) throw engine::AccessError(where + ": tileObject (the tile template) is not set");
  // Checked here too: a tile step that fails leaves the fill running and failing on every frame.
  const auto* rect = tileObject->getComponent<engine::UIRect>();
  if (!rect || !tileObject->getComponent<engine::UIImage>())
    throw engine::AccessError(where + ": the tile template '" + tileObject->name() +
                              "' needs a UIRect and an Image");
  // The tiles cover the game's view, not the bars beside or above it: a tall or wide screen takes as many
  // tiles, and as long, as the 16:9 one.
  const engine::Vec2 scale = overlay->scale();
  engine::Vec2 size = overlay->size();
  engine::Vec2 origin{0, 0};
  if (const engine::Camera* camera = engine::Camera::main(runtime()); camera && scale.x > 0 && scale.y > 0) {
    const engine::Rect view = camera->pixelRect();
    if (view.w > 0 && view.h > 0) {
      size = {view.w / scale.x, view.h / scale.y};
      origin = {view.x, view.y};
    }
  }
  createPos(size, rect->size, scale);
  for (engine::Vec2& p : ImagePos)
    p = {p.x + origin.x, p.y + origin.y};
}

void TransitionScript::createPos(engine::Vec2 size, engine::Vec2 tile, engine::Vec2 scale) {
  ImagePos.clear();
  listShuffle.clear();
  if (!usableExtent(size.x) || !usableExtent(size.y) || !usableExtent(tile.x) || !usableExtent(tile.y) ||
      !(tile.x > 0) || !(tile.y > 0)) {
    // The fill then completes on its first step instead of laying a grid left from before.
    maxCount = 0;
    throw engine::AccessError("transition grid: overlay " + sizeText(size) + " with tiles of " +
                              sizeText(tile) + " cannot be tiled");
  }
  // Half a tile's spacing, neither count rounded: rows are not aligned.
  const float columns = size.x / (tile.x * 0.5f) + 1;
  const float rows = size.y / (tile.y * 0.5f) + 1;
  if (!(columns * rows <= kMaxTiles)) {
    maxCount = 0;
    throw engine::AccessError("transition grid: overlay " + sizeText(size) + " with tiles of " +
                              sizeText(tile) + " would need " + std::to_string(columns * rows) + " tiles");
  }
  maxCount = static_cast<int>(columns * rows);
  const int a = static_cast<int>(tile.x * 0.5f);
  const int b = static_cast<int>(tile.y * 0.5f);
  engine::Random& random = runtime().random();
  // A whole number of world units from 5 to 29, added or subtracted on a fair coin.
  auto jitter = [&random] {
    const int d = random.range(5, 30);
    return random.range(0, 2) == 0 ? static_cast<float>(d) : -static_cast<float>(d);
  };
  for (int i = 0; i < maxCount; ++i) {
    const auto fi = static_cast<float>(i);
    float x = scale.x * (static_cast<float>(a) * std::fmod(fi, columns));
    float y = scale.y * (static_cast<float>(b) * (fi / columns));
    x += jitter();
    y += jitter();
    ImagePos.push_back({x, y});
    listShuffle.push_back(i);
  }
  UtilsScript::ShuffleList(listShuffle, runtime().random());
}

bool TransitionScript::leftByEarlierScene() const {
  const engine::Runtime* rt = runtimeOrNull();
  return bTransition && TransitionDirect == 0 && sceneName.empty() && rt &&
         rt->sceneLoads() != fillStartedInLoad_;
}

void TransitionScript::dropFill() {
  for (const engine::ObjectHandle& tile : listImg)
    if (engine::SceneObject* t = tile.get()) runtime().destroy(*t);
  listImg.clear();
  bTransition = false;
  TransitionMode = 0;
  currentIdx = 0;
  runtime().trace().event("transition", {{"phase", "dropped"}});
}

void TransitionScript::onCreate() {
  Singleton<TransitionScript>::onCreate();
  if (object().isDestroyed()) return;  // a later scene's copy
  if (engine::Resources* store = runtime().services().resources)
    for (int digit = 1; digit <= kTileDigits; ++digit)
      store->noteAhead(tilePath(digit));
}

void TransitionScript::onUpdate() {
  if (!bTransition) return;
  // Its callback would now be the new scene's, laying out that scene's next screen (a salon's result over
  // its first guide) when the fill covers.
  if (leftByEarlierScene()) {
    dropFill();
    return;
  }
  createTime -= runtime().clock().deltaTime();
  if (createTime > 0) return;
  if (TransitionDirect != 0 && TransitionDirect != 1) return;
  const int batch = runtime().random().range(4, 8);
  if (TransitionDirect == 0) {
    if (maxCount - currentIdx <= 0) {
      bTransition = false;
      runtime().trace().event("transition", {{"phase", "covered"}});
      if (!sceneName.empty()) {
        startRoutine("changeScene", changeScene());
      } else {
        TransitionMode = 1;
        // A copy: the callback may replace itself.
        if (Callback fired = callback) fired();
      }
      return;
    }
    fillStep(batch);
  } else {
    if (currentIdx < 0) {
      for (const engine::ObjectHandle& tile : listImg)
        if (engine::SceneObject* t = tile.get()) runtime().destroy(*t);
      listImg.clear();
      bTransition = false;
      TransitionMode = 0;
      runtime().trace().event("transition", {{"phase", "clear"}});
      if (Callback fired = endcallback) fired();
      return;
    }
    revealStep(batch);
  }
  createTime = runtime().random().range(0.01f, 0.05f);
}

void TransitionScript::fillStep(int batch) {
  const int count = std::min(maxCount - currentIdx, batch);
  engine::SceneObject& overlay = mCanvas->object();
  engine::UIImage& picture = tileObject->requireComponent<engine::UIImage>();
  for (int k = 0; k < count; ++k) {
    if (currentIdx < 0 || currentIdx >= static_cast<int>(listShuffle.size()))
      throw engine::AccessError("transition fill: position " + std::to_string(currentIdx) +
                                " is outside the order of " + std::to_string(listShuffle.size()) + " tiles");
    const int p = listShuffle[static_cast<std::size_t>(currentIdx)];
    if (p < 0 || p >= static_cast<int>(ImagePos.size()))
      throw engine::AccessError("transition fill: tile " + std::to_string(p) + " has no position (grid of " +
                                std::to_string(ImagePos.size()) + ")");
    const int digit = runtime().random().range(1, kTileDigits + 1);
    // The template takes the picture's size, so the next grid is built for it.
    picture.sprite = tilePicture(digit);
    picture.setNativeSize();
    const engine::Vec2 at = ImagePos[static_cast<std::size_t>(p)];
    engine::SceneObject& tile = runtime().instantiate(*tileObject, {at.x, at.y, 0}, &overlay);
    listImg.push_back(tile.handle());
    ++currentIdx;
  }
}

void TransitionScript::revealStep(int batch) {
  for (int k = 0; k < batch && currentIdx >= 0; ++k) {
    const int count = static_cast<int>(listImg.size());
    if (currentIdx >= count) {
      runtime().log().error("TransitionScript", "no tile at index " + std::to_string(currentIdx) +
                                                    " (listImg holds " + std::to_string(count) +
                                                    "); revealing from the last tile");
      currentIdx = count - 1;
      return;
    }
    engine::SceneObject* tile = listImg[static_cast<std::size_t>(currentIdx)].get();
    if (!tile) {
      runtime().log().error("TransitionScript",
                            "tile " + std::to_string(currentIdx) + " of listImg was destroyed");
      --currentIdx;
      return;
    }
    tile->setActive(false);
    --currentIdx;
  }
}

engine::PictureRef TransitionScript::tilePicture(int digit) {
  // A missing or unreadable picture is none (the store reports an unreadable one once): the tile is still
  // laid.
  return runtime().resources().picture(tilePath(digit));
}

std::string TransitionScript::tilePath(int digit) {
  return "Transition" + std::to_string(digit);
}

engine::TimedRoutine TransitionScript::changeScene() {
  co_await WaitAPI::WaitForSeconds(runtime(), 0.1f);
  TransitionMode = 1;
  Singleton<GameManager>::Instance(runtime()).ChangeScene(sceneName);
}

void registerTransitionScript(engine::ComponentRegistry& registry) {
  registry.define<TransitionScript>("TransitionScript")
      .field("mCanvas", &TransitionScript::mCanvas)
      .field("tileObject", &TransitionScript::tileObject);
}

}  // namespace nail
