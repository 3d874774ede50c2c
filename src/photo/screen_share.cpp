#include "photo/screen_share.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/result_view.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "core/wait_api.hpp"
#include "platform/app.hpp"
#include "platform/camera.hpp"
#include "platform/errors.hpp"
#include "platform/gallery.hpp"
#include "platform/image.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

// The direct child of `parent` named `name`, hidden or not; nullptr when none.
engine::SceneObject* directChild(engine::SceneObject* parent, const std::string& name) {
  if (!parent) return nullptr;
  for (std::size_t i = 0; i < parent->childCount(); ++i)
    if (parent->child(i).name() == name) return &parent->child(i);
  return nullptr;
}

engine::ObjectHandle handleOf(engine::SceneObject* object) {
  return object ? object->handle() : engine::ObjectHandle();
}

// The object behind an authored or looked-up reference; a missing one is an error naming the field.
engine::SceneObject& require(const engine::ObjectHandle& handle, const char* field) {
  engine::SceneObject* object = handle.get();
  if (!object) throw engine::AccessError(std::string("ScreenShare.") + field + " is empty or destroyed");
  return *object;
}

ResultView& resultOf(const engine::ObjectHandle& manager) {
  return require(manager, "MainGameManager").requireComponent<ResultView>();
}

}  // namespace

void ScreenShare::onStart() {
  engine::SceneObject* panel = cameraObject.get();
  photoObject = handleOf(directChild(panel, "Photo"));
  photoImageObject = handleOf(directChild(photoObject.get(), "Image"));
  popupGalleryObject = handleOf(directChild(panel, "PopupGallery"));
  flashObject = handleOf(directChild(panel, "Flash"));
  flashImage = engine::handleOf(flashObject ? flashObject->getComponent<engine::UIImage>() : nullptr);
}

void ScreenShare::CameraButton(int param) {
  switch (param) {
    case kTakePhoto:
      // The photo waits for the result's tiles to go, or it would show them.
      if (Singleton<TransitionScript>::Instance(runtime()).getTransition()) break;
      resultOf(MainGameManager).hideResult();
      startRoutine("ScreenShare.Flash", Flash());
      _willTakeScreenShot = true;
      // A headless run draws only the frames that are read: this frame is.
      if (engine::Renderer* renderer = runtime().renderer()) renderer->requestFrame();
      break;
    case kSave:
      startRoutine("ScreenShare.TakeScreenShot", TakeScreenShot());
      break;
    case kShare:
      startRoutine("ScreenShare.TakeScreenShare", TakeScreenShare());
      break;
    case kClose: {
      engine::SceneObject* notice = popupGalleryObject.get();
      if (notice && notice->activeSelf()) {
        notice->setActive(false);
        break;
      }
      // The picture goes with the panel: nothing shows it any more once the image lets go of it.
      texture2D.reset();
      if (engine::SceneObject* image = photoImageObject.get())
        if (auto* ui = image->getComponent<engine::UIImage>()) ui->sprite.reset();
      require(cameraObject, "cameraObject").setActive(false);
      resultOf(MainGameManager).showResult();
      break;
    }
    default:
      break;
  }
}

engine::TimedRoutine ScreenShare::Flash() {
  // One wait object serves every step.
  const engine::WaitForEndOfFrame& endOfFrame = WaitAPI::WaitForEndOfFrame;
  const engine::Color colour = flashImage->color;
  Singleton<SoundManager>::Instance(runtime()).Play("camera");
  require(flashObject, "flashObject").setActive(true);
  flashImage->color = {colour.r, colour.g, colour.b, 0.5f};
  co_await endOfFrame;
  flashImage->color.a = 1.0f;
  co_await endOfFrame;
  for (int i = 0; i < 3; ++i) {
    flashImage->color.a = 0.75f - 0.25f * static_cast<float>(i);
    co_await endOfFrame;
  }
  require(flashObject, "flashObject").setActive(false);
}

void ScreenShare::onAfterRender() {
  // Runs once the camera (and the canvases over it) have drawn this frame, before it is shown.
  if (!_willTakeScreenShot) return;
  _willTakeScreenShot = false;
  if (!CaptureScreen()) {
    // A photo that was not kept is not shown as if it were: the result comes back as it was.
    resultOf(MainGameManager).showResult();
    return;
  }
  require(cameraObject, "cameraObject").setActive(true);
  require(photoObject, "photoObject").setActive(true);
}

