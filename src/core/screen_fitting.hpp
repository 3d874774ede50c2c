// Screen fitting: components that adapt a scene authored for the 1920 x 1080 landscape screen to the
// device's screen when the scene starts, and again whenever the screen's size changes (a phone turned, a
// window resized), so that a turned screen shows what a scene started on it would.
//
//   {"type": "Fixed"}                                     on the main camera: 16:9 viewport with bars
//   {"type": "MainCameraSize", "mainCamera": "Main Camera", "weight": 0}
//   {"type": "ScaleLimiter"}                              beside a Canvas: scale by width or by height
//   {"type": "CameraSizeUpdater", "_baseType": "Width", "_baseWidth": 1920, "_baseHeight": 1080}
//
// All figures are single-precision floats, as the layouts were tuned with them; W and H are the screen's
// width and height in pixels, read once at the start of each operation.
#pragma once

#include <optional>

#include "platform/camera.hpp"
#include "platform/handle.hpp"
#include "platform/registry.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace nail {

// 16/9 as the float the layouts compare with.
inline constexpr float kAspect16x9 = 1.7777778f;
// Width of the resolution Fixed asks for, in pixels.
inline constexpr int kFixedWidth = 1920;

// The height Fixed asks for on a `width` x `height` screen: H / W * 1920, truncated.
int fixedHeightFor(int width, int height);
// Whether fitting can make a screen of this size: the resolution Fixed asks for has 1 .. 16384 rows (a screen
// much wider than tall asks for none, one much taller than wide for more than any screen has). The command
// line and the input file refuse the others.
bool fittingCanMake(int width, int height);

// Asks for a 1920-pixel-wide screen of the device's shape and keeps the main camera to a centred 16:9
// viewport, with bars left and right or at top and bottom.
class Fixed : public engine::Component {
 public:
  // Requests 1920 x (H / W * 1920, truncated) and sets the main camera's viewport. Throws AccessError
  // without a main camera (after the request).
  void SetResolution();

 protected:
  void onStart() override;
  void onScreenResized() override;
};

// Sets an orthographic camera's size from the screen size and the 1920 x 1080 reference: between 5 + weight
// and 6 + weight on screens smaller or larger than the reference on both sides, unchanged on any other.
class MainCameraSize : public engine::Component {
 public:
  engine::Handle<engine::Camera> mainCamera;
  // Added to the computed size, in world units.
  float weight = 0;

 protected:
  void onStart() override;
  void onScreenResized() override;

 private:
  // The camera's size as authored, which the reference screen and the mixed ones keep; read at the first fit.
  std::optional<float> authoredSize_;

  void fit();
};

// Makes its object's canvas scale by height on screens wider than its reference resolution and by width
// otherwise, so that the reference layout always stays on screen.
class ScaleLimiter : public engine::Component {
 public:
  // The canvas (scaler) of its own object, found when the component is created.
  engine::Handle<engine::Canvas> scaler;

  // Sets the canvas's match factor (1 by height, 0 by width) for the current screen.
  void SetMatchSize();

 protected:
  void onCreate() override;
  void onScreenResized() override;
};

// Keeps an orthographic camera's size such that a reference area, in pixels at `_pixelPerUnit` pixels per
// world unit, fits the screen by its width, its height or both; recomputed only when the screen's aspect
// changes.
class CameraSizeUpdater : public engine::Component {
 public:
  enum class BaseType { Both = 0, Width = 1, Height = 2 };

  // The camera to size; none takes the camera of its own object at the first update that changes something.
  engine::Handle<engine::Camera> _camera;
  BaseType _baseType = BaseType::Both;
  float _baseWidth = 1280;   // pixels
  float _baseHeight = 1920;  // pixels
  float _pixelPerUnit = 100;
  // Also re-checks every frame (screens that turn or windows that resize).
  bool _isAlwaysUpdate = false;
  // The aspect (H / W) the size was last computed for; 0 before the first time.
  float _currentAspect = 0;

  // Sizes the camera for the current aspect unless it was already sized for it. Throws AccessError when
  // there is no camera, after remembering the aspect (so it does not retry until the aspect changes).
  void UpdateOrthographicSize();

 protected:
  void onCreate() override;
  void onUpdate() override;
  void onScreenResized() override;
};

// Registers Fixed, MainCameraSize, ScaleLimiter and CameraSizeUpdater with their fields and operations.
void registerScreenFitting(engine::ComponentRegistry& registry);

}  // namespace nail

namespace engine {
// "_baseType" is written "Both", "Width" or "Height" (or 0, 1, 2).
template <>
struct FieldCodec<nail::CameraSizeUpdater::BaseType> {
  static void read(const Json& j, nail::CameraSizeUpdater::BaseType& out, LoadContext& ctx);
  static void remap(nail::CameraSizeUpdater::BaseType&, const CloneMap&) {}
};
}  // namespace engine
