// The soak: 500 stage loops inside one headless run of the shipped game, each from the stage selection's
// start through the salon (every care step skipped, Next at the finger choice, on to the result), the
// result's onward button and the guest's room back to the stage selection, with the resident set sampled each
// time it is back. Fails when it grows by 1 MB or more after the first loop, or when a loop does not come
// round.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/game_registry.hpp"
#include "core/game_manager.hpp"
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

// The stage the game is on (1 to 5).
int stage(engine::Runtime& rt) {
  return nail::Singleton<nail::GameManager>::Instance(rt).GameStage + 1;
}

void BM_StageLoops(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback});
  const int loops = static_cast<int>(state.range(0));
  // A loop is the stage selection's start, a stage, its result and the guest's room: about 1 300 frames.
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
    // Each loop starts and ends in the stage selection, so the first one has been through every scene.
    rt.loadSceneNow("MainMenu2Scene");
    for (int loop = 0; loop < loops; ++loop) {
      int loopFrames = 0;
      auto done = [&] { return player.results() > loop && rt.sceneName() == "MainMenu2Scene"; };
      while (!done() && loopFrames < kLoopBound) {
        host.runFrames(1);
        player.afterFrame();
        ++loopFrames;
      }
      frames += loopFrames;
      if (!done()) {
        nail::MainGameScript* mg = player.salon();
        std::fprintf(stderr, "soak: loop %d did not come round in %d frames (scene %s, state %s, step %d)\n",
                     loop, kLoopBound, rt.sceneName().c_str(),
                     mg ? std::string(nail::stateName(mg->gameState())).c_str() : "-",
                     mg ? mg->guide().curStep() : -1);
        failed = 1;
        break;
      }
      rt.trace().clear();
      audio.clearCapture();
      const long rss = residentBytes();
      if (loop == 0) first = rss;
      peak = std::max(peak, rss);
      if (loop < 12 || loop % 50 == 49)
        std::fprintf(stderr, "soak: loop %d (stage %d): %ld KB\n", loop, stage(rt), rss / 1024);
    }
  }
  const double growth = static_cast<double>(peak - first);
  state.counters["loops"] = loops;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["rss_first_MB"] = static_cast<double>(first) / (1 << 20);
  state.counters["growth_KB"] = growth / 1024;
  state.counters["failed"] = failed;
  if (failed > 0) state.SkipWithError("a loop did not come round to the stage selection");
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (growth >= 1 << 20) state.SkipWithError("memory grew by 1 MB or more after the first loop");
}
BENCHMARK(BM_StageLoops)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
