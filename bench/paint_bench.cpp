// What painting costs next to drawing the salon: one drag segment of 40 pixels at brush size 1.0 on a nail
// (its stamps, the composite of the changed pixels and the upload of the changed rectangle) against drawing a
// salon-like frame (background, hand, five paintable nails, furniture, beads and a canvas of controls), both
// measured in the same run on the headless device. The segment must cost at most a tenth of the frame.
//
// It also counts calls into the C allocator (bench/alloc_counter.cpp) over whole frames in which the pointer
// paints across the nails through the input relay while a bead is picked by a ray cast, moved and tested for
// overlap: there must be none.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "platform/backends/video.hpp"
#include "platform/camera.hpp"
#include "platform/engine_types.hpp"
#include "platform/log.hpp"
#include "platform/paint.hpp"
#include "platform/physics2d.hpp"
#include "platform/registry.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"

namespace {

// Picks the bead under the pointer with a ray cast, drags it along and checks what it overlaps, as the bead
// tray does every frame.
class BeadDragger : public engine::Component {
 protected:
  void onUpdate() override {
    engine::Runtime& rt = runtime();
    const engine::Camera* camera = engine::Camera::main(rt);
    if (!camera) return;
    const engine::Vec3 w = camera->screenToWorldPoint({rt.input().pointerPosition().x, 300, 0});
    engine::Physics2D::raycast(rt, {w.x, w.y}, {0, 0}, hits_);
    engine::SceneObject* bead = rt.find("Bead");
    if (!bead) return;
    bead->setPosition({w.x, w.y, 0});
    if (auto* collider = bead->getComponent<engine::Collider2D>())
      engine::Physics2D::overlapCollider(*collider, hits_);
  }

 private:
  std::vector<engine::Collider2D*> hits_;
};

const engine::ComponentRegistry& benchRegistry() {
  static engine::ComponentRegistry registry;
  static const bool filled = [] {
    engine::registerEngineTypes(registry);
    registry.define<BeadDragger>("BeadDragger");
    return true;
  }();
  (void)filled;
  return registry;
}

// The pointer held down and swept back and forth over the nails, 40 pixels a frame.
class Sweep : public engine::InputSource {
 public:
  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    using Kind = engine::RawInputEvent::Kind;
    const int step = static_cast<int>(frame % 20);
    const float x = 880 + static_cast<float>(step < 10 ? step : 20 - step) * 40;
    out.push_back({frame == 0 ? Kind::PointerDown : Kind::PointerMove, x, 470});
  }
};

