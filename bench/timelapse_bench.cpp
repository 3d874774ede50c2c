// The time-lapse's bounds:
//
// - BM_HandHistoryBound: a session far longer than any player's (1.5 million stamps and a bead change every
//   50) keeps the hand's history within 16 MB (HandHistory::kMaxBytes, the log and the starting layers its
//   ring makes together), and once the log has first run full, recording calls the C allocator no more
//   (bench/alloc_counter.cpp) and costs no more in one frame than another: each entry lays the oldest onto
//   the starting layers made at the first. It reports the slowest 1000 stamps after the log ran full.
// - BM_TimelapseOfTheShippedSalon: the shipped salon played by content/demo/salon_stage.input to its result;
//   the time-lapse of that hand is made (as the photo panel's button makes it, on a worker thread) while the
//   game goes on drawing every frame, as a window does. It reports the file's size (at most 4 MB), how long
//   the making took, and the game's frame time while it ran against the frames just before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "alloc_counter.hpp"
#include "app/game_registry.hpp"
#include "core/hand_history.hpp"
#include "core/timelapse.hpp"
#include "platform/host.hpp"
#include "platform/off_frame_job.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_HandHistoryBound(benchmark::State& state) {
  std::array<std::shared_ptr<const engine::Image>, nail::kHistoryNails> nails;
  for (auto& nail : nails)
    nail = std::make_shared<const engine::Image>(70, 92, engine::Rgba8{250, 200, 210, 255});
  for (auto _ : state) {
    nail::HandHistory history(nails);
    constexpr int kStamps = 1500000;
    long long heapCalls = 0;
    bool counting = false;
    double slowestBatch = 0;
    auto batchStart = std::chrono::steady_clock::now();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kStamps; ++i) {
      if (i % 1000 == 0) {
        if (counting) slowestBatch = std::max(slowestBatch, secondsSince(batchStart));
        batchStart = std::chrono::steady_clock::now();
      }
      if (!counting && history.folded() > 0) {
        bench::AllocCounter::start();
        counting = true;
      }
      const int nail = (i / 400) % nail::kHistoryNails;
      history.stamp(nail, {static_cast<float>((i * 7) % 70), static_cast<float>((i * 13) % 92)}, 1,
                    {.colour = {0.2f * static_cast<float>((i / 900) % 5), 0.3f, 0.5f, 1}, .size = 0.7f});
      if (i % 50 == 0) {
        history.bead(nail, (i / 50) % 10, {.x = static_cast<float>(i % 30), .y = 4, .shape = 0});
        history.beadCount(nail, 1 + (i / 50) % 10);
      }
    }
    if (counting) heapCalls = bench::AllocCounter::stop();
    const double seconds = secondsSince(start);
    state.counters["bytes"] = static_cast<double>(history.bytes());
    state.counters["folded"] = static_cast<double>(history.folded());
    state.counters["heap_calls_after_first_fold"] = static_cast<double>(heapCalls);
    state.counters["slowest_1000_stamps_ms"] = slowestBatch * 1e3;
    std::printf(
        "hand history: %d stamps in %.2f s, %zu bytes held (bound %zu), %zu entries folded, "
        "%lld heap calls after the first fold, the slowest 1000 stamps after it %.2f ms\n",
        kStamps, seconds, history.bytes(), nail::HandHistory::kMaxBytes, history.folded(), heapCalls,
        slowestBatch * 1e3);
    if (!bench::AllocCounter::active())
      state.SkipWithError("the allocation counter does not see the C allocator");
    if (history.bytes() > nail::HandHistory::kMaxBytes)
      state.SkipWithError("the hand's history grew past 16 MB");
    if (history.folded() == 0) state.SkipWithError("the session never filled the log");
    if (heapCalls != 0) state.SkipWithError("recording called the heap after the first fold");
  }
}
BENCHMARK(BM_HandHistoryBound)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TimelapseOfTheShippedSalon(benchmark::State& state) {
  for (auto _ : state) {
    engine::HostDesc desc;
    desc.runtime.contentDir = NAILSALON_BENCH_ASSETS;
    desc.runtime.frameTime = 1.0f / 60;
    desc.prefsDir = "-";
    desc.drawEveryFrame = true;
    desc.audio = engine::AudioDesc{.mode = engine::AudioDesc::Mode::Loopback};
    auto host = std::make_unique<engine::Host>(nail::fullRegistry(), desc);
    engine::ScriptInput input =
        engine::ScriptInput::load(std::string(NAILSALON_BENCH_ASSETS) + "/demo/salon_stage.input");
    host->setInputSource(&input);
    engine::Runtime& rt = host->runtime();
    rt.loadSceneNow("MainGameScene");
    while (rt.frame() < 4100)
      rt.step();
    host->setInputSource(nullptr);
    auto& salon = rt.find("MainGameManager")->requireComponent<nail::MainGameScript>();
    engine::Renderer& renderer = *rt.renderer();
    std::optional<nail::TimelapseScene> scene = salon.takeTimelapseScene(renderer, renderer.capture());
    if (!scene) {
      state.SkipWithError("the salon gave no time-lapse scene");
      return;
    }
    auto shared = std::make_shared<const nail::TimelapseScene>(std::move(*scene));
    const auto idleStart = std::chrono::steady_clock::now();
    constexpr int kIdle = 60;
    for (int i = 0; i < kIdle; ++i)
      rt.step();
    const double idleFrame = secondsSince(idleStart) / kIdle;

    const auto start = std::chrono::steady_clock::now();
    engine::OffFrameJob<std::vector<std::uint8_t>> job([shared] { return nail::makeTimelapse(*shared); });
    int frames = 0;
    while (!job.ready()) {
      rt.step();
      ++frames;
    }
    const double busy = secondsSince(start);
    const std::size_t bytes = job.result().size();
    const double busyFrame = frames > 0 ? busy / frames : 0;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["make_ms"] = busy * 1e3;
    state.counters["frame_ms_idle"] = idleFrame * 1e3;
    state.counters["frame_ms_while_making"] = busyFrame * 1e3;
    std::printf(
        "time-lapse: %zu bytes (%dx%d, %zu entries), made in %.0f ms over %d frames; "
        "frame %.2f ms before, %.2f ms while it was made\n",
        bytes, shared->background.width(), shared->background.height(), shared->history->events.size(),
        busy * 1e3, frames, idleFrame * 1e3, busyFrame * 1e3);
    if (bytes > nail::kTimelapseMaxBytes) state.SkipWithError("the time-lapse is larger than 4 MB");
  }
}
BENCHMARK(BM_TimelapseOfTheShippedSalon)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
