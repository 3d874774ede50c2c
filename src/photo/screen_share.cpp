#include "photo/screen_share.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core/result_view.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/timelapse.hpp"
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
  // A null parent gives null, so lookups can be chained: without "Photo" the search for "Image"
  // simply comes back empty.
  if (!parent) return nullptr;
  for (std::size_t i = 0; i < parent->childCount(); ++i)
    if (parent->child(i).name() == name) return &parent->child(i);
  return nullptr;
}

// Null becomes an empty handle, so a failed lookup can be stored now and reported later by
// require.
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
  engine::SceneObject* label = directChild(popupGalleryObject.get(), "Label");
  noticeLabel = engine::handleOf(label ? label->getComponent<engine::LocalizedImage>() : nullptr);
  flashObject = handleOf(directChild(panel, "Flash"));
  flashImage = engine::handleOf(flashObject ? flashObject->getComponent<engine::UIImage>() : nullptr);
  timelapseButtonObject = handleOf(directChild(panel, "ButtonTimelapse"));
  timelapseLabelObject = handleOf(directChild(timelapseButtonObject.get(), "Label"));
  timelapseMakingObject = handleOf(directChild(timelapseButtonObject.get(), "Making"));
}

void ScreenShare::onUpdate() {
  // A stopped job goes once its thread has ended, never waiting for it.
  std::erase_if(stoppedTimelapses_, [](const std::unique_ptr<TimelapseJob>& job) { return job->ready(); });
}

void ScreenShare::showMaking(bool making) {
  if (engine::SceneObject* button = timelapseButtonObject.get()) {
    if (auto* control = button->getComponent<engine::Button>()) control->interactable = !making;
    if (auto* image = button->getComponent<engine::UIImage>()) image->color.a = making ? 0.5f : 1.0f;
  }
  engine::SceneObject* label = timelapseLabelObject.get();
  engine::SceneObject* busy = timelapseMakingObject.get();
  // Without its "Making" label the button keeps its own (it is still dimmed).
  if (!busy) return;
  if (label && label->activeSelf() == making) label->setActive(!making);
  if (busy->activeSelf() != making) busy->setActive(making);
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
    case kTimelapse:
      // One at a time: a second tap while it is made changes nothing.
      if (timelapseRunning_) break;
      startRoutine("ScreenShare.TakeTimelapse", TakeTimelapse());
      break;
    case kClose: {
      engine::SceneObject* notice = popupGalleryObject.get();
      if (notice && notice->activeSelf()) {
        notice->setActive(false);
        break;
      }
      // The picture goes with the panel: nothing shows it any more once the image lets go of it. A photo
      // closed before the flash ended is still kept, as it would have been (one that cannot be has closed).
      if (photoPng_ && !keepPhoto()) break;
      texture2D.reset();
      photoPng_.reset();
      photoKept_ = false;
      dropTimelapse();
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
  Singleton<SoundManager>::Instance(runtime()).playEffect("camera");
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
  CaptureScreen();
  require(cameraObject, "cameraObject").setActive(true);
  require(photoObject, "photoObject").setActive(true);
  startRoutine("ScreenShare.KeepPhoto", KeepPhotoAfterFlash());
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

void ScreenShare::CaptureScreen() {
  engine::Renderer* renderer = runtime().renderer();
  if (!renderer)
    throw engine::AccessError("ScreenShare: this run draws nothing, so there is no screen to read");
  const engine::PixelSize output = renderer->device().outputSize();
  engine::Image picture(output.w, output.h);
  renderer->capture(picture);
  // What the time-lapse is made of, taken from this frame while the salon stands as photographed.
  dropTimelapse();
  if (engine::SceneObject* manager = MainGameManager.get())
    if (auto* source = manager->getComponent<TimelapseSource>()) {
      try {
        if (std::optional<TimelapseScene> scene = source->takeTimelapseScene(*renderer, picture))
          timelapseScene_ = std::make_shared<const TimelapseScene>(std::move(*scene));
      } catch (const std::exception& e) {
        // The photo goes on without a time-lapse.
        runtime().log().error("timelapse", e.what());
      }
    }
  // The photo is the game's view, not the bars around it: the same picture whatever the screen's shape.
  const ViewArea view = viewArea(output);
  if (view.w != output.w || view.h != output.h) {
    engine::Image cropped(view.w, view.h);
    const auto rowBytes = static_cast<std::size_t>(view.w) * 4;
    for (int y = 0; y < view.h; ++y)
      std::memcpy(cropped.bytes().data() + static_cast<std::size_t>(y) * rowBytes,
                  picture.bytes().data() +
                      (static_cast<std::size_t>(view.y + y) * static_cast<std::size_t>(output.w) +
                       static_cast<std::size_t>(view.x)) *
                          4,
                  rowBytes);
    picture = std::move(cropped);
  }
  const int w = view.w, h = view.h;
  // An RGB picture: the frame's colours, opaque.
  for (std::size_t i = 3; i < picture.bytes().size(); i += 4)
    picture.bytes()[i] = 255;

  texture2D = std::make_shared<const engine::Picture>("", std::move(picture));
  // Encoded beside the frames that follow; the job shares the picture, which nothing changes.
  filePath.clear();
  photoKept_ = false;
  savedName_.clear();
  // Two threads leave the frame its cores and still finish within the flash; the bytes are the same.
  engine::PngOptions options = engine::kFramePng;
  options.threads = 2;
  photoPng_ = std::make_unique<engine::PngJob>(
      std::shared_ptr<const engine::Image>(texture2D, &texture2D->image()), options);
  require(photoObject, "photoObject").requireComponent<engine::UIRect>().size = {0.67f * w, 0.67f * h};
  engine::SceneObject& image = require(photoImageObject, "photoImageObject");
  image.requireComponent<engine::UIRect>().size = {0.64f * w, 0.65f * h};
  image.requireComponent<engine::UIImage>().sprite = texture2D;
}

engine::TimedRoutine ScreenShare::KeepPhotoAfterFlash() {
  // A fixed count of frames, not "when the encoder is done", so that a headless run's trace does not depend
  // on the machine's speed.
  co_await WaitAPI::WaitForEndOfFrame;  // the capture's own frame
  for (int i = 0; i < kKeepAfterFrames; ++i)
    co_await WaitAPI::WaitForEndOfFrame;
  keepPhoto();
}

bool ScreenShare::keepPhoto() {
  if (photoKept_) return true;
  if (!photoPng_) return false;
  engine::AppServices& app = runtime().app();
  const std::string path = (std::filesystem::path(app.cacheDir()) / kTempFileName).string();
  bool kept = false;
  try {
    kept = app.writeFileAtomic(path, photoPng_->bytes());
  } catch (const std::exception& e) {
    runtime().log().error("photo", e.what());
  }
  if (!kept) {
    runtime().log().error("photo", "the photo could not be kept in the cache, so it is not shown");
    // A photo that was not kept is not shown as if it were: the result comes back as it was.
    photoPng_.reset();
    dropTimelapse();
    texture2D.reset();
    if (engine::SceneObject* image = photoImageObject.get())
      if (auto* ui = image->getComponent<engine::UIImage>()) ui->sprite.reset();
    if (engine::SceneObject* panel = cameraObject.get()) panel->setActive(false);
    resultOf(MainGameManager).showResult();
    return false;
  }
  filePath = path;
  photoKept_ = true;
  return true;
}

// Each part is padded with zeros: 2024, 3, 7, 9, 5, 2 gives "Screenshot_20240307-090502_Nail.png".
// Two saves within the same second get the same name.
std::string ScreenShare::galleryFileName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "Screenshot_%04d%02d%02d-%02d%02d%02d_Nail.png", year, month, day, hour,
                minute, second);
  return name;
}

