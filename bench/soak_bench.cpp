// The soak: 500 stage loops in one headless run (the salon loaded, every care step skipped, Next to the result,
// the salon loaded again), with the resident set sampled after each loop. Fails when it grows by 1 MB or more
// after the first loop, or when a loop does not reach the result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/game_registry.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"
#include "salon/main_game_script.hpp"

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

// The skips of one loop, at frames counted from the loop's start.
class LoopInput : public engine::InputSource {
 public:
  void start(std::int64_t frame) {
    base_ = frame;
    script_ = engine::ScriptInput::parse(
        "30 tap-object BtnSkip\n150 tap-object BtnSkip\n270 tap-object BtnSkip\n390 tap-object BtnSkip\n",
        "soak");
  }
  void poll(std::int64_t frame, std::vector<engine::RawInputEvent>& out) override {
    if (script_) script_->poll(frame - base_, out);
  }

 private:
  std::int64_t base_ = 0;
  std::optional<engine::ScriptInput> script_;
};

void BM_StageLoops(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  engine::HostDesc desc;
  desc.runtime.contentDir = NAILSALON_BENCH_ASSETS;
  desc.noRenderer = true;
  desc.prefsDir = "-";
  desc.app.linkOpener = "";
  desc.app.language = "en";
  engine::Host host(nail::fullRegistry(), desc);
  engine::Runtime& rt = host.runtime();
  LoopInput input;
  host.setInputSource(&input);
  const int loops = static_cast<int>(state.range(0));
  long first = 0, peak = 0;
  int failed = 0;
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (int loop = 0; loop < loops; ++loop) {
      rt.loadSceneNow("MainGameScene");
      input.start(rt.frame());
      host.runFrames(480);
      auto* mg = rt.find("MainGameManager")->getComponent<nail::MainGameScript>();
      mg->btnNext(0);
      host.runFrames(420);
      frames += 900;
      if (mg->gameState != nail::GAME_STATE::RESULT) ++failed;
      rt.trace().clear();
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
  if (failed > 0) state.SkipWithError("a loop did not reach the result");
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (growth >= 1 << 20) state.SkipWithError("memory grew by 1 MB or more after the first loop");
}
BENCHMARK(BM_StageLoops)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