ScreenShare::ViewArea ScreenShare::viewArea(engine::PixelSize output) {
  const engine::Camera* camera = engine::Camera::main(runtime());
  const engine::PixelSize screen = runtime().screen().size();
  if (!camera || screen.w <= 0 || screen.h <= 0) return {0, 0, output.w, output.h};
  const engine::Rect r = camera->pixelRect();
  const float kx = static_cast<float>(output.w) / static_cast<float>(screen.w);
  const float ky = static_cast<float>(output.h) / static_cast<float>(screen.h);
  // Image rows run from the top; the view's rectangle is from the bottom.
  const int left = std::clamp(static_cast<int>(std::lround(r.x * kx)), 0, output.w);
  const int right = std::clamp(static_cast<int>(std::lround((r.x + r.w) * kx)), left, output.w);
  const int top = std::clamp(static_cast<int>(std::lround((static_cast<float>(screen.h) - (r.y + r.h)) * ky)),
                             0, output.h);
  const int bottom =
      std::clamp(static_cast<int>(std::lround((static_cast<float>(screen.h) - r.y) * ky)), top, output.h);
  if (right - left < 1 || bottom - top < 1) return {0, 0, output.w, output.h};
  return {left, top, right - left, bottom - top};
}

bool ScreenShare::CaptureScreen() {
  engine::Renderer* renderer = runtime().renderer();
  if (!renderer)
    throw engine::AccessError("ScreenShare: this run draws nothing, so there is no screen to read");
  const engine::PixelSize output = renderer->device().outputSize();
  engine::Image frame(output.w, output.h);
  renderer->capture(frame);
  // The photo is the game's view, not the bars around it: the same picture whatever the screen's shape.
  const ViewArea view = viewArea(output);
  const int w = view.w, h = view.h;
  engine::Image picture(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      engine::Rgba8 p = frame.pixel(view.x + x, view.y + y);
      p.a = 255;  // an RGB picture: the frame's colours, opaque
      picture.setPixel(x, y, p);
    }

  engine::AppServices& app = runtime().app();
  filePath = (std::filesystem::path(app.cacheDir()) / kTempFileName).string();
  if (!app.writeFileAtomic(filePath, engine::encodePng(picture, engine::kFramePng))) {
    runtime().log().error("photo", "the photo could not be kept in the cache, so it is not shown");
    filePath.clear();
    return false;
  }

  texture2D = std::make_shared<const engine::Picture>("", std::move(picture));
  require(photoObject, "photoObject").requireComponent<engine::UIRect>().size = {0.67f * w, 0.67f * h};
  engine::SceneObject& image = require(photoImageObject, "photoImageObject");
  image.requireComponent<engine::UIRect>().size = {0.64f * w, 0.65f * h};
  image.requireComponent<engine::UIImage>().sprite = texture2D;
  return true;
}

std::string ScreenShare::galleryFileName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "Screenshot_%04d%02d%02d-%02d%02d%02d_Nail.png", year, month, day, hour,
                minute, second);
  return name;
}

engine::TimedRoutine ScreenShare::TakeScreenShot() {
  co_await WaitAPI::WaitForEndOfFrame;
  if (!texture2D) throw engine::AccessError("ScreenShare: there is no photo to save");
  const engine::LocalTime now = runtime().app().localTime();
  engine::Gallery& gallery = engine::Gallery::of(runtime());
  const engine::GalleryPermission outcome =
      gallery.savePicture(texture2D->image(), kAlbum,
                          galleryFileName(now.year, now.month, now.day, now.hour, now.minute, now.second));
  if (outcome == engine::GalleryPermission::Granted) {
    require(popupGalleryObject, "popupGalleryObject").setActive(true);
  } else if (gallery.canOpenSettings()) {
    gallery.openSettings();
  }
}

engine::TimedRoutine ScreenShare::TakeScreenShare() {
  co_await WaitAPI::WaitForEndOfFrame;
  engine::ShareSheet::of(runtime()).share({.files = {filePath}, .subject = "", .text = ""});
}

void registerScreenShare(engine::ComponentRegistry& registry) {
  registry.define<ScreenShare>("ScreenShare")
      .field("cameraObject", &ScreenShare::cameraObject)
      .field("MainGameManager", &ScreenShare::MainGameManager)
      .op("CameraButton", &ScreenShare::CameraButton);
}

}  // namespace nail
