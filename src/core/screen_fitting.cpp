#include "core/screen_fitting.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime.hpp"

namespace nail {

namespace {

// The reference screen the scenes are authored for.
constexpr float kReferenceWidth = 1920;
constexpr float kReferenceHeight = 1080;
// MainCameraSize's base size, in world units.
constexpr float kBaseCameraSize = 5;

struct ScreenSize {
  float w, h;
};

ScreenSize screenOf(const engine::Component& c) {
  const engine::Screen& screen = c.runtime().screen();
  return {static_cast<float>(screen.width()), static_cast<float>(screen.height())};
}

// Equal within a relative 1e-6, or both within a few of the smallest floats of zero.
bool approximately(float a, float b) {
  const float tolerance =
      std::max(1e-6f * std::max(std::abs(a), std::abs(b)), 8 * std::numeric_limits<float>::denorm_min());
  return std::abs(b - a) < tolerance;
}

}  // namespace

// --- Fixed

int fixedHeightFor(int width, int height) {
  return static_cast<int>(static_cast<float>(height) / static_cast<float>(width) *
                          static_cast<float>(kFixedWidth));
}

bool fittingCanMake(int width, int height) {
  if (width < 1 || height < 1) return false;
  const int fixed = fixedHeightFor(width, height);
  return fixed >= 1 && fixed <= engine::Screen::kMaxSide;
}

void Fixed::onStart() {
  SetResolution();
}

void Fixed::onScreenResized() {
  SetResolution();
}

void Fixed::SetResolution() {
  const engine::Screen& screen = runtime().screen();
  const int height = fixedHeightFor(screen.width(), screen.height());
  const ScreenSize s = screenOf(*this);
  runtime().screen().requestResolution(kFixedWidth, height);
  // The requested resolution has the same shape, so the viewport is computed from the screen as it is.
  const float aspect = s.w / s.h;
  engine::Camera* camera = engine::Camera::main(runtime());
  if (!camera) throw engine::AccessError("Fixed: the scene has no main camera");
  if (aspect > kAspect16x9) {
    const float share = kAspect16x9 / aspect;
    camera->viewport = {(1 - share) * 0.5f, 0, share, 1};  // bars left and right
  } else {
    const float share = aspect / kAspect16x9;
    camera->viewport = {0, (1 - share) * 0.5f, 1, share};  // bars at top and bottom, none at 16:9
  }
}

// --- MainCameraSize

void MainCameraSize::onStart() {
  fit();
}

void MainCameraSize::onScreenResized() {
  fit();
}

void MainCameraSize::fit() {
  engine::Camera& camera = *mainCamera;
  if (!authoredSize_) authoredSize_ = camera.orthographicSize;
  const ScreenSize s = screenOf(*this);
  float size;
  if (s.w < kReferenceWidth && s.h < kReferenceHeight) {
    size = std::max(s.w / kReferenceWidth, s.h / kReferenceHeight) + kBaseCameraSize + weight;
  } else if (s.w > kReferenceWidth && s.h > kReferenceHeight) {
    size = std::max(kReferenceWidth / s.w, kReferenceHeight / s.h) + kBaseCameraSize + weight;
  } else {
    size = *authoredSize_;  // the reference screen, and screens larger one way and smaller the other
  }
  camera.orthographicSize = size;
}

// --- ScaleLimiter

void ScaleLimiter::onCreate() {
  scaler = engine::handleOf(getComponent<engine::Canvas>());
  SetMatchSize();
}

void ScaleLimiter::onScreenResized() {
  SetMatchSize();
}

void ScaleLimiter::SetMatchSize() {
  engine::Canvas& canvas = *scaler;
  const ScreenSize s = screenOf(*this);
  const float reference = canvas.referenceResolution.x / canvas.referenceResolution.y;
  // A screen wider than the reference scales by height, anything else by width.
  canvas.matchWidthOrHeight = reference < s.w / s.h ? 1.0f : 0.0f;
  canvas.place();
}

// --- CameraSizeUpdater

void CameraSizeUpdater::onCreate() {
  UpdateOrthographicSize();
}

void CameraSizeUpdater::onScreenResized() {
  UpdateOrthographicSize();
}

void CameraSizeUpdater::onUpdate() {
  // The game always runs here (there is no authoring preview), so only the switch decides.
  if (_isAlwaysUpdate) UpdateOrthographicSize();
}

void CameraSizeUpdater::UpdateOrthographicSize() {
  const ScreenSize s = screenOf(*this);
  const float aspect = s.h / s.w;
  if (approximately(aspect, _currentAspect)) return;
  _currentAspect = aspect;
  if (!_camera) _camera = engine::handleOf(getComponent<engine::Camera>());
  const float half = _baseHeight / _pixelPerUnit * 0.5f;
  const float base = _baseHeight / _baseWidth;
  float size = half;
  switch (_baseType) {
    case BaseType::Height:
      size = half;
      break;
    case BaseType::Width:
      size = half * (aspect / base);
      break;
    case BaseType::Both:
      // A screen relatively wider than the reference is limited by its height.
      size = base > aspect ? half : half * (aspect / base);
      break;
  }
  _camera->orthographicSize = size;
}

void registerScreenFitting(engine::ComponentRegistry& registry) {
  registry.define<Fixed>("Fixed").op("SetResolution", &Fixed::SetResolution);
  registry.define<MainCameraSize>("MainCameraSize")
      .field("mainCamera", &MainCameraSize::mainCamera)
      .field("weight", &MainCameraSize::weight);
  registry.define<ScaleLimiter>("ScaleLimiter").op("SetMatchSize", &ScaleLimiter::SetMatchSize);
  registry.define<CameraSizeUpdater>("CameraSizeUpdater")
      .field("_camera", &CameraSizeUpdater::_camera)
      .field("_baseType", &CameraSizeUpdater::_baseType)
      .field("_baseWidth", &CameraSizeUpdater::_baseWidth, engine::fieldcheck::length)
      .field("_baseHeight", &CameraSizeUpdater::_baseHeight, engine::fieldcheck::length)
      .field("_pixelPerUnit", &CameraSizeUpdater::_pixelPerUnit, engine::fieldcheck::length)
      .field("_isAlwaysUpdate", &CameraSizeUpdater::_isAlwaysUpdate)
      .op("UpdateOrthographicSize", &CameraSizeUpdater::UpdateOrthographicSize);
}

}  // namespace nail

namespace engine {

void FieldCodec<nail::CameraSizeUpdater::BaseType>::read(const Json& j,
                                                         nail::CameraSizeUpdater::BaseType& out,
                                                         LoadContext& ctx) {
  using BaseType = nail::CameraSizeUpdater::BaseType;
  if (j.is_string()) {
    const std::string& name = j.get_ref<const std::string&>();
    if (name == "Both") {
      out = BaseType::Both;
    } else if (name == "Width") {
      out = BaseType::Width;
    } else if (name == "Height") {
      out = BaseType::Height;
    } else {
      ctx.fail("expected \"Both\", \"Width\" or \"Height\", got \"" + name + "\"");
    }
    return;
  }
  if (j.is_number_integer() && j.get<long long>() >= 0 && j.get<long long>() <= 2) {
    out = static_cast<BaseType>(j.get<int>());
    return;
  }
  ctx.fail("expected \"Both\", \"Width\" or \"Height\" (or 0, 1, 2), got " + detail::jsonKind(j));
}

}  // namespace engine