struct SceneFolder {
  std::filesystem::path path;
  SceneFolder() {
    path = std::filesystem::temp_directory_path() / ("nailsalon-paint-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path / "scenes");
    std::string objects =
        R"({"name":"Camera","tag":"MainCamera","position":[0,0,-10],"components":[{"type":"Camera"}]},
      {"name":"BG","components":[{"type":"SpriteRenderer","sprite":"MainGame/BG","sortingOrder":-100}]},
      {"name":"Cushion","position":[0,-380],"components":[{"type":"SpriteRenderer","sprite":"MainGame/Cushion","sortingOrder":-50}]},
      {"name":"Dryer","position":[700,200],"components":[{"type":"SpriteRenderer","sprite":"MainGame/Dryer","sortingOrder":-40}]},
      {"name":"Hand","position":[0,-100],"components":[{"type":"SpriteRenderer","sprite":"MainGame/Hand"}]})";
    const int nails[5][2] = {{251, -230}, {127, 102}, {8, 162}, {-107, 109}, {-218, -4}};
    for (int i = 0; i < 5; ++i)
      objects +=
          ",{\"name\":\"Nail" + std::to_string(i + 1) + "\",\"position\":[" + std::to_string(nails[i][0]) +
          "," + std::to_string(nails[i][1]) +
          "],\"components\":[{\"type\":\"SpriteRenderer\",\"sprite\":\"MainGame/Nail\",\"sortingOrder\":5},"
          "{\"type\":\"PaintSurface\"},{\"type\":\"BoxCollider2D\",\"size\":[70,92]}]}";
    const char* tools[] = {"Bubbles", "Cream", "File", "Foam", "Pusher", "Towel"};
    for (int i = 0; i < 6; ++i)
      objects += ",{\"name\":\"Tool" + std::to_string(i) + "\",\"position\":[" +
                 std::to_string(-800 + i * 120) +
                 ",-420],\"components\":[{\"type\":\"SpriteRenderer\",\"sprite\":\"MainGame/Tools/" +
                 tools[i] + "\",\"sortingOrder\":20}]}";
    objects += R"(,{"name":"Bead","position":[0,-240],"tag":"Beads","components":[
        {"type":"SpriteRenderer","sprite":"MainGame/FingerMark","sortingOrder":30},{"type":"CircleCollider2D","radius":20}]},
      {"name":"Dragger","components":[{"type":"BeadDragger"}]},
      {"name":"UI","id":"UI","components":[{"type":"Canvas"}],"children":[
        {"name":"Next","position":[760,-440],"components":[{"type":"UIRect","size":[300,120]},{"type":"Image","sprite":"UI/BtnNext"},{"type":"Button"}]},
        {"name":"Back","position":[-860,440],"components":[{"type":"UIRect","size":[150,150]},{"type":"Image","sprite":"UI/BtnBack"},{"type":"Button"}]},
        {"name":"Tray","position":[0,-470],"components":[{"type":"UIRect","size":[1400,140]},{"type":"Image","color":[1,1,1,0.7]}]}]},
      {"name":"PaintContainer","components":[{"type":"PaintInputRelay","strokeOffset":[-60,55]}]})";
    std::ofstream(path / "scenes/Salon.json") << "{\"objects\":[" << objects << "]}";
  }
  ~SceneFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PaintSegmentAgainstSalonFrame(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  SceneFolder folder;
  engine::Resources store(NAILSALON_BENCH_ASSETS);
  engine::Runtime runtime(benchRegistry(), {.contentDir = folder.path.string(), .frameTime = 1.0f / 60});
  // The scene's pictures come from the built content through the run's store.
  runtime.setServices({.resources = &store});
  Sweep sweep;
  runtime.setInputSource(&sweep);
  auto device = engine::createHeadlessRenderDevice(1920, 1080);
  engine::Renderer renderer(runtime, *device);
  runtime.loadSceneNow("Salon");
  engine::PaintCoordinator& paint = engine::PaintCoordinator::of(runtime);
  paint.brush().setColor({0.9f, 0.2f, 0.4f, 1});
  paint.brush().setSize(1.0f);
  // Warm-up: textures, the frame's lists and the stamp mask reach their size.
  for (int i = 0; i < 40; ++i)
    runtime.step();

  if (!bench::AllocCounter::active()) {
    state.SkipWithError("the allocation counter does not see the C allocator");
    return;
  }
  // Whole frames painting through the relay and dragging a bead.
  constexpr int kCountedFrames = 120;
  bench::AllocCounter::start();
  for (int i = 0; i < kCountedFrames; ++i)
    runtime.step();
  const long long heapCalls = bench::AllocCounter::stop();

  // The salon frame's drawing.
  constexpr int kDraws = 200;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kDraws; ++i) {
    renderer.draw();
    device->present();
  }
  const double drawSeconds = secondsSince(start) / kDraws;

  // One 40-pixel segment on the middle nail, back and forth over it.
  engine::PaintSurface& surface = runtime.find("Nail3")->requireComponent<engine::PaintSurface>();
  surface.beginStroke();
  surface.strokeTo({15, 46});
  float x = 15, dir = 40;
  long long segments = 0;
  double paintSeconds = 0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    x += dir;
    if (x > 60 || x < 10) dir = -dir;
    surface.strokeTo({x, 46});
    renderer.uploadChanges(*surface.composite());
    paintSeconds += secondsSince(t);
    ++segments;
  }
  const double segmentSeconds = segments ? paintSeconds / static_cast<double>(segments) : 0;
  const double ratio = drawSeconds > 0 ? segmentSeconds / drawSeconds : 0;
  state.counters["segment_us"] = segmentSeconds * 1e6;
  state.counters["frame_draw_us"] = drawSeconds * 1e6;
  state.counters["ratio"] = ratio;
  state.counters["heap_calls_per_frame"] = static_cast<double>(heapCalls) / kCountedFrames;
  std::printf(
      "paint segment %.1f us, salon frame draw %.1f us, ratio %.4f; heap calls in %d painting frames: %lld\n",
      segmentSeconds * 1e6, drawSeconds * 1e6, ratio, kCountedFrames, heapCalls);
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (heapCalls != 0) state.SkipWithError("painting or dragging a bead called the heap during a frame");
  if (ratio > 0.10) state.SkipWithError("a painting segment costs more than a tenth of a salon frame");
}

}  // namespace

BENCHMARK(BM_PaintSegmentAgainstSalonFrame)->Unit(benchmark::kMicrosecond)->MinTime(0.5);

BENCHMARK_MAIN();
