// What a photo costs: reading a 1920 x 1080 salon frame back, encoding it as an RGB PNG and writing the file
// atomically, with our writer and with libpng's default settings (level 6, adaptive filters), next to the
// floor, the fastest single-threaded deflate of the same rows (libdeflate or zlib at level 1, no filter).
//
// BM_CaptureTargets runs the three in turn in every iteration, so they share the machine's state, and fails
// unless our capture takes at most 0.2 of libpng's time and at most 1.5 times the floor. The files go to
// $NAILSALON_BENCH_DIR, else /dev/shm (so the figure is ours, not the disk's flush), else the temporary
// folder.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "libpng_writer.hpp"

#include "platform/atomic_file.hpp"
#include "platform/backends/video.hpp"
#include "platform/image.hpp"
#include "platform/render_device.hpp"
#include "salon_pictures.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Image;
using Clock = std::chrono::steady_clock;

// The salon's result: background close-up, cushion, hand with its nails, the effect and the buttons.
const std::vector<bench::Placed> kSalon = {
    {"MainGame/Cushion.png", 960, 860, 0},      {"MainGame/Hand.png", 960, 560, 0},
    {"MainGame/Nail.png", 740, 450, -14},       {"MainGame/Nail.png", 852, 350, -5},
    {"MainGame/Nail.png", 968, 300, 0},         {"MainGame/Nail.png", 1088, 360, 6},
    {"MainGame/Nail.png", 1212, 690, 48},       {"MainGame/FingerMark.png", 1300, 300, 0},
    {"MainGame/Tools/Cream.png", 1640, 420, 0}, {"UI/BtnBack.png", 100, 90, 0},
};

// The device with the salon drawn into its frame, ready to be read back.
struct DrawnFrame {
  std::unique_ptr<engine::RenderDevice> device = engine::createHeadlessRenderDevice(1920, 1080);
  bool fromArt = false;

  DrawnFrame() {
    fromArt = bench::pictureBuilt("MainGame/bg_zoom.png");
    device->beginFrame({0.96f, 0.86f, 0.9f, 1});
    if (fromArt) bench::drawPictures(*device, "MainGame/bg_zoom.png", kSalon);
  }
};

DrawnFrame& drawn() {
  static DrawnFrame frame;
  return frame;
}

fs::path outputFolder() {
  if (const char* dir = std::getenv("NAILSALON_BENCH_DIR")) return dir;
  if (fs::is_directory("/dev/shm")) return "/dev/shm";
  return fs::temp_directory_path();
}

const fs::path& photoPath() {
  static const fs::path path = outputFolder() / "nailsalon-capture-bench.png";
  return path;
}

void writeOrFail(const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!engine::writeFileAtomically(photoPath(), bytes, error)) std::abort();
}

// Our capture: read back, encode (RGB, workers), write.
void captureOurs(Image& frame) {
  drawn().device->readPixels(frame);
  writeOrFail(engine::encodePng(frame, engine::kFramePng));
}

// The same through libpng at its default settings.
void captureLibpng(Image& frame) {
  drawn().device->readPixels(frame);
  writeOrFail(bench::encodePngWithLibpng(
      frame, {.level = 6, .filter = engine::PngFilter::Adaptive, .color = engine::PngColor::Rgb}));
}

// The frame's rows as an RGB PNG holds them without filtering: the floor's input.
const std::vector<std::uint8_t>& scanlines() {
  static const std::vector<std::uint8_t> lines = [] {
    Image frame;
    drawn().device->readPixels(frame);
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(frame.height()) * (frame.width() * 3 + 1));
    for (int y = 0; y < frame.height(); ++y) {
      out.push_back(0);
      const std::uint8_t* row = frame.bytes().data() + frame.pitch() * static_cast<std::size_t>(y);
      for (int x = 0; x < frame.width(); ++x)
        out.insert(out.end(), row + 4 * x, row + 4 * x + 3);
    }
    return out;
  }();
  return lines;
}

std::size_t deflateLibdeflate() {
  static libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  static std::vector<std::uint8_t> out(libdeflate_zlib_compress_bound(compressor, scanlines().size()));
  return libdeflate_zlib_compress(compressor, scanlines().data(), scanlines().size(), out.data(), out.size());
}

std::size_t deflateZlib() {
  static std::vector<std::uint8_t> out(compressBound(static_cast<uLong>(scanlines().size())));
  uLongf size = static_cast<uLongf>(out.size());
  compress2(out.data(), &size, scanlines().data(), static_cast<uLong>(scanlines().size()), 1);
  return size;
}

void BM_CaptureOurs(benchmark::State& state) {
  Image frame;
  for (auto _ : state)
    captureOurs(frame);
  state.counters["bytes"] = static_cast<double>(fs::file_size(photoPath()));
}
BENCHMARK(BM_CaptureOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CaptureLibpngDefault(benchmark::State& state) {
  Image frame;
  for (auto _ : state)
    captureLibpng(frame);
  state.counters["bytes"] = static_cast<double>(fs::file_size(photoPath()));
}
BENCHMARK(BM_CaptureLibpngDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeflateFloor(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state)
    bytes = state.range(0) == 0 ? deflateLibdeflate() : deflateZlib();
  state.SetLabel(state.range(0) == 0 ? "libdeflate level 1" : "zlib level 1");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DeflateFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

double millisecondsOf(const auto& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The three side by side; each figure is the best of the iterations, the steadiest measure on a shared
// machine.
void BM_CaptureTargets(benchmark::State& state) {
  Image frame;
  double ours = 1e9, libpng = 1e9, floor = 1e9;
  for (auto _ : state) {
    ours = std::min(ours, millisecondsOf([&] { captureOurs(frame); }));
    libpng = std::min(libpng, millisecondsOf([&] { captureLibpng(frame); }));
    floor = std::min(floor, millisecondsOf([] { benchmark::DoNotOptimize(deflateLibdeflate()); }));
    floor = std::min(floor, millisecondsOf([] { benchmark::DoNotOptimize(deflateZlib()); }));
  }
  state.counters["ours_ms"] = ours;
  state.counters["libpng_ms"] = libpng;
  state.counters["floor_ms"] = floor;
  state.counters["of_libpng"] = ours / libpng;
  state.counters["of_floor"] = ours / floor;
  if (ours > 0.2 * libpng || ours > 1.5 * floor)
    state.SkipWithError("the capture misses its targets (at most 0.2 of libpng, 1.5 of the floor)");
}
BENCHMARK(BM_CaptureTargets)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("frame", drawn().fromArt ? "salon art" : "plain (art not built)");
  benchmark::AddCustomContext("files", outputFolder().string());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(photoPath(), ec);
  return 0;
}
