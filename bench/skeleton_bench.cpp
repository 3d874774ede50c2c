// What posing a skeleton costs: the guest figure's "ending" sampled and its world transforms computed, for N
// figures a frame (the renderer's draw list then reads these transforms).
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/skeleton.hpp"

namespace {

void BM_PoseGuests(benchmark::State& state) {
  engine::SkeletonStore store(NAILSALON_BENCH_ASSETS);
  const auto guest = store.skeleton("Guest");
  const engine::SkeletonClip& ending = *guest->findAnimation("ending");
  const int count = static_cast<int>(state.range(0));
  std::vector<engine::SkeletonPose> poses(static_cast<std::size_t>(count), engine::SkeletonPose(*guest));
  float time = 0;
  for (auto _ : state) {
    time += 1.0f / 60;
    if (time > ending.duration) time = 0;
    for (engine::SkeletonPose& pose : poses) {
      pose.apply(ending, time);
      pose.updateWorld();
    }
    benchmark::DoNotOptimize(poses.front().boneWorld(2));
  }
  state.counters["figures"] = count;
}
BENCHMARK(BM_PoseGuests)->Arg(1)->Arg(16)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
