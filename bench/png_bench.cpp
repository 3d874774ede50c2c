// What a PNG of one 1920 x 1080 game frame costs at several encoder settings: time per frame and bytes
// written.
//
// The frame is the salon as the game draws it (the built art composed on the headless device); when the art
// has not been built, a generated frame of gradients and soft-edged shapes stands in. The "bytes" counter is
// the PNG size; "of_raw" is that as a fraction of the 8 MB of raw pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/backends/video.hpp"
#include "platform/image.hpp"
#include "salon_pictures.hpp"

namespace {

using engine::Image;
using engine::PngFilter;

// Roughly the salon during painting: background, cushion, hand with its nails, tools, the guide finger and
// buttons.
const std::vector<bench::Placed> kSalon = {
    {"MainGame/Cushion.png", 960, 860, 0},      {"MainGame/Hand.png", 960, 560, 0},
    {"MainGame/Nail.png", 740, 450, -14},       {"MainGame/Nail.png", 852, 350, -5},
    {"MainGame/Nail.png", 968, 300, 0},         {"MainGame/Nail.png", 1088, 360, 6},
    {"MainGame/Nail.png", 1212, 690, 48},       {"MainGame/Tools/Towel.png", 1620, 760, 0},
    {"MainGame/Tools/Cream.png", 1640, 420, 0}, {"MainGame/Tools/File.png", 300, 620, 20},
    {"MainGame/Tools/Foam.png", 260, 380, 0},   {"MainGame/GuideFinger.png", 1120, 250, -20},
    {"UI/BtnNext.png", 1720, 990, 0},           {"UI/BtnBack.png", 100, 90, 0},
};

// A stand-in frame: vertical gradient, soft discs and bands, a little ordered noise like paper texture.
Image generatedFrame() {
  Image frame(1920, 1080);
  for (int y = 0; y < 1080; ++y)
    for (int x = 0; x < 1920; ++x) {
      const float t = static_cast<float>(y) / 1080.0f;
      float r = 250 - 30 * t, g = 220 - 40 * t, b = 235 - 10 * t;
      for (int i = 0; i < 12; ++i) {
        const float cx = 160.0f + 140.0f * static_cast<float>(i),
                    cy = 300.0f + 40.0f * static_cast<float>(i % 5);
        const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
        const float cover = std::clamp(60.0f - d, 0.0f, 1.0f);  // one-pixel soft edge
        r += cover * (120 - r) * (i % 3 == 0);
        g += cover * (180 - g) * (i % 3 == 1);
        b += cover * (90 - b) * (i % 3 == 2);
      }
      if (y > 800 && y < 880) r = 230, g = 140, b = 170;
      const float grain = static_cast<float>((x * 7 + y * 13) % 5) - 2;
      frame.setPixel(x, y,
                     {static_cast<std::uint8_t>(std::clamp(r + grain, 0.0f, 255.0f)),
                      static_cast<std::uint8_t>(std::clamp(g + grain, 0.0f, 255.0f)),
                      static_cast<std::uint8_t>(std::clamp(b + grain, 0.0f, 255.0f)), 255});
    }
  return frame;
}

Image salonFrame(bool& fromArt) {
  fromArt = bench::pictureBuilt("MainGame/BG.png");
  if (!fromArt) return generatedFrame();
  auto device = engine::createHeadlessRenderDevice(1920, 1080);
  device->beginFrame({0, 0, 0, 1});
  bench::drawPictures(*device, "MainGame/BG.png", kSalon);
  return device->readPixels();
}

bool gFromArt = false;

const Image& frame() {
  static const Image image = salonFrame(gFromArt);
  return image;
}

void BM_EncodePng(benchmark::State& state) {
  const engine::PngOptions options{static_cast<int>(state.range(0)), static_cast<PngFilter>(state.range(1))};
  const Image& image = frame();
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::vector<std::uint8_t> png = engine::encodePng(image, options);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["of_raw"] = static_cast<double>(bytes) / static_cast<double>(image.bytes().size());
}

constexpr int kNone = static_cast<int>(PngFilter::None), kSub = static_cast<int>(PngFilter::Sub),
              kUp = static_cast<int>(PngFilter::Up), kAdaptive = static_cast<int>(PngFilter::Adaptive);

// Args: zlib level, filter (0 None, 1 Sub, 2 Up, 5 Adaptive). Level 6 adaptive is what SDL_image
// writes.
BENCHMARK(BM_EncodePng)
    ->ArgNames({"level", "filter"})
    ->Args({6, kAdaptive})
    ->Args({1, kNone})
    ->Args({3, kNone})
    ->Args({4, kNone})
    ->Args({1, kSub})
    ->Args({1, kUp})
    ->Args({3, kUp})
    ->Args({1, kAdaptive})
    ->Unit(benchmark::kMillisecond);

void BM_DecodePng(benchmark::State& state) {
  const std::vector<std::uint8_t> png = engine::encodePng(frame());
  for (auto _ : state)
    benchmark::DoNotOptimize(engine::decodePng(png, "frame").bytes().data());
}
BENCHMARK(BM_DecodePng)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  frame();
  benchmark::AddCustomContext("frame", gFromArt ? "salon art" : "generated (art not built)");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
