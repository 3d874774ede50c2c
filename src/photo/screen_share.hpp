// The photo of the finished hand: on the camera that draws the salon. The result panel's camera button hides
// the result buttons and starts a flash; once the camera has drawn that frame the capture reads it into a
// picture and shows it in the photo panel. The picture is encoded once, away from the frame while the flash
// plays, and kept in the cache folder as "NailTempImage.png" when the flash ends (or sooner, when the player
// saves, shares or closes before); a save writes those same bytes to the gallery album. From the panel the
// player saves the photo, shares it, or closes the panel (the first close hides a shown gallery notice, the
// next the panel). A photo that cannot be kept in the cache closes the panel again, and the result comes
// back. The notice says where the photo went: the gallery (savedText), or a download where the gallery's
// saves are downloads (downloadedText, the browser). A share hands the photo over under its album name: the
// name its save got, else the one a save now would give.
//
// The time-lapse button makes the manicure's time-lapse (core/timelapse.hpp) from what the capture took of
// the salon (a TimelapseSource beside the ResultView), away from the frame, keeps it in the cache as
// "NailTimelapse.png" and saves it to the album as "Timelapse_yyyyMMdd-HHmmss_Nail.png", with the same
// notice and the same way to the settings as a photo's save; from then on Share hands both files. A run
// with a fixed frame time (headless) waits a fixed count of frames for it, then for the work, so that its
// trace does not depend on the machine; a measured one waits until the work is done. While it is made the
// button is dimmed and ignores taps, and its "Making" label ("Making…") shows in place of its "Label" (both
// traced as `active`); closing the panel stops the work and never waits for it.
//
//   camera object: Camera, ScreenShare {"cameraObject": "PhotoPanel", "MainGameManager": "MainGameManager"}
//   "PhotoPanel" (hidden): "Photo" (UIRect) > "Image" (UIImage); "PopupGallery"; "Flash" (UIImage);
//   "ButtonTimelapse" (Button, UIImage) > "Label", "Making" (hidden)
//   buttons: {"target": <camera>, "component": "ScreenShare", "op": "CameraButton", "arg": 0 .. 4}
#pragma once

#include <memory>
#include <string>

