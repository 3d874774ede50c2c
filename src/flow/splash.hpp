// The splash: the studio logo's 42 frames on a UI image with their sound, a short hold, a fade to black of
// the logo and the camera's background together, then the title scene.
//
//   {"type": "Splash", "SplashImage": "splash.image", "SplashAudio": "splash.audio", "cam": "splash.camera"}
//
// The whole sequence is the routine RunSplash, started afresh every time the component is enabled. The logo
// frames are the pictures "Sprites/Splash/00" .. "41"; a missing one shows as an empty frame and keeps its
// time. Each frame shown is written to the trace as "picture" on the image's object.
#pragma once

#include <string>
#include <vector>

#include "platform/audio_source.hpp"
#include "platform/camera.hpp"
#include "platform/handle.hpp"
#include "platform/math.hpp"
#include "platform/resources.hpp"
#include "platform/routine.hpp"
#include "platform/scene.hpp"
#include "platform/ui.hpp"

namespace engine {
class ComponentRegistry;
}

namespace nail {

class Splash : public engine::Component {
 public:
  // Number of logo frames and the picture path they share ("Sprites/Splash/" + two digits).
  static constexpr int kFrameCount = 42;
  static constexpr const char* kFramePath = "Sprites/Splash/";
  // The scene the splash hands over to.
  static constexpr const char* kNextScene = "TitleScene";
  // Seconds: before the first frame, each frame, the hold on the last frame, the fade.
  static constexpr float kLoadWait = 0.1f;
  static constexpr float kFrameTime = 0.033333335f;
  static constexpr float kHoldTime = 0.5f;
  static constexpr float kFadeTime = 1.0f;
  // The image's scale while the logo plays.
  static constexpr engine::Vec3 kImageScale{0.4f, 0.4f, 0.0f};

  // Shows the logo frames; its colour is faded (authored).
  engine::Handle<engine::UIImage> SplashImage;
  // The splash sound, started with the first frame (authored).
  engine::Handle<engine::AudioSource> SplashAudio;
  // The camera whose background colour is faded (authored).
  engine::Handle<engine::Camera> cam;

  // The running sequence's state: the loaded frames, the next frame's index, the colours being faded and the
  // seconds of fade left.
  std::vector<engine::PictureRef> sprites;
  int seq = 0;
  engine::Color bgcolor;
  engine::Color logocolor;
  float time = 0;

  // The sequence: scale, load, wait, sound and frames, hold, fade, then OnSplashDone.
  engine::TimedRoutine RunSplash();
  // Loads "TitleScene" in place of this scene (a direct load, at the end of this frame).
  void OnSplashDone();
  // Ends the application.
  void ExitGame();

  // The picture path of logo frame `index` ("Sprites/Splash/07").
  static std::string framePath(int index);

 protected:
  void onEnable() override;

 private:
  // One step of the fade: the frame's duration off the time left and off the colours.
  void fadeStep();
};

// Registers Splash with its authored fields and operations.
void registerSplash(engine::ComponentRegistry& registry);

}  // namespace nail
