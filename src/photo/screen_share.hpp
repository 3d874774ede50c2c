// The photo of the finished hand: on the camera that draws the salon. The result panel's camera button hides
// the result buttons and starts a flash; once the camera has drawn that frame the capture reads it into a
// picture, writes it to the cache folder as "NailTempImage.png" and shows it in the photo panel, from which
// the player saves it to the gallery album, shares it, or closes the panel (the first close hides a shown
// gallery notice, the next the panel).
//
//   camera object: Camera, ScreenShare {"cameraObject": "PhotoPanel", "MainGameManager": "MainGameManager"}
//   "PhotoPanel" (hidden): "Photo" (UIRect) > "Image" (UIImage); "PopupGallery"; "Flash" (UIImage)
//   buttons: {"target": <camera>, "component": "ScreenShare", "op": "CameraButton", "arg": 0 .. 3}
#pragma once

#include <string>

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
  // The temporary photo's file name in the cache folder, and the gallery album.
  static constexpr const char* kTempFileName = "NailTempImage.png";
  static constexpr const char* kAlbum = "NailArtScreenshots";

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
  // "PopupGallery", the notice shown after a save.
  engine::ObjectHandle popupGalleryObject;
  engine::Handle<engine::UIImage> flashImage;
  // The captured picture, held until the panel closes.
  engine::PictureRef texture2D;

  // 0 take a photo, 1 save it to the gallery, 2 share it, 3 close; other values do nothing.
  void CameraButton(int param);
  engine::TimedRoutine Flash();
  engine::TimedRoutine TakeScreenShot();
  engine::TimedRoutine TakeScreenShare();

  // "Screenshot_yyyyMMdd-HHmmss_Nail.png" for a local date and time.
  static std::string galleryFileName(int year, int month, int day, int hour, int minute, int second);

 protected:
  void onStart() override;
  void onAfterRender() override;

 private:
  // Reads the frame into the photo and writes it to the cache; false (logged) when the file cannot be
  // written, and then nothing is shown.
  bool CaptureScreen();
  // The main camera's view in the output's pixels, rows from the top (the whole output without a camera).
  struct ViewArea {
    int x, y, w, h;
  };
  ViewArea viewArea(engine::PixelSize output);
};

// Registers ScreenShare with its authored fields and CameraButton.
void registerScreenShare(engine::ComponentRegistry& registry);

}  // namespace nail
