/*
 * Draws one frame of the scene in the runtime's Render phase and shows it in the Present phase.
 * When a frame is wanted, the scene tree is walked once into flat lists of sprites, cameras,
 * canvases and images, which are sorted and then drawn: each camera over the world sprites first,
 * the canvases on top. When no frame is wanted, canvases are still placed and the picture is
 * marked stale, so that a later capture draws afresh. Positions are worked out in y-up screen
 * pixels and turned into y-down device pixels last. Textures are made when a picture is first
 * drawn and remembered on the picture itself, while this class keeps the list it needs to free
 * them.
 */
#include "platform/renderer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/camera.hpp"
#include "platform/resources.hpp"
#include "platform/skeleton_view.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace engine {

namespace {

// Degrees in (-180, 180], with float noise around 0 taken as 0 so the device can use its unrotated draw.
float normalizedDegrees(float degrees) {
  // At most one turn is added or removed, so the result is in range only for inputs above -540 and
  // up to 540, which the difference of two normalized angles meets. 350 becomes -10, -190 becomes
  // 170, and -180 becomes 180.
  if (degrees > 180) degrees -= 360;
  if (degrees <= -180) degrees += 360;
  return std::abs(degrees) < 1e-3f ? 0.0f : degrees;
}

// Counter-clockwise for positive degrees in a y-up space, so it must be applied before toDevice
// flips y.
Vec2 rotated(Vec2 v, float degrees) {
  const float r = degrees * 3.14159265358979f / 180.0f;
  const float c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

bool finite(Vec2 v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

// Whether a quad of `size` at `centre`, turned by `degrees`, can reach into `area` (device pixels). Draws
// that cannot are skipped here, which also keeps absurd values (a runaway position) away from the device.
bool reaches(Vec2 centre, Vec2 size, float degrees, const PixelRect& area) {
  if (!finite(centre) || !finite(size) || !(size.x > 0) || !(size.y > 0)) return false;
  // A turned quad is tested by half its diagonal on both axes: 300 x 400 reaches 250 each way
  // whatever the angle. That may let a near miss through but never drops a visible quad. Unturned,
  // the exact halves 150 and 200 are used.
  const float reachX = degrees == 0 ? size.x / 2 : std::hypot(size.x, size.y) / 2;
  const float reachY = degrees == 0 ? size.y / 2 : reachX;
  return centre.x + reachX > static_cast<float>(area.x) &&
         centre.x - reachX < static_cast<float>(area.x + area.w) &&
         centre.y + reachY > static_cast<float>(area.y) &&
         centre.y - reachY < static_cast<float>(area.y + area.h);
}

}  // namespace

Renderer::Renderer(Runtime& runtime, RenderDevice& device) : runtime_(runtime), device_(device) {
  // Both callbacks capture this, so the destructor has to remove the two systems before the object
  // goes away.
  systemId_ = runtime_.addSystem(Phase::Render, "Renderer", [this] { renderPhase(); });
  // Shown last, so that screenshot hooks and end-of-frame waits still read the finished frame.
  presentSystemId_ = runtime_.addSystem(Phase::Present, "Renderer.present", [this] {
    // Set by draw(), so a skipped frame presents nothing, while a frame drawn only for a capture
    // is still shown.
    if (!presentPending_) return;
    presentPending_ = false;
    device_.present();
  });
}

Renderer::~Renderer() {
  runtime_.removeSystem(systemId_);
  runtime_.removeSystem(presentSystemId_);
  // Pictures can outlive the renderer. Clearing their device pointer makes the next renderer
  // upload them again instead of trusting a handle that is destroyed here; textureOf compares
  // device addresses, and a later device could get the same one.
  for (const OwnedTexture& t : textures_) {
    if (auto picture = t.picture.lock()) {
      picture->texture_ = {};
      picture->textureDevice_ = nullptr;
      picture->textureFailed_ = false;
    }
    device_.destroyTexture(t.texture);
  }
  // Still the none handle if no turned plain image was ever drawn, which the device ignores.
  device_.destroyTexture(white_);
}

Vec2 Renderer::toDevice(Vec2 screen) const {
  // With a 1920 x 1080 screen and a 960 x 540 output both factors are 0.5, so the screen point
  // (100, 1000) lands at (50, 40).
  return {screen.x * toDeviceX_, (static_cast<float>(runtime_.screen().height()) - screen.y) * toDeviceY_};
}

// --- The render phase

void Renderer::renderPhase() {
  const bool wanted = drawEveryFrame_ || frameRequested_;
  // Cleared before drawing, so a request made while draw() runs counts for the next frame.
  frameRequested_ = false;
  if (wanted) {
    draw();
    ++framesDrawn_;
    return;
  }
  // Canvas placement is part of the frame whether or not it is drawn: UI hit tests read it.
  const auto& roots = runtime_.roots();
  for (std::size_t i = 0; i < roots.size(); ++i)
    placeCanvases(*roots[i]);
  // Makes capture() draw again even if an earlier frame is still waiting to be presented.
  stale_ = true;
  ++framesSkipped_;
}

// The same canvases collect() places, in the same order: top-level canvases of active objects.
void Renderer::placeCanvases(SceneObject& o) {
  if (!o.activeSelf() || o.isDestroyed()) return;
  for (const auto& c : o.components())
    if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
      canvas->place();
      return;  // canvases below a canvas do not place themselves
    }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    placeCanvases(o.child(i));
}

// --- Collecting what to draw

void Renderer::collect(SceneObject& o, Walk walk) {
  if (!o.activeSelf() || o.isDestroyed()) return;
  const auto& components = o.components();
  // SIZE_MAX means this object opened no canvas, so there is no image range to close at the end.
  std::size_t startedCanvas = SIZE_MAX;
  if (walk == Walk::World)
    for (const auto& c : components)
      if (auto* canvas = dynamic_cast<Canvas*>(c.get())) {
        // Placed before anything below it is measured, so UI positions are this frame's screen pixels.
        canvas->place();
        // Under a disabled canvas the walk goes on as HiddenCanvas: UI images and skeletons are
        // left out and a nested canvas does not start one of its own, but sprites and cameras are
        // still collected.
        walk = canvas->enabled() ? Walk::Canvas : Walk::HiddenCanvas;
        if (walk == Walk::Canvas) {
          startedCanvas = canvases_.size();
          // The range starts empty and is closed after the children are walked. With 5 images
          // already listed and 3 added below this canvas, it covers indices 5 to 7 and endImage
          // becomes 8.
          canvases_.push_back(
              {canvas->sortingOrder, seq_++, images_.size(), images_.size(), canvas->viewClip()});
        }
        break;
      }
  for (const auto& c : components) {
    Component* p = c.get();
    if (!p->enabled()) continue;
    if (auto* sprite = dynamic_cast<SpriteRenderer*>(p)) {
      // World sprites are taken whatever the walk state, so one placed below a canvas is drawn by
      // the cameras, not with the UI.
      if (sprite->sprite) sprites_.push_back({sprite->sortingOrder, seq_++, sprite, nullptr});
    } else if (auto* camera = dynamic_cast<Camera*>(p)) {
      cameras_.push_back({camera->depth, seq_++, camera});
    } else if (auto* skeleton = dynamic_cast<SkeletonView*>(p)) {
      // In the world a skeleton is sorted among the sprites; under a canvas it takes its place
      // among the images and its sortingOrder is not used.
      if (walk == Walk::World) sprites_.push_back({skeleton->sortingOrder, seq_++, nullptr, skeleton});
      if (walk == Walk::Canvas) images_.push_back({nullptr, skeleton});
    } else if (walk == Walk::Canvas) {
      if (auto* image = dynamic_cast<UIImage*>(p)) {
        const UIRect* rect = o.getComponent<UIRect>();
        images_.push_back({image, nullptr, rect && rect->fillScreen});
      }
    }
  }
  // An object's own components are listed before its children's, so within a canvas children are
  // drawn over their parent and later siblings over earlier ones.
  for (std::size_t i = 0; i < o.childCount(); ++i)
    collect(o.child(i), walk);
  if (startedCanvas != SIZE_MAX) canvases_[startedCanvas].endImage = images_.size();
}

// --- Drawing

void Renderer::draw() {
  output_ = device_.outputSize();
  const Screen& screen = runtime_.screen();
  // toDevice and deviceArea read these factors, so they must be set before anything is drawn.
  toDeviceX_ = static_cast<float>(output_.w) / static_cast<float>(screen.width());
  toDeviceY_ = static_cast<float>(output_.h) / static_cast<float>(screen.height());
  drawCount_ = 0;
  stale_ = false;
  uploadedPixels_ = 0;
  // Done before textureOf can create textures for this frame, so those of dead pictures are given
  // up first.
  freeUnusedTextures();

  // The items hold raw pointers into the scene, which may be gone by the next frame; each draw
  // therefore rebuilds the lists from nothing.
  sprites_.clear();
  cameras_.clear();
  canvases_.clear();
  images_.clear();
  seq_ = 0;
  const auto& roots = runtime_.roots();
  for (std::size_t i = 0; i < roots.size(); ++i)
    collect(*roots[i], Walk::World);
  // Sorting on (order, scene sequence) keeps ties in scene order without a stable sort's scratch buffer.
  std::sort(sprites_.begin(), sprites_.end(), [](const SpriteItem& a, const SpriteItem& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  std::sort(cameras_.begin(), cameras_.end(), [](const CameraItem& a, const CameraItem& b) {
    return a.depth != b.depth ? a.depth < b.depth : a.seq < b.seq;
  });
  std::sort(canvases_.begin(), canvases_.end(), [](const CanvasItem& a, const CanvasItem& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });

  // A first camera over the whole screen clears the frame itself instead of clearing twice.
  bool firstClears = false;
  Color clear{0, 0, 0, 1};
  if (!cameras_.empty()) {
    const Camera& first = *cameras_.front().camera;
    const Rect r = first.pixelRect();
    // Clearing to the background equals the opaque fill drawCamera would make, even for a
    // half-transparent colour, as both replace what is there. A first camera with alpha 0 or a
    // smaller viewport leaves the clear black.
    firstClears = first.backgroundColor.a > 0 && r.x <= 0 && r.y <= 0 && r.x + r.w >= screen.width() &&
                  r.y + r.h >= screen.height();
    if (firstClears) clear = first.backgroundColor;
  }
  device_.beginFrame(clear);
  // Set only after beginFrame has returned, so a frame that failed to start is not marked for
  // presenting.
  presentPending_ = true;
  for (std::size_t i = 0; i < cameras_.size(); ++i)
    drawCamera(*cameras_[i].camera, i == 0 && firstClears);

  for (const CanvasItem& canvas : canvases_) {
    // A canvas without a clip passes an empty optional, which also lifts the clip left by the last
    // camera or canvas.
    const std::optional<PixelRect> clip =
        canvas.clip ? std::optional<PixelRect>(deviceArea(*canvas.clip)) : std::nullopt;
    if (clip && (clip->w <= 0 || clip->h <= 0)) continue;  // a view of no size shows nothing of it
    device_.setClip(clip);
    for (std::size_t i = canvas.firstImage; i < canvas.endImage; ++i) {
      // An image that fills the screen is drawn past the canvas's clip, which is put back at once
      // for the images after it.
      if (images_[i].image && images_[i].fillsScreen && clip) {
        device_.setClip(std::nullopt);
        drawImage(*images_[i].image);
        device_.setClip(clip);
      } else if (images_[i].image)
        drawImage(*images_[i].image);
      else
        drawSkeleton(*images_[i].skeleton, images_[i].skeleton->skeletonToWorld(),
                     clip ? *clip : PixelRect{0, 0, output_.w, output_.h});
    }
  }
}

PixelRect Renderer::deviceArea(const Rect& r) const {
  const auto screenH = static_cast<float>(runtime_.screen().height());
  // Edges are rounded, not sizes, so neighbouring viewports meet without a gap or overlap. At
  // factor 1, a 101 pixel screen split at 50.5 gives 0 to 51 and 51 to 101. The top edge comes
  // from the rectangle's upper y because y is flipped.
  const int left = static_cast<int>(std::lround(r.x * toDeviceX_));
  const int right = static_cast<int>(std::lround((r.x + r.w) * toDeviceX_));
  const int top = static_cast<int>(std::lround((screenH - (r.y + r.h)) * toDeviceY_));
  const int bottom = static_cast<int>(std::lround((screenH - r.y) * toDeviceY_));
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  // Cut to the output: left -10 and right 30 give x 0 and width 30. A rectangle wholly outside
  // gets a side of 0, which callers take as nothing to draw.
  return {x0, y0, std::max(0, std::min(right, output_.w) - x0),
          std::max(0, std::min(bottom, output_.h) - y0)};
}

void Renderer::drawCamera(const Camera& camera, bool cleared) {
  const Rect r = camera.pixelRect();
  const PixelRect area = deviceArea(r);
  if (area.w <= 0 || area.h <= 0) return;
  device_.setClip(area);
  // A background with alpha 0 is not filled, so the camera draws over what earlier cameras left.
  if (!cleared && camera.backgroundColor.a > 0) {
    device_.fillRect({.centre = {static_cast<float>(area.x) + static_cast<float>(area.w) / 2,
                                 static_cast<float>(area.y) + static_cast<float>(area.h) / 2},
                      .size = {static_cast<float>(area.w), static_cast<float>(area.h)},
                      .color = camera.backgroundColor,
                      .blend = Blend::Opaque});
    ++drawCount_;
  }
  const float k = camera.pixelsPerUnit();
  // Without a positive scale no sprite can be placed, but the background above has already been
  // filled.
  if (k <= 0) return;
  const SceneObject& eye = camera.object();
  const Vec3 eyePosition = eye.position();
  const Quat eyeRotation = eye.rotation();
  const Quat toView = eyeRotation.inverse();
  const float eyeDegrees = eyeRotation.eulerZ();
  const Vec2 viewCentre{r.x + r.w / 2, r.y + r.h / 2};

  // World to screen pixels for skeleton views: about the eye, turned against it, scaled, into the viewport.
  const Affine2 worldToScreen = Affine2::fromParts(viewCentre, -eyeDegrees, {k, k}) *
                                Affine2::fromParts({-eyePosition.x, -eyePosition.y}, 0, {1, 1});
  for (const SpriteItem& item : sprites_) {
    if (item.skeleton) {
      drawSkeleton(*item.skeleton, worldToScreen * item.skeleton->skeletonToWorld(), area);
      continue;
    }
    const SpriteRenderer& sr = *item.sprite;
    const Color tint = sr.color;
    if (!(tint.a > 0)) continue;
    const Picture& picture = *sr.sprite;
    const SceneObject& o = sr.object();
    const Vec3 scale = o.lossyScale();
    // The view's z is not used: what covers what depends on sortingOrder and scene order alone.
    const Vec3 view = toView.rotate(o.position() - eyePosition);
    const Vec2 centre = toDevice({viewCentre.x + view.x * k, viewCentre.y + view.y * k});
    // Sides are made positive because the device draws nothing for a negative one; a negative
    // scale is passed on as a flip instead. A picture 2 wide at scale -3 with k = 50 is 300 screen
    // pixels wide and mirrored.
    const Vec2 size{std::abs(static_cast<float>(picture.width()) * scale.x) * k * toDeviceX_,
                    std::abs(static_cast<float>(picture.height()) * scale.y) * k * toDeviceY_};
    const float degrees = normalizedDegrees(o.rotation().eulerZ() - eyeDegrees);
    // Tested before textureOf, so a picture is not uploaded until it can first be seen.
    if (!reaches(centre, size, degrees, area)) continue;
    const TextureHandle texture = textureOf(sr.sprite);
    if (texture.isNone()) continue;
    // A flip flag and a negative scale on the same axis cancel out. The cheaper opaque copy needs
    // both an opaque picture and a tint of full alpha, or what lies behind would be lost.
    device_.drawQuad({.texture = texture,
                      .centre = centre,
                      .size = size,
                      .rotationDegrees = -degrees,  // the device turns clockwise, the world counter-clockwise
                      .tint = tint,
                      .flipX = sr.flipX != (scale.x < 0),
                      .flipY = sr.flipY != (scale.y < 0),
                      .blend = picture.opaque() && tint.a >= 1 ? Blend::Opaque : Blend::Alpha});
    ++drawCount_;
  }
}

// Repeats the placement maths of drawCamera, so the two must change together. It works out its own
// scale factors because the stored ones date from the last draw. Texture and tint keep their
// defaults, and the result is not tested against the viewport.
QuadDraw Renderer::spriteQuad(const Camera& camera, const SpriteRenderer& sr) const {
  const PixelSize output = device_.outputSize();
  const Screen& screen = runtime_.screen();
  const float k = camera.pixelsPerUnit();
  // The default quad has size 0, which callers can read as nothing to show; the check also keeps
  // the divisions below from dividing by zero.
  if (!sr.sprite || k <= 0 || screen.width() <= 0 || screen.height() <= 0) return {};
  const float toX = static_cast<float>(output.w) / static_cast<float>(screen.width());
  const float toY = static_cast<float>(output.h) / static_cast<float>(screen.height());
  const Rect r = camera.pixelRect();
  const SceneObject& eye = camera.object();
  const Quat eyeRotation = eye.rotation();
  const float eyeDegrees = eyeRotation.eulerZ();
  const SceneObject& o = sr.object();
  const Vec3 scale = o.lossyScale();
  const Vec3 view = eyeRotation.inverse().rotate(o.position() - eye.position());
  const Vec2 at{r.x + r.w / 2 + view.x * k, r.y + r.h / 2 + view.y * k};
  const Picture& picture = *sr.sprite;
  return {.centre = {at.x * toX, (static_cast<float>(screen.height()) - at.y) * toY},
          .size = {std::abs(static_cast<float>(picture.width()) * scale.x) * k * toX,
                   std::abs(static_cast<float>(picture.height()) * scale.y) * k * toY},
          .rotationDegrees = -normalizedDegrees(o.rotation().eulerZ() - eyeDegrees),
          .flipX = sr.flipX != (scale.x < 0),
          .flipY = sr.flipY != (scale.y < 0)};
}

void Renderer::drawImage(const UIImage& image) {
  const Color tint = image.color;
  if (!(tint.a > 0)) return;
  const Rect r = image.screenRect();
  if (!(r.w > 0) || !(r.h > 0)) return;
  const SceneObject& o = image.object();
  const float degrees = normalizedDegrees(o.rotation().eulerZ());
  Vec2 centre{r.x + r.w / 2, r.y + r.h / 2};
  if (degrees != 0) {
    // The rectangle turns about its pivot, which is the object's position.
    const Vec3 pivot = o.position();
    // Turned in screen pixels, before the two axes are scaled separately. A centre at (150, 100)
    // turned 90 degrees about the pivot (100, 100) moves to (100, 150).
    centre = Vec2{pivot.x, pivot.y} + rotated(centre - Vec2{pivot.x, pivot.y}, degrees);
  }
  const Vec2 at = toDevice(centre);
  const Vec2 size{r.w * toDeviceX_, r.h * toDeviceY_};
  // Tested against the whole output, not the canvas's clip, which the device applies itself.
  if (!reaches(at, size, degrees, {0, 0, output_.w, output_.h})) return;
  const Vec3 scale = o.lossyScale();
  // Fills are axis-aligned, so a turned image without a picture goes on to a quad of the one-pixel
  // white texture, coloured by the tint.
  if (!image.sprite && degrees == 0) {
    device_.fillRect(
        {.centre = at, .size = size, .color = tint, .blend = tint.a >= 1 ? Blend::Opaque : Blend::Alpha});
    ++drawCount_;
    return;
  }
  const TextureHandle texture = image.sprite ? textureOf(image.sprite) : whiteTexture();
  if (texture.isNone()) return;
  const bool opaque = image.sprite ? image.sprite->opaque() : true;
  device_.drawQuad({.texture = texture,
                    .centre = at,
                    .size = size,
                    .rotationDegrees = -degrees,
                    .tint = tint,
                    .flipX = scale.x < 0,
                    .flipY = scale.y < 0,
                    .blend = opaque && tint.a >= 1 ? Blend::Opaque : Blend::Alpha});
  ++drawCount_;
}

// The toScreen transform must end in y-up screen pixels, while area is in device pixels. Cameras
// pass their world-to-screen transform times the skeleton's; canvases pass the skeleton's alone,
// since their world positions already are screen pixels.
void Renderer::drawSkeleton(SkeletonView& view, const Affine2& toScreen, const PixelRect& area) {
  if (!(view.color.a > 0)) return;
  for (const SkeletonView::Drawn& d : view.drawList()) {
    if (!(d.tint.a > 0)) continue;
    const Picture& picture = *d.picture;
    const Affine2 m = toScreen * d.transform;
    // A quad holds rotation and scale per axis; a sheared transform (a non-uniform scale under a turned
    // parent) is drawn with its axis lengths.
    const float degrees = normalizedDegrees(m.rotationDegrees());
    // The transform's translation is taken as the picture's centre, so d.transform has to be about
    // the middle of the picture.
    const Vec2 centre = toDevice({m.tx, m.ty});
    const Vec2 size{static_cast<float>(picture.width()) * m.scaleX() * toDeviceX_,
                    static_cast<float>(picture.height()) * m.scaleY() * toDeviceY_};
    if (!reaches(centre, size, degrees, area)) continue;
    const TextureHandle texture = textureOf(d.picture);
    if (texture.isNone()) continue;
    device_.drawQuad({.texture = texture,
                      .centre = centre,
                      .size = size,
                      .rotationDegrees = -degrees,
                      .tint = d.tint,
                      .flipY = m.determinant() < 0,  // a mirrored transform: the x axis turns, y flips
                      .blend = picture.opaque() && d.tint.a >= 1 ? Blend::Opaque : Blend::Alpha});
    ++drawCount_;
  }
}

// --- Textures

TextureHandle Renderer::textureOf(const std::shared_ptr<const Picture>& picture) {
  const Picture& p = *picture;
  // What is remembered counts only for this device. A failure is kept too, so a picture that
  // cannot be drawn is reported once and not every frame. A handle the device dropped, as after an
  // off-screen resize, falls through to a new upload.
  if (p.textureDevice_ == &device_) {
    if (p.textureFailed_) return {};
    if (device_.isValid(p.texture_)) {
      // A picture changed in code (paint) sends only its changed rectangle, once before it is drawn.
      uploadChanges(p);
      return p.texture_;
    }
  }
  p.textureDevice_ = &device_;
  p.texture_ = {};
  try {
    p.texture_ = device_.createTexture(p.loadedImage());
  } catch (const std::exception& e) {
    p.textureFailed_ = true;
    runtime_.reportError("Renderer", "picture '" + p.path() + "' cannot be drawn: " + e.what());
    return {};
  }
  p.textureFailed_ = false;
  // The whole current image was just uploaded, so changes noted before are already in the texture.
  p.changed_ = {};
  // The entry does not keep the picture alive; freeUnusedTextures destroys the texture once the
  // picture has expired.
  textures_.push_back({picture, p.texture_});
  // The texture holds the pixels now; a store picture nobody reads lets its copy go (15 MB over the game).
  p.releasePixels();
  return p.texture_;
}

void Renderer::uploadChanges(const Picture& p) {
  // An empty rectangle means nothing has changed since the last upload. If the texture is not live
  // on this device the changes stay noted, and textureOf covers them by sending the whole image.
  if (p.changed_.w <= 0 || p.changed_.h <= 0 || p.textureDevice_ != &device_ || !device_.isValid(p.texture_))
    return;
  const PixelRect area = p.changed_;
  p.changed_ = {};
  device_.updateTexture(p.texture_, p.image(), area);
  // Widened before multiplying, so a large area cannot overflow int.
  uploadedPixels_ += static_cast<long long>(area.w) * area.h;
}

TextureHandle Renderer::whiteTexture() {
  // Made on first use, and again after the device has dropped its textures.
  if (white_.isNone() || !device_.isValid(white_))
    white_ = device_.createTexture(Image(1, 1, {255, 255, 255, 255}));
  return white_;
}

void Renderer::freeUnusedTextures() {
  std::erase_if(textures_, [this](const OwnedTexture& t) {
    // Kept while its picture lives and the device still holds it (a resized off-screen device drops all).
    if (!t.picture.expired() && device_.isValid(t.texture)) return false;
    // For an entry the device has already dropped this does nothing; textureOf adds a fresh entry
    // if the picture is drawn again.
    device_.destroyTexture(t.texture);
    return true;
  });
}

// --- Reading back

void Renderer::capture(Image& frame) {
  // Pixels can be read only between beginFrame and present, so a frame already shown or skipped is
  // drawn anew. That draw leaves a present pending, and the next Present phase shows it.
  if (!presentPending_ || stale_) draw();
  device_.readPixels(frame);
}

Image Renderer::capture() {
  Image frame;
  capture(frame);
  return frame;
}

}  // namespace engine
