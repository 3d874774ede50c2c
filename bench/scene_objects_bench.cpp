// What a scene of many objects costs to load and to tear down: N flat objects from a scene file, loaded into
// a bare runtime, then torn down by the runtime going and by the next scene replacing them. Both should grow
// linearly with N up to the object limit of one scene file.
//
//   build/release/bench/scene_objects_bench
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/engine_types.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace {

namespace fs = std::filesystem;

// A content folder of its own holding "Flat" (N objects side by side at the top level) and "Empty".
class FlatContent {
 public:
  explicit FlatContent(std::int64_t count)
      : dir_(fs::temp_directory_path() /
             ("nailsalon_scene_objects_" + std::to_string(::getpid()) + "_" + std::to_string(count))) {
    fs::create_directories(dir_ / "scenes");
    std::ofstream flat(dir_ / "scenes" / "Flat.json");
    flat << "{\"objects\": [";
    for (std::int64_t i = 0; i < count; ++i)
      flat << (i ? ",\n" : "\n") << "{\"name\": \"Object" << i << "\"}";
    flat << "]}\n";
    std::ofstream(dir_ / "scenes" / "Empty.json") << "{\"objects\": []}\n";
  }
  ~FlatContent() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  FlatContent(const FlatContent&) = delete;
  FlatContent& operator=(const FlatContent&) = delete;
  std::string dir() const { return dir_.string(); }

 private:
  fs::path dir_;
};

const engine::ComponentRegistry& engineRegistry() {
  static const auto registry = [] {
    auto r = std::make_unique<engine::ComponentRegistry>();
    engine::registerEngineTypes(*r);
    return r;
  }();
  return *registry;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point from) {
  return std::chrono::duration<double>(Clock::now() - from).count();
}

// Loading the flat scene into a fresh runtime.
void BM_LoadFlat(benchmark::State& state) {
  const FlatContent content(state.range(0));
  for (auto _ : state) {
    auto runtime = std::make_unique<engine::Runtime>(engineRegistry(),
                                                     engine::RuntimeOptions{.contentDir = content.dir()});
    const auto start = Clock::now();
    runtime->loadSceneNow("Flat");
    state.SetIterationTime(seconds(start));
    benchmark::DoNotOptimize(runtime->roots().size());
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// The runtime going with the flat scene loaded: every object's hooks, then the object, last first.
void BM_TeardownFlat(benchmark::State& state) {
  const FlatContent content(state.range(0));
  for (auto _ : state) {
    auto runtime = std::make_unique<engine::Runtime>(engineRegistry(),
                                                     engine::RuntimeOptions{.contentDir = content.dir()});
    runtime->loadSceneNow("Flat");
    const auto start = Clock::now();
    runtime.reset();
    state.SetIterationTime(seconds(start));
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// The next scene replacing the flat one: the flat scene's objects destroyed as a load does it.
void BM_ReplaceFlat(benchmark::State& state) {
  const FlatContent content(state.range(0));
  for (auto _ : state) {
    engine::Runtime runtime(engineRegistry(), {.contentDir = content.dir()});
    runtime.loadSceneNow("Flat");
    const auto start = Clock::now();
    runtime.loadSceneNow("Empty");
    state.SetIterationTime(seconds(start));
    benchmark::DoNotOptimize(runtime.roots().size());
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

// Destroying the flat scene's objects first to last in one frame (the order a game's own clean-up takes).
void BM_DestroyFlatInOrder(benchmark::State& state) {
  const FlatContent content(state.range(0));
  for (auto _ : state) {
    engine::Runtime runtime(engineRegistry(), {.contentDir = content.dir()});
    runtime.loadSceneNow("Flat");
    const auto start = Clock::now();
    for (const auto& root : runtime.roots())
      runtime.destroy(*root);
    runtime.step();
    state.SetIterationTime(seconds(start));
    benchmark::DoNotOptimize(runtime.roots().size());
  }
  state.counters["objects"] = static_cast<double>(state.range(0));
}

void objectCounts(benchmark::internal::Benchmark* b) {
  b->Arg(1'000)->Arg(10'000)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_LoadFlat)->Apply(objectCounts);
BENCHMARK(BM_TeardownFlat)->Apply(objectCounts);
BENCHMARK(BM_ReplaceFlat)->Apply(objectCounts);
BENCHMARK(BM_DestroyFlatInOrder)->Apply(objectCounts);

}  // namespace

BENCHMARK_MAIN();
