// Start-up to the first drawn frame against a bare program doing the least the same frame needs.
//
//   build/release/bench/startup_bench
//   xvfb-run -s "-screen 0 1920x1080x24" build/release/bench/startup_bench --benchmark_filter=Window
//
// BM_StartUp (off screen) and BM_WindowStartUp (in a 1920 x 1080 window; skipped without a display): "engine"
// is the whole host (runtime, store, loopback audio, preferences, localization, renderer), the game's first
// scene loaded, one frame stepped and drawn. "bare", the anchor: the same renderer (off-screen, or the same
// window and its renderer), a loopback audio device, the pictures that first scene shows read from their PNG
// files and made into textures, one frame drawn from them. The two alternate, one start each per round, so
// that both see the same machine. BM_ContentCheck: the launcher's content check, which runs once the first
// frame is on screen (the second frame waits for it), timed on its own so that its reading of every scene
// does not cool the caches of the starts above.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/content_check.hpp"
#include "app/game_registry.hpp"
#include "game_anchor.hpp"
#include "platform/audio.hpp"
#include "platform/backends/video.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"

namespace {

using bench::kAssets;

// The game's first scene, as the launcher picks it: the splash when the content has one, else the start
// screen.
const std::string kFirstScene =
    std::filesystem::is_regular_file(kAssets + "/scenes/SplashScene.json") ? "SplashScene" : "StartScene";
// Arg 0: the first scene; arg 1: the start screen, the first scene that shows pictures from its first frame.
const std::string& sceneOf(const benchmark::State& state) {
  static const std::string start = "StartScene";
  return state.range(0) == 0 ? kFirstScene : start;
}

// The pictures the first scene shows in its first frame: the sprites and images of its active objects once
// that frame has run (the splash gives its logo its first picture in code).
std::set<std::string> firstScenePictures(const std::string& scene) {
  engine::Host host(nail::fullRegistry(), bench::gameHostDesc());
  host.runtime().loadSceneNow(scene);
  host.runFrames(1);
  return bench::shownPictures(host.runtime());
}

// The game's host as the benchmarks make it, in a window of the game's size when `window` is set.
engine::HostDesc hostDesc(bool window) {
  engine::HostDesc desc = bench::gameHostDesc();
  if (window) {
    desc.headless = false;
    desc.windowWidth = 1920;
    desc.windowHeight = 1080;
    desc.audio = engine::AudioDesc{.mode = engine::AudioDesc::Mode::Loopback};
  }
  return desc;
}

double engineStart(const std::string& scene, bool window) {
  const auto start = std::chrono::steady_clock::now();
  engine::Host host(nail::fullRegistry(), hostDesc(window));
  host.runtime().loadSceneNow(scene);
  host.renderer().requestFrame();
  host.runFrames(1);
  benchmark::DoNotOptimize(host.renderer().framesDrawn());
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What the launcher checks after the first frame: the first scene as a run builds it and every other
// scene's structure.
double contentCheck(const std::string& scene) {
  const auto start = std::chrono::steady_clock::now();
  std::ostringstream findings;
  const int status = nail::checkBeforeRun(nail::fullRegistry(), kAssets, scene, findings);
  benchmark::DoNotOptimize(status);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The window as the host makes it: the drawable area is the frame.
engine::WindowedVideo bareWindow() {
  return engine::createWindowedVideo({.width = 1920, .height = 1080, .logicalSize = {0, 0}});
}

double bareStart(const std::set<std::string>& pictures, bool window) {
  const auto start = std::chrono::steady_clock::now();
  engine::WindowedVideo video;
  std::unique_ptr<engine::RenderDevice> offscreen;
  if (window)
    video = bareWindow();
  else
    offscreen = engine::createHeadlessRenderDevice(1920, 1080);
  engine::RenderDevice& device = window ? *video.device : *offscreen;
  engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback});
  const std::vector<engine::TextureHandle> textures = bench::pictureTextures(device, pictures);
  device.beginFrame({0, 0, 0, 1});
  for (engine::TextureHandle t : textures)
    device.drawQuad({.texture = t, .centre = {960, 540}, .size = {1920, 1080}});
  device.present();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void startUps(benchmark::State& state, bool window) {
  engine::Log::instance().setQuiet(true);
  const std::string& scene = sceneOf(state);
  state.SetLabel(scene);
  const std::set<std::string> pictures = firstScenePictures(scene);
  double engineSeconds = 0, bareSeconds = 0;
  for (auto _ : state) {
    engineSeconds += engineStart(scene, window);
    bareSeconds += bareStart(pictures, window);
  }
  const auto rounds = static_cast<double>(state.iterations());
  state.counters["engine_ms"] = 1000 * engineSeconds / rounds;
  state.counters["bare_ms"] = 1000 * bareSeconds / rounds;
  state.counters["ratio"] = bareSeconds > 0 ? engineSeconds / bareSeconds : 0;
  state.counters["pictures"] = static_cast<double>(pictures.size());
}

void BM_StartUp(benchmark::State& state) {
  startUps(state, false);
}

void BM_WindowStartUp(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run or on a desktop");
    return;
  }
  startUps(state, true);
}

void BM_ContentCheck(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  const std::string& scene = sceneOf(state);
  state.SetLabel(scene);
  double seconds = 0;
  for (auto _ : state)
    seconds += contentCheck(scene);
  state.counters["check_ms"] = 1000 * seconds / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_StartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_WindowStartUp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ContentCheck)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(20);

BENCHMARK_MAIN();
