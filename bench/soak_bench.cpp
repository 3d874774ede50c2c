// The soak: 500 stage loops, each a headless run of the shipped salon (loaded, every care step skipped, Next
// at the finger choice, on to the result), with the resident set sampled after each loop. Fails when it grows
// by 1 MB or more after the first loop, or when a loop does not reach the result.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "app/game_registry.hpp"
#include "flow/transition_script.hpp"
#include "platform/audio.hpp"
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

// Skips every care step: a tap on BtnSkip every half second while it is shown.
class SkipInput : public engine::InputSource {
 public:
  explicit SkipInput(engine::Runtime& rt) : rt_(rt) {}
  void poll(std::int64_t frame, std::vector<engine::RawInputEvent>& out) override {
    if (tap_) {
      tap_->poll(frame, out);
      if (frame > tapFrame_) tap_.reset();
      return;
    }
    if (frame % 30 != 0) return;
    engine::SceneObject* skip = rt_.find("BtnSkip");
    if (!skip || !skip->activeInHierarchy()) return;
    tap_ = engine::ScriptInput::parse(std::to_string(frame) + " tap-object BtnSkip\n", "soak");
    tapFrame_ = frame;
    tap_->poll(frame, out);
  }

 private:
  engine::Runtime& rt_;
  std::optional<engine::ScriptInput> tap_;
  std::int64_t tapFrame_ = -1;
};

void BM_StageLoops(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  // One loopback device for every loop, as a run keeps its own: each sound is decoded once.
  engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback});
  const int loops = static_cast<int>(state.range(0));
  long first = 0, peak = 0;
  int failed = 0, firstFailed = -1;
  std::int64_t frames = 0;
  for (auto _ : state) {
    for (int loop = 0; loop < loops; ++loop) {
      // A new headless run each loop: the salon's result does not lead back into the salon yet, and the
      // run's own start and end (services, scene graph, audio channels, preferences) are soaked with it.
      engine::HostDesc desc;
      desc.runtime.contentDir = NAILSALON_BENCH_ASSETS;
      desc.noRenderer = true;
      desc.prefsDir = "-";
      desc.sharedAudio = &audio;
      desc.app.linkOpener = "";
      desc.app.language = "en";
      engine::Host host(nail::fullRegistry(), desc);
      engine::Runtime& rt = host.runtime();
      SkipInput input(rt);
      host.setInputSource(&input);
      rt.loadSceneNow("MainGameScene");
      // Skips to the finger choice, Next, and on to the result.
      nail::MainGameScript* mg = nullptr;
      int loopFrames = 0;
      bool nextDone = false;
      for (; loopFrames < 3000; ++loopFrames) {
        host.runFrames(1);
        engine::SceneObject* manager = rt.find("MainGameManager");
        mg = manager ? manager->getComponent<nail::MainGameScript>() : nullptr;
        if (!mg) break;
        if (mg->gameState == nail::GAME_STATE::RESULT) break;
        if (!nextDone && mg->curStep == nail::kBeadsChoiceStep - 1 &&
            mg->gameState == nail::GAME_STATE::STAY) {
          mg->btnNext(0);
          nextDone = true;
        }
      }
      frames += loopFrames + 1;
      if ((!mg || mg->gameState != nail::GAME_STATE::RESULT) && failed++ == 0) {
        firstFailed = loop;
        std::fprintf(stderr, "soak: loop %d ended in state %s at step %d\n", loop,
                     mg ? std::string(nail::stateName(mg->gameState)).c_str() : "(no salon)",
                     mg ? mg->curStep : -1);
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
  state.counters["first_failed"] = firstFailed;
  if (failed > 0) {
    std::fprintf(stderr, "soak: %d loops did not reach the result, the first was loop %d\n", failed,
                 firstFailed);
    state.SkipWithError("a loop did not reach the result");
  }
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (growth >= 1 << 20) state.SkipWithError("memory grew by 1 MB or more after the first loop");
}
BENCHMARK(BM_StageLoops)->Arg(500)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
