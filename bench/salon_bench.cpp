// The real salon, headless, as `nailsalon --headless --scene MainGameScene --input ...` runs it: the scripted
// care-steps stage (the demo's input, to its last event and two seconds more) timed against the game time it
// covers, drawing only the frames that are read (the default) or every frame (--draw-every-frame, the
// anchor); and the heap calls at the C allocator (alloc_counter.hpp, SDL's and OpenAL's included) over frames
// 300 to 600 of the same run.
//
//   build/release/bench/salon_bench
//
// "times_real_time" is game seconds over wall seconds of the frames (start-up left out).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "alloc_counter.hpp"
#include "app/game_registry.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"

namespace {

const std::string kAssets = NAILSALON_BENCH_ASSETS;

struct SalonRun {
  engine::ScriptInput input = engine::ScriptInput::load(kAssets + "/demo/salon_care_steps.input");
  std::unique_ptr<engine::Host> host;

  explicit SalonRun(bool drawEveryFrame) {
    engine::Log::instance().setQuiet(true);
    engine::HostDesc desc;
    desc.runtime.contentDir = kAssets;
    desc.prefsDir = "-";
    desc.app.linkOpener.clear();
    desc.app.language = "en";
    desc.drawEveryFrame = drawEveryFrame;
    host = std::make_unique<engine::Host>(nail::fullRegistry(), desc);
    host->setInputSource(&input);
    host->runtime().loadSceneNow("MainGameScene");
  }
  // The stage's length: its last scripted event and two seconds more, as the demo test runs it.
  std::int64_t stageFrames() const { return input.lastFrame() + 120; }
};

void BM_SalonStage(benchmark::State& state) {
  const bool everyFrame = state.range(0) != 0;
  state.SetLabel(everyFrame ? "every frame drawn" : "frames drawn when read");
  double wall = 0, game = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SalonRun run(everyFrame);
    const std::int64_t frames = run.stageFrames();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    run.host->runFrames(frames);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    game += static_cast<double>(frames) * run.host->desc().runtime.frameTime;
    state.PauseTiming();
    run.host.reset();
    state.ResumeTiming();
  }
  state.counters["times_real_time"] = wall > 0 ? game / wall : 0;
  state.counters["ms_per_frame"] = game > 0 ? 1000 * wall / (game * 60) : 0;
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
}

void BM_SalonHeapCalls(benchmark::State& state) {
  if (!bench::AllocCounter::active()) {
    state.SkipWithError("the allocation counter does not see malloc");
    return;
  }
  long long calls = 0, quietFrames = 0;
  for (auto _ : state) {
    SalonRun run(false);
    run.host->runFrames(300);
    bench::AllocCounter::traceFromEnvironment();
    calls = 0;
    quietFrames = 0;
    for (int i = 0; i < 300; ++i) {
      bench::AllocCounter::start();
      run.host->runFrames(1);
      const long long frame = bench::AllocCounter::stop();
      calls += frame;
      quietFrames += frame == 0 ? 1 : 0;
    }
    bench::AllocCounter::traceTo(-1);
  }
  state.counters["heap_calls_frames_300_600"] = static_cast<double>(calls);
  state.counters["heap_calls_per_frame"] = static_cast<double>(calls) / 300;
  // Frames without any heap call; the others are first uses within the stretch: a clip's first play (its
  // decoding and the voice it first takes), the first routine frame of its size. Steady frames of each
  // salon state are checked for none at all by salon_work_bench. NAILSALON_ALLOC_BACKTRACE=1 shows where each
  // call comes from (scripts/alloc-sites.py).
  state.counters["frames_without_heap_calls"] = static_cast<double>(quietFrames);
}

}  // namespace

BENCHMARK(BM_SalonStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SalonHeapCalls)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