#include "core/timelapse.hpp"
#include "photo/timelapse_job.hpp"
#include "platform/localized_image.hpp"
#include "platform/png_job.hpp"
#include "platform/resources.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class ScreenShare : public engine::Component {
 public:
  // CameraButton's arguments.
  static constexpr int kTakePhoto = 0;
  static constexpr int kSave = 1;
  static constexpr int kShare = 2;
  static constexpr int kClose = 3;
  static constexpr int kTimelapse = 4;
  // The temporary photo's file name in the cache folder, and the gallery album.
  static constexpr const char* kTempFileName = "NailTempImage.png";
  static constexpr const char* kAlbum = "NailArtScreenshots";
  static constexpr const char* kTimelapseFileName = "NailTimelapse.png";
  // Frames a run with a fixed frame time waits before it waits for the time-lapse's work.
  static constexpr int kTimelapseWaitFrames = 30;

  // A capture is due at the end of the camera's next drawing.
  bool _willTakeScreenShot = false;
  // Full path of the last capture's temporary PNG; "" before the first.
  std::string filePath;
  // The photo panel (authored); hidden until a capture. Direct children "Photo", "PopupGallery", "Flash".
  engine::ObjectHandle cameraObject;
  // The object carrying the result it photographs (the salon controller, a ResultView; authored).
  engine::ObjectHandle MainGameManager;
  // "Photo", the photo frame (a UIRect), and its child "Image", the UI image showing the photo.
  engine::ObjectHandle photoObject;
  engine::ObjectHandle photoImageObject;
  // "Flash", the flash overlay; its image's colour is the flash colour.
  engine::ObjectHandle flashObject;
  // "PopupGallery", the notice shown after a save, and its "Label" (a LocalizedImage) when it has one.
  engine::ObjectHandle popupGalleryObject;
  engine::Handle<engine::LocalizedImage> noticeLabel;
  // The notice's words after a save into the gallery, and after one that went to the player as a download.
  std::string savedText = "photo.saved";
  std::string downloadedText = "photo.downloaded";
  engine::Handle<engine::UIImage> flashImage;
  // "ButtonTimelapse" and its "Label" and "Making" label, when the panel has them.
  engine::ObjectHandle timelapseButtonObject;
  engine::ObjectHandle timelapseLabelObject;
  engine::ObjectHandle timelapseMakingObject;
  // The captured picture, held until the panel closes.
  engine::PictureRef texture2D;
  // Frames after the capture at which the photo is kept in the cache at the latest: the flash's.
  static constexpr int kKeepAfterFrames = 4;

  // 0 take a photo, 1 save it to the gallery, 2 share it, 3 close, 4 make and save the time-lapse; other
  // values do nothing.
  void CameraButton(int param);
  engine::TimedRoutine Flash();
  engine::TimedRoutine TakeScreenShot();
  engine::TimedRoutine TakeScreenShare();
  engine::TimedRoutine TakeTimelapse();

  // "Screenshot_yyyyMMdd-HHmmss_Nail.png" for a local date and time.
  static std::string galleryFileName(int year, int month, int day, int hour, int minute, int second);
  // "Timelapse_yyyyMMdd-HHmmss_Nail.png" for a local date and time.
  static std::string timelapseFileName(int year, int month, int day, int hour, int minute, int second);
  // The time-lapse's bytes once made this panel (nullptr before).
  const std::vector<std::uint8_t>* timelapse() const { return timelapseBytes_; }
  // Whether the time-lapse is being made: the button is dimmed and does not answer, its label says so.
  bool makingTimelapse() const { return timelapseRunning_; }
  // How the time-lapse is made: on a thread where there are threads, else in steps across the frames (a
  // test may ask for steps anywhere).
  TimelapseJob::Mode timelapseMode = TimelapseJob::defaultMode();

 protected:
  void onStart() override;
  void onAfterRender() override;
  void onUpdate() override;

 private:
  // Reads the frame into the photo, shows it and starts encoding it.
  void CaptureScreen();
  engine::TimedRoutine KeepPhotoAfterFlash();
  // Writes the capture's PNG to the cache once it is made (waiting for it if need be) and sets filePath.
  // False (logged) when there is no photo or it could not be kept: then the panel closes and the result
  // comes back.
  bool keepPhoto();

  // The capture's PNG: being made, or made and kept for the saves.
  std::unique_ptr<engine::PngJob> photoPng_;
  bool photoKept_ = false;
  // The file name this photo's save got in the album; "" until it is saved.
  std::string savedName_;

  // What the capture took for the time-lapse (none: no salon to make one of), its work once asked for, its
  // bytes once made, the cache's copy, and whether its routine runs (and which run it is: a routine whose
  // run was dropped ends at its next frame).
  std::shared_ptr<const TimelapseScene> timelapseScene_;
  std::unique_ptr<TimelapseJob> timelapseJob_;
  const std::vector<std::uint8_t>* timelapseBytes_ = nullptr;
  std::string timelapsePath_;
  std::string timelapseName_;  // the album's name for it, once saved (or tried)
  bool timelapseRunning_ = false;
  int timelapseRun_ = 0;
  // Stopped jobs whose thread has not ended yet: let go once it has, so that no frame waits for one.
  std::vector<std::unique_ptr<TimelapseJob>> stoppedTimelapses_;
  void dropTimelapse();
  // Shows the time-lapse button as making (dimmed, not answering, "Making…") or as ready again.
  void showMaking(bool making);

  // The main camera's view in the output's pixels, rows from the top (the whole output without a camera).
  struct ViewArea {
    int x, y, w, h;
  };
  ViewArea viewArea(engine::PixelSize output);
};

// Registers ScreenShare with its authored fields and CameraButton.
void registerScreenShare(engine::ComponentRegistry& registry);

}  // namespace nail
