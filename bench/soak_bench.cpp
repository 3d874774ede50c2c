// The soak: 500 stage loops inside one headless run of the shipped game, each the salon (every care step
// skipped, Next at the finger choice, on to the result), the result's onward button, the guest's room and the
// stage selection's start, with the resident set sampled after each loop's result. Fails when it grows by
// 1 MB or more after the first loop, or when a loop does not reach its result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/game_registry.hpp"
#include "platform/audio.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"
#include "support/stage_player.hpp"

namespace {

// The resident set in bytes, from /proc/self/statm.
long residentBytes() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * ::sysconf(_SC_PAGESIZE);
}

void BM_StageLoops(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback});
  const int loops = static_cast<int>(state.range(0));
  // A loop is a stage and the way on to the next: about 1 300 frames.
  constexpr int kLoopBound = 4000;
  long first = 0, peak = 0;
  int failed = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    // One run, as a player goes from stage to stage: its services, scene loads, the transition service and
    // the audio channels are soaked with the stages.
    engine::HostDesc desc;
    desc.runtime.contentDir = NAILSALON_BENCH_ASSETS;
    desc.noRenderer = true;
    desc.prefsDir = "-";
    desc.sharedAudio = &audio;
    desc.app.linkOpener = "";
    desc.app.language = "en";
    engine::Host host(nail::fullRegistry(), desc);
    engine::Runtime& rt = host.runtime();
    testing_support::StagePlayer player(rt);
    host.setInputSource(&player);
    rt.loadSceneNow("MainGameScene");
    for (int loop = 0; loop < loops; ++loop) {
      int loopFrames = 0;
      while (player.results() <= loop && loopFrames < kLoopBound) {
        host.runFrames(1);
        player.afterFrame();
        ++loopFrames;
      }
      frames += loopFrames;
      if (player.results() <= loop) {
        nail::MainGameScript* mg = player.salon();
        std::fprintf(stderr,
                     "soak: loop %d did not reach its result in %d frames (scene %s, state %s, step %d)\n",
                     loop, kLoopBound, rt.sceneName().c_str(),
                     mg ? std::string(nail::stateName(mg->gameState)).c_str() : "-", mg ? mg->curStep : -1);
        failed = 1;
        break;
      }
      rt.trace().clear();
      audio.clearCapture();
      const long rss = residentBytes();
      if (loop == 0) first = rss;
      peak = std::max(peak, rss);
    }
  }
  const double growth = static_cast<double>(peak - first);
  state.counters["loops"] = loops;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["rss_first_MB"] = static_cast<double>(first) / (1 << 20);
  state.counters["growth_KB"] = growth / 1024;
  state.counters["failed"] = failed;
  if (failed > 0) state.SkipWithError("a loop did not reach its result");
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (growth >= 1 << 20) state.SkipWithError("memory grew by 1 MB or more after the first loop");
}
BENCHMARK(BM_StageLoops)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
