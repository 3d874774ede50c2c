// The scene renderer: draws the cameras' worlds (sprites by sorting order) and then the canvases, through a
// RenderDevice, once per frame in the runtime's render phase, and shows the frame at the end of the frame.
//
//   engine::Renderer renderer(runtime, device);   // registers its systems with the runtime
//   ...
//   engine::Image frame = renderer.capture();     // the frame drawn last (after the render phase)
//
// Each frame starts black, so what no camera covers shows as bars; every active camera in ascending depth
// (equal depths in scene order) clears its viewport with its background colour and draws the sprites of
// active objects in ascending sorting order (equal orders in scene order, depth-first); then every canvas in
// ascending sorting order (equal orders in scene order) draws its images in hierarchy order, parents before
// children. Skeleton views draw their pictures with the sprites (by their sorting order) or, under a canvas,
// with the images (in hierarchy order). Screen pixels are mapped onto the device's output,
// so a device of another size than the screen shows the same picture scaled. Textures are made
// from pictures on first draw, kept on the picture, and freed when the picture goes or the renderer does.
// Fully opaque pictures at full alpha draw without blending, draws that cannot reach the viewport are skipped
// before the device sees them, and UI images outside any canvas are not drawn. Drawing allocates nothing in a
// scene that does not change. A picture changed in code (Picture::markChanged, as paint surfaces do) has only
// its changed rectangle sent to its texture, once a frame.
//
// Drawing on demand (setDrawEveryFrame(false), what a headless host does): the render phase then draws only
// when the frame will be read, i.e. requestFrame() was called earlier in the frame (a screenshot due, a photo
// about to be taken); any other frame only places the canvases, as drawing would, and leaves the device
// alone. A capture() of a frame that was not drawn draws it then, from the scene as it stands. Nothing the
// game can observe depends on whether a frame was drawn, so the trace is the same either way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/image.hpp"
#include "platform/render_device.hpp"
#include "platform/runtime.hpp"

namespace engine {

class Camera;
class Canvas;
class Picture;
class SkeletonView;
class SpriteRenderer;
class UIImage;
struct Affine2;

class Renderer {
 public:
  // Draws into `device` every frame of `runtime`; both must outlive the renderer. The host hands it to
  // the runtime (RuntimeServices::renderer).
  Renderer(Runtime& runtime, RenderDevice& device);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws the scene now (the render system calls this); the frame is shown at the end of the frame.
  void draw();
  // Whether the render phase draws every frame (the default) or only frames asked for (requestFrame) and
  // frames read back (capture).
  void setDrawEveryFrame(bool every) { drawEveryFrame_ = every; }
  bool drawsEveryFrame() const { return drawEveryFrame_; }
  // Asks for this frame's render phase to draw, when drawing on demand (before the render phase; a reader
  // of the finished frame calls this when it knows in advance).
  void requestFrame() { frameRequested_ = true; }
  // Frames the render phase drew, and frames it left undrawn (benchmarks and tests).
  std::int64_t framesDrawn() const { return framesDrawn_; }
  std::int64_t framesSkipped() const { return framesSkipped_; }
  // The frame drawn last, read back from the device: within a frame after the render phase (screenshot hooks,
  // end-of-frame waits) the frame being finished; between frames, once it has been shown, the scene as it now
  // stands, drawn again.
  Image capture();
  // The same into `frame`, reusing its storage when it has the device's size.
  void capture(Image& frame);
  // Sends the changed rectangle of a picture changed in code (paint) to its texture now, when it has one on
  // this device; drawing does this itself, once a frame.
  void uploadChanges(const Picture& picture);
  // Draw calls of the last frame (benchmarks and tests).
  int lastDrawCount() const { return drawCount_; }
  // Texture pixels sent for changed pictures (paint) in the last frame.
  long long lastUploadedPixels() const { return uploadedPixels_; }
  RenderDevice& device() { return device_; }
  // Where `sprite` lands when `camera` draws it now, in the device's output pixels, as drawing would place
  // it (texture, tint and blend left out); a sprite without a picture or a camera that shows nothing gives a
  // quad of no size.
  QuadDraw spriteQuad(const Camera& camera, const SpriteRenderer& sprite) const;

 private:
  // A sprite or a skeleton view of the world (exactly one of the two is set).
  struct SpriteItem {
    int order;
    std::uint32_t seq;
    SpriteRenderer* sprite;
    SkeletonView* skeleton;
  };
  // An image or a skeleton view under a canvas (exactly one of the two is set).
  struct UIItem {
    UIImage* image;
    SkeletonView* skeleton;
    bool fillsScreen = false;  // drawn over the whole screen, past its canvas's view clip
  };
  struct CameraItem {
    int depth;
    std::uint32_t seq;
    Camera* camera;
  };
  struct CanvasItem {
    int order;
    std::uint32_t seq;
    std::size_t firstImage, endImage;  // its range of images_
    std::optional<Rect> clip;          // screen pixels; none: the whole screen
  };
  struct OwnedTexture {
    std::weak_ptr<const Picture> picture;
    TextureHandle texture;
  };
  enum class Walk { World, Canvas, HiddenCanvas };

  // The render phase: draws, or when drawing on demand and nobody asked, only places the canvases.
  void renderPhase();
  void placeCanvases(SceneObject& object);
  void collect(SceneObject& object, Walk walk);
  void drawCamera(const Camera& camera, bool cleared);
  // A rectangle of screen pixels as device pixels, cut to the output.
  PixelRect deviceArea(const Rect& r) const;
  void drawImage(const UIImage& image);
  // Draws the view's pictures through `toScreen` (skeleton units to screen pixels), within `area`.
  void drawSkeleton(SkeletonView& view, const Affine2& toScreen, const PixelRect& area);
  // The picture's texture on this device, made on first use; none when the device refused it.
  TextureHandle textureOf(const std::shared_ptr<const Picture>& picture);
  TextureHandle whiteTexture();
  void freeUnusedTextures();
  Vec2 toDevice(Vec2 screen) const;

  Runtime& runtime_;
  RenderDevice& device_;
  int systemId_ = 0;
  int presentSystemId_ = 0;
  int drawCount_ = 0;
  long long uploadedPixels_ = 0;
  bool presentPending_ = false;
  bool drawEveryFrame_ = true;
  bool frameRequested_ = false;
  // The device holds a frame older than this frame's render phase (drawn before it, or not drawn at all).
  bool stale_ = false;
  std::int64_t framesDrawn_ = 0;
  std::int64_t framesSkipped_ = 0;
  // Screen pixels to device pixels, per axis.
  float toDeviceX_ = 1, toDeviceY_ = 1;
  PixelSize output_;

  // Per-frame lists, kept between frames so that a steady scene allocates nothing.
  std::vector<SpriteItem> sprites_;
  std::vector<CameraItem> cameras_;
  std::vector<CanvasItem> canvases_;
  std::vector<UIItem> images_;
  std::uint32_t seq_ = 0;

  std::vector<OwnedTexture> textures_;
  TextureHandle white_;
};

}  // namespace engine