engine::TimedRoutine ScreenShare::TakeScreenShot() {
  co_await WaitAPI::WaitForEndOfFrame;
  if (!texture2D || !photoPng_) throw engine::AccessError("ScreenShare: there is no photo to save");
  if (!keepPhoto()) co_return;
  const engine::LocalTime now = runtime().app().localTime();
  engine::Gallery& gallery = engine::Gallery::of(runtime());
  // The bytes of the cache's file: the photo is not encoded again.
  const engine::GalleryPermission outcome =
      gallery.savePng(photoPng_->bytes(), kAlbum,
                      galleryFileName(now.year, now.month, now.day, now.hour, now.minute, now.second));
  if (outcome == engine::GalleryPermission::Granted) {
    savedName_ = gallery.lastSavedName();
    // Set before the notice shows, so that its first frame has the right words.
    if (noticeLabel) noticeLabel->setText(gallery.savesAsDownloads() ? downloadedText : savedText);
    require(popupGalleryObject, "popupGalleryObject").setActive(true);
  } else if (gallery.canOpenSettings()) {
    gallery.openSettings();
  }
}

engine::TimedRoutine ScreenShare::TakeScreenShare() {
  co_await WaitAPI::WaitForEndOfFrame;
  if (!keepPhoto()) co_return;
  // The receiver sees the album's names, not the cache's.
  std::string name = savedName_;
  if (name.empty()) {
    const engine::LocalTime now = runtime().app().localTime();
    name = galleryFileName(now.year, now.month, now.day, now.hour, now.minute, now.second);
  }
  engine::ShareRequest request{.files = {filePath}, .names = {name}, .subject = "", .text = ""};
  if (!timelapsePath_.empty()) {
    request.files.push_back(timelapsePath_);
    request.names.push_back(timelapseName_);
  }
  engine::ShareSheet::of(runtime()).share(request);
}

std::string ScreenShare::timelapseFileName(int year, int month, int day, int hour, int minute, int second) {
  char name[64];
  std::snprintf(name, sizeof name, "Timelapse_%04d%02d%02d-%02d%02d%02d_Nail.png", year, month, day, hour,
                minute, second);
  return name;
}

