// What a frame costs on the headless (software) device: an opaque 1920 x 1080 background plus N sprites of
// 128 x 128 with soft alpha edges, unrotated or rotated, and reading the frame back.
//
// Times are per frame; N = 0 is the background alone, so (time(N) - time(0)) / N is one sprite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "platform/backends/video.hpp"
#include "platform/image.hpp"

namespace {

using engine::Blend;
using engine::Image;

// A disc with a one-pixel soft edge and a highlight, like a bead.
Image spriteImage() {
  Image image(128, 128);
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      const float d = std::hypot(static_cast<float>(x) - 63.5f, static_cast<float>(y) - 63.5f);
      const float cover = std::clamp(62.0f - d, 0.0f, 1.0f);
      const auto shade = static_cast<std::uint8_t>(std::clamp(255.0f - d * 2, 0.0f, 255.0f));
      image.setPixel(x, y, {shade, 90, 160, static_cast<std::uint8_t>(cover * 255)});
    }
  return image;
}

Image backgroundImage() {
  const std::filesystem::path art = std::filesystem::path(NAILSALON_BENCH_ASSETS) / "art/MainGame/BG.png";
  if (std::filesystem::exists(art)) return engine::loadPng(art);
  Image image(1920, 1080);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x)
      image.setPixel(x, y, {static_cast<std::uint8_t>(x / 8), static_cast<std::uint8_t>(y / 5), 200, 255});
  return image;
}

struct Scene {
  std::unique_ptr<engine::RenderDevice> device = engine::createHeadlessRenderDevice(1920, 1080);
  engine::TextureHandle background = device->createTexture(backgroundImage());
  engine::TextureHandle sprite = device->createTexture(spriteImage());
  engine::TextureHandle blockySprite = device->createTexture(spriteImage(), engine::TextureFilter::Nearest);

  // Sprites spread over the frame, the same places every frame.
  void draw(int count, float degrees, Blend backgroundBlend, bool smooth = true) {
    device->beginFrame({0, 0, 0, 1});
    device->drawQuad(
        {.texture = background, .centre = {960, 540}, .size = {1920, 1080}, .blend = backgroundBlend});
    for (int i = 0; i < count; ++i) {
      const float x = 80.0f + static_cast<float>((i * 277) % 1760),
                  y = 80.0f + static_cast<float>((i * 131) % 920);
      device->drawQuad({.texture = smooth ? sprite : blockySprite,
                        .centre = {x, y},
                        .size = {128, 128},
                        .rotationDegrees = degrees == 0 ? 0 : degrees + static_cast<float>(i)});
    }
  }
};

void frames(benchmark::State& state, float degrees, bool smooth = true) {
  Scene scene;
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    scene.draw(count, degrees, Blend::Opaque, smooth);
    // SDL may queue draws; present() runs them, so they fall inside the timing.
    scene.device->present();
  }
  state.counters["sprites"] = count;
}

void BM_FrameUnrotatedSprites(benchmark::State& state) {
  frames(state, 0);
}
void BM_FrameRotatedSprites(benchmark::State& state) {
  frames(state, 30);
}
// Software rotation with linear filtering resamples every pixel bilinearly; nearest sampling is the cheap
// option.
void BM_FrameRotatedNearestSprites(benchmark::State& state) {
  frames(state, 30, false);
}
BENCHMARK(BM_FrameUnrotatedSprites)->Arg(0)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRotatedSprites)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameRotatedNearestSprites)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

// The background alone, opaque against blended: why callers mark opaque draws.
void BM_Background(benchmark::State& state) {
  Scene scene;
  const Blend blend = state.range(0) != 0 ? Blend::Opaque : Blend::Alpha;
  for (auto _ : state) {
    scene.draw(0, 0, blend);
    scene.device->present();
  }
  state.SetLabel(blend == Blend::Opaque ? "opaque" : "alpha");
}
BENCHMARK(BM_Background)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Reading the frame back: into a new image (page faults included), and into one kept from the last frame.
void BM_ReadPixels(benchmark::State& state) {
  Scene scene;
  scene.draw(50, 0, Blend::Opaque);
  const bool reuse = state.range(0) != 0;
  Image kept;
  for (auto _ : state) {
    if (reuse)
      scene.device->readPixels(kept);
    else
      kept = scene.device->readPixels();
    benchmark::DoNotOptimize(kept.bytes().data());
  }
  state.SetLabel(reuse ? "into a kept image" : "new image");
}
BENCHMARK(BM_ReadPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
