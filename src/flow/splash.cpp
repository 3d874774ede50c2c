#include "flow/splash.hpp"

#include <cstdio>

#include "platform/app.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

std::string Splash::framePath(int index) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%02d", index);
  return kFramePath + std::string(digits);
}

void Splash::onEnable() {
  // Enabling again starts the whole sequence over.
  stopAllRoutines();
  startRoutine("RunSplash", RunSplash());
}

engine::TimedRoutine Splash::RunSplash() {
  static const engine::WaitForSeconds loadWait{kLoadWait};
  static const engine::WaitForSeconds frameWait{kFrameTime};
  static const engine::WaitForSeconds holdWait{kHoldTime};

  // Loading.
  SplashImage->object().setLocalScale(kImageScale);
  sprites.clear();
  for (int i = 0; i < kFrameCount; ++i)
    sprites.push_back(runtime().resources().picture(framePath(i)));
  co_await loadWait;

  // Playing: the sound starts with frame 00; every frame, the last one too, stays for 1/30 s.
  SplashAudio->play();
  seq = 0;
  while (seq < static_cast<int>(sprites.size())) {
    // By path, so the trace names the frame; the picture itself was loaded above.
    SplashImage->setPicture(framePath(seq));
    ++seq;
    co_await frameWait;
  }

  // Holding.
  co_await holdWait;

  // Fading: one step now, then one after the end of every frame until the second of fade is used up.
  bgcolor = cam->backgroundColor;
  logocolor = SplashImage->color;
  time = kFadeTime;
  while (time > 0) {
    fadeStep();
    co_await engine::WaitForEndOfFrame{};
  }
  OnSplashDone();
}

void Splash::fadeStep() {
  const float d = runtime().clock().deltaTime();
  time -= d;
  // Not clamped: a long last frame takes the colours below 0, which draws as black and clear.
  logocolor = {logocolor.r - d, logocolor.g - d, logocolor.b - d, logocolor.a - d};
  SplashImage->color = logocolor;
  bgcolor = {bgcolor.r - d, bgcolor.g - d, bgcolor.b - d, bgcolor.a};
  cam->backgroundColor = bgcolor;
}

void Splash::OnSplashDone() {
  runtime().loadScene(kNextScene);
}

void Splash::ExitGame() {
  runtime().app().quit();
}

void registerSplash(engine::ComponentRegistry& registry) {
  registry.define<Splash>("Splash")
      .field("SplashImage", &Splash::SplashImage)
      .field("SplashAudio", &Splash::SplashAudio)
      .field("cam", &Splash::cam)
      .op("OnSplashDone", &Splash::OnSplashDone)
      .op("ExitGame", &Splash::ExitGame);
}

}  // namespace nail
