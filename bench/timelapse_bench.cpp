// The time-lapse's bounds:
//
// - BM_HandHistoryBound: a session far longer than any player's (1.5 million stamps and a bead change every
//   50) keeps the hand's history within 16 MB (HandHistory::kMaxBytes, the log and the starting layers its
//   ring makes together), and once the log has first run full, recording calls the C allocator no more
//   (bench/alloc_counter.cpp) and costs no more in one frame than another: each entry lays the oldest onto
//   the starting layers made at the first. It reports the slowest 1000 stamps after the log ran full.
// - BM_TimelapseOfTheShippedSalon: the shipped salon played by content/demo/salon_stage.input to its result;
//   the time-lapse of that hand is made as the photo panel's button makes it, on a worker thread and in steps
//   (the browser's way), while the game goes on drawing every frame, as a window does. It reports the file's
//   size (at most 4 MB), how long the making took and the longest frame while it ran against the frames just
//   before; the time it takes made within one frame; and what closing the panel while it is made costs the
//   frame: waiting for the thread, against stopping it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "app/game_registry.hpp"
#include "core/hand_history.hpp"
#include "core/timelapse.hpp"
#include "photo/timelapse_job.hpp"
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

    // Each way of making it, with the game drawing every frame: the longest frame while it is made.
    std::size_t bytes = 0;
    for (const nail::TimelapseJob::Mode mode :
         {nail::TimelapseJob::Mode::Thread, nail::TimelapseJob::Mode::Steps}) {
      const char* name = mode == nail::TimelapseJob::Mode::Thread ? "thread" : "steps";
      const auto start = std::chrono::steady_clock::now();
      nail::TimelapseJob job(shared, mode);
      int frames = 0;
      double longest = 0;
      while (!job.ready()) {
        const auto frameStart = std::chrono::steady_clock::now();
        job.advance(nail::TimelapseJob::kSliceBudget);  // as the panel's routine does each frame
        rt.step();
        longest = std::max(longest, secondsSince(frameStart));
        ++frames;
      }
      const double busy = secondsSince(start);
      bytes = job.result().size();
      state.counters[std::string("make_ms_") + name] = busy * 1e3;
      state.counters[std::string("longest_frame_ms_") + name] = longest * 1e3;
      std::printf(
          "time-lapse (%s): %zu bytes (%dx%d, %zu entries), made in %.0f ms over %d frames; "
          "frame %.2f ms before, longest %.2f ms while it was made\n",
          name, bytes, shared->background.width(), shared->background.height(),
          shared->history->events.size(), busy * 1e3, frames, idleFrame * 1e3, longest * 1e3);
    }
    // The longest single step of each kind: drawing a frame, and writing one.
    {
      nail::TimelapseMaker maker(shared);
      double draw = 0, write = 0;
      int drawAt = 0, writeAt = 0;
      for (int i = 0; !maker.done(); ++i) {
        const auto t = std::chrono::steady_clock::now();
        maker.step();
        const double ms = secondsSince(t) * 1e3;
        if (i % 2 == 0 && ms > draw) draw = ms, drawAt = i / 2;
        if (i % 2 == 1 && ms > write) write = ms, writeAt = i / 2;
      }
      state.counters["longest_draw_step_ms"] = draw;
      state.counters["longest_write_step_ms"] = write;
      std::printf("time-lapse steps: longest draw %.2f ms (frame %d), longest write %.2f ms (frame %d)\n",
                  draw, drawAt, write, writeAt);
    }
    // Made within one frame, as the browser did before it was made in steps.
    const auto oneGoStart = std::chrono::steady_clock::now();
    const std::size_t oneGo = nail::makeTimelapse(*shared).size();
    const double oneGoMs = secondsSince(oneGoStart) * 1e3;
    state.counters["one_frame_ms"] = oneGoMs;
    // Closing the panel three frames into the work: a job dropped while its thread runs. Waiting for the
    // thread (how the panel dropped it before) against stopping it and letting it go once it has ended.
    double waitMs = 0, stopMs = 0;
    {
      auto waited = std::make_unique<engine::OffFrameJob<std::vector<std::uint8_t>>>(
          [shared] { return nail::makeTimelapse(*shared); });
      for (int i = 0; i < 3; ++i)
        rt.step();
      const auto t = std::chrono::steady_clock::now();
      waited.reset();
      waitMs = secondsSince(t) * 1e3;
    }
    {
      auto stopped = std::make_unique<nail::TimelapseJob>(shared, nail::TimelapseJob::Mode::Thread);
      for (int i = 0; i < 3; ++i)
        rt.step();
      const auto t = std::chrono::steady_clock::now();
      stopped->stop();  // what the panel's close does; the job is let go on a later frame once ready()
      stopMs = secondsSince(t) * 1e3;
      while (!stopped->ready())
        rt.step();
    }
    state.counters["close_wait_ms"] = waitMs;
    state.counters["close_stop_ms"] = stopMs;
    std::printf(
        "time-lapse in one frame: %.0f ms (%zu bytes); closing while made: %.2f ms waiting for the "
        "thread, %.3f ms stopping it\n",
        oneGoMs, oneGo, waitMs, stopMs);
    if (bytes > nail::kTimelapseMaxBytes) state.SkipWithError("the time-lapse is larger than 4 MB");
    if (oneGo != bytes) state.SkipWithError("the one-go time-lapse differs in size from the stepped one");
  }
}
BENCHMARK(BM_TimelapseOfTheShippedSalon)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
