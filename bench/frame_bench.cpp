// What a whole frame costs with the scene renderer on the headless device: runtime.step() over a scene file
// of an opaque full-screen background, N sprites of the game's art (mixed sorting orders, a tenth of them
// moving every frame) and a canvas with two buttons and a bar. Layouts: "upright" sprites, "quarter turned"
// (every fourth sprite rotated, which the software device draws several times slower) and "outside view"
// (every sprite off screen, so only the engine's own per-sprite work remains: the walk, the sort and the
// culling).
//
// It also counts heap calls at the C allocator (alloc_counter.hpp: every malloc, free and their kin, SDL's
// included) during the steady frames: a frame of a scene that does not change its objects must make none, and
// the benchmark fails when one does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "platform/backends/video.hpp"
#include "platform/engine_types.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"

namespace {

// Moves its object back and forth, as the game's small motion effects do.
class Drifter : public engine::Component {
 public:
  float phase = 0;

 protected:
  void onUpdate() override {
    phase += runtime().clock().deltaTime();
    engine::Vec3 p = object().localPosition();
    p.x += phase - static_cast<float>(static_cast<int>(phase)) < 0.5f ? 1.0f : -1.0f;
    object().setLocalPosition(p);
  }
};

const engine::ComponentRegistry& benchRegistry() {
  static engine::ComponentRegistry registry;
  static const bool filled = [] {
    engine::registerEngineTypes(registry);
    registry.define<Drifter>("Drifter");
    return true;
  }();
  (void)filled;
  return registry;
}

enum Layout { kUpright, kQuarterTurned, kOutsideView };

// A scene file of `count` sprites in a fresh temporary folder, removed with it.
struct SceneFolder {
  std::filesystem::path path;
  SceneFolder(int count, Layout layout) {
    path = std::filesystem::temp_directory_path() /
           ("nailsalon-frame-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
    std::filesystem::create_directories(path / "scenes");
    const char* pictures[] = {"MainGame/Nail", "MainGame/FingerMark", "MainGame/GuideFinger",
                              "MainGame/Tools/CreamBlob"};
    std::string objects = R"({"name":"Camera","tag":"MainCamera","components":[{"type":"Camera"}]},
      {"name":"BG","components":[{"type":"SpriteRenderer","sprite":"MainGame/BG","sortingOrder":-100}]})";
    for (int i = 0; i < count; ++i) {
      const int x = -880 + (i * 277) % 1760 + (layout == kOutsideView ? 5000 : 0), y = -460 + (i * 131) % 920;
      const bool turned = layout == kQuarterTurned && i % 4 == 3;
      objects += ",{\"name\":\"S" + std::to_string(i) + "\",\"position\":[" + std::to_string(x) + "," +
                 std::to_string(y) + "]" + (turned ? ",\"rotation\":" + std::to_string(10 + i % 60) : "") +
                 ",\"components\":[{\"type\":\"SpriteRenderer\",\"sprite\":\"" + pictures[i % 4] +
                 "\",\"sortingOrder\":" + std::to_string(i % 7) + "}" +
                 (i % 10 == 0 ? ",{\"type\":\"Drifter\"}" : "") + "]}";
    }
    objects += R"(,{"name":"UI","components":[{"type":"Canvas"}],"children":[
      {"name":"Next","position":[760,-440],"components":[{"type":"UIRect","size":[300,120]},{"type":"Image","sprite":"UI/BtnNext"},{"type":"Button"}]},
      {"name":"Skip","position":[-860,440],"components":[{"type":"UIRect","size":[150,150]},{"type":"Image","sprite":"UI/BtnSkip"},{"type":"Button"}]},
      {"name":"Bar","position":[0,500],"components":[{"type":"UIRect","size":[1920,80]},{"type":"Image","color":[1,1,1,0.6]}]}]})";
    std::ofstream(path / "scenes/Bench.json") << "{\"objects\":[" << objects << "]}";
  }
  ~SceneFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

void BM_Frame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const auto layout = static_cast<Layout>(state.range(1));
  static const char* const kLayoutNames[] = {"upright", "quarter turned", "outside view"};
  state.SetLabel(kLayoutNames[layout]);
  engine::Log::instance().setQuiet(true);
  SceneFolder folder(count, layout);
  engine::Resources store(NAILSALON_BENCH_ASSETS);
  engine::Runtime runtime(benchRegistry(), {.contentDir = folder.path.string(), .frameTime = 1.0f / 60});
  auto device = engine::createHeadlessRenderDevice(1920, 1080);
  engine::Renderer renderer(runtime, *device);
  // The scene's pictures come from the build's content, its scene file from the bench's own folder.
  runtime.setServices({.resources = &store, .renderer = &renderer});
  runtime.loadSceneNow("Bench");
  // Warm-up: textures are made on first draw and the frame's lists grow to their size.
  for (int i = 0; i < 30; ++i)
    runtime.step();

  // The counter must see the C allocator, or a zero below would mean nothing.
  if (!bench::AllocCounter::active()) {
    state.SkipWithError("the allocation counter does not see malloc");
    return;
  }

  long long heapCalls = 0;
  long long frames = 0;
  for (auto _ : state) {
    bench::AllocCounter::start();
    runtime.step();
    heapCalls += bench::AllocCounter::stop();
    ++frames;
  }
  const double perFrame = frames ? static_cast<double>(heapCalls) / static_cast<double>(frames) : 0;
  state.counters["sprites"] = count;
  state.counters["draws"] = renderer.lastDrawCount();
  state.counters["heap_calls_per_frame"] = perFrame;
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (heapCalls != 0) state.SkipWithError("a steady frame called the heap");
}

}  // namespace

BENCHMARK(BM_Frame)
    ->ArgsProduct({{10, 100, 1000}, {kUpright, kQuarterTurned, kOutsideView}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

BENCHMARK_MAIN();