void ScreenShare::dropTimelapse() {
  timelapseBytes_ = nullptr;
  if (timelapseJob_) {
    // Work still running stops at its next step and is let go once it has (onUpdate), not waited for here.
    timelapseJob_->stop();
    if (!timelapseJob_->ready()) stoppedTimelapses_.push_back(std::move(timelapseJob_));
    timelapseJob_.reset();
  }
  // A routine still waiting for the dropped work ends at its next frame.
  ++timelapseRun_;
  if (timelapseRunning_) {
    timelapseRunning_ = false;
    showMaking(false);
  }
  timelapseScene_.reset();
  timelapsePath_.clear();
  timelapseName_.clear();
}

engine::TimedRoutine ScreenShare::TakeTimelapse() {
  if (!timelapseScene_) throw engine::AccessError("ScreenShare: this photo has no time-lapse to make");
  const int run = ++timelapseRun_;
  timelapseRunning_ = true;
  showMaking(true);
  // However the routine ends, the button is ready again, unless a drop has taken the run over.
  struct Running {
    ScreenShare& share;
    int run;
    ~Running() {
      if (share.timelapseRun_ != run || !share.timelapseRunning_) return;
      share.timelapseRunning_ = false;
      share.showMaking(false);
    }
  } running{*this, run};
  if (!timelapseJob_) {
    try {
      timelapseJob_ = std::make_unique<TimelapseJob>(timelapseScene_, timelapseMode);
    } catch (const std::exception& e) {
      runtime().log().error("timelapse", std::string("the time-lapse could not be made: ") + e.what());
      co_return;
    }
  }
  // False once the panel has closed or a new photo was taken meanwhile.
  const auto stillWanted = [&] { return timelapseRun_ == run && timelapseJob_; };
  // A stepped job takes a few milliseconds of each frame it waits; a thread needs none.
  co_await WaitAPI::WaitForEndOfFrame;
  if (runtime().options().frameTime > 0) {
    for (int i = 0; i < kTimelapseWaitFrames && stillWanted(); ++i) {
      timelapseJob_->advance(TimelapseJob::kSliceBudget);
      co_await WaitAPI::WaitForEndOfFrame;
    }
  } else {
    while (stillWanted() && !timelapseJob_->ready()) {
      timelapseJob_->advance(TimelapseJob::kSliceBudget);
      co_await WaitAPI::WaitForEndOfFrame;
    }
  }
  // The panel closed meanwhile (or a new photo was taken): nothing to save.
  if (!stillWanted()) co_return;
  std::vector<std::uint8_t>* bytes = nullptr;
  try {
    bytes = &timelapseJob_->result();
  } catch (const std::exception& e) {
    runtime().log().error("timelapse", std::string("the time-lapse could not be made: ") + e.what());
    co_return;
  }
  if (bytes->size() > kTimelapseMaxBytes) {
    runtime().log().error("timelapse", "the time-lapse came out at " + std::to_string(bytes->size()) +
                                           " bytes, more than its bound of " +
                                           std::to_string(kTimelapseMaxBytes) + ", so it is not saved");
    co_return;
  }
  timelapseBytes_ = bytes;
  engine::AppServices& app = runtime().app();
  if (timelapsePath_.empty()) {
    // Kept in the cache for Share; a cache that cannot take it only leaves Share without it.
    const std::string path = (std::filesystem::path(app.cacheDir()) / kTimelapseFileName).string();
    try {
      if (app.writeFileAtomic(path, *bytes))
        timelapsePath_ = path;
      else
        runtime().log().error("timelapse",
                              "the time-lapse could not be kept in the cache, so Share leaves it out");
    } catch (const std::exception& e) {
      runtime().log().error("timelapse", e.what());
    }
  }
  const engine::LocalTime now = app.localTime();
  engine::Gallery& gallery = engine::Gallery::of(runtime());
  const std::string fileName =
      timelapseFileName(now.year, now.month, now.day, now.hour, now.minute, now.second);
  // Shared under the album's name even when the save does not go through.
  if (timelapseName_.empty()) timelapseName_ = fileName;
  const engine::GalleryPermission outcome = gallery.savePng(*bytes, kAlbum, fileName);
  if (outcome == engine::GalleryPermission::Granted) {
    timelapseName_ = gallery.lastSavedName();
    // Set before the notice shows, so that its first frame has the right words.
    if (noticeLabel) noticeLabel->setText(gallery.savesAsDownloads() ? downloadedText : savedText);
    require(popupGalleryObject, "popupGalleryObject").setActive(true);
  } else if (gallery.canOpenSettings()) {
    gallery.openSettings();
  }
}

void registerScreenShare(engine::ComponentRegistry& registry) {
  registry.define<ScreenShare>("ScreenShare")
      .field("cameraObject", &ScreenShare::cameraObject)
      .field("MainGameManager", &ScreenShare::MainGameManager)
      .field("savedText", &ScreenShare::savedText)
      .field("downloadedText", &ScreenShare::downloadedText)
      .op("CameraButton", &ScreenShare::CameraButton);
}

}  // namespace nail
