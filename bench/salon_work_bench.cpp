// The finger work in the shipped salon, on the real host (headless drawing, audio loopback, the full game):
// finger 3 open, a polish chosen, the pointer held down and swept across the nail every frame; then the bead
// tray with a bead dragged about. It checks two things:
//
// - the painting work of a frame (the salon's painting step, the input relay and the strokes it lays, and the
//   upload of the changed pixels) costs at most a tenth of drawing the salon frame; the work is measured as
//   the difference between frames that paint and the same frames with the painting input off;
// - no frame calls the C allocator (bench/alloc_counter.cpp) while the finger paints or drags a bead (on a
//   host without a renderer, so that the figure is the game's alone);
// - BM_SalonSteadyHeapCalls: no steady frame of the salon calls the C allocator (SDL's, OpenAL's and the C++
//   library's calls included), in STAY (the first guide, which plays its hint state, and the second, which
//   points a finger), PAINTING and BEADSING, on a host that draws frames only when read and on one that draws
//   every frame. Each state is entered and played for a while first (its hints shown, its sounds decoded),
//   then every frame of the next stretch is counted; the benchmark fails when one frame makes a call.
//   NAILSALON_ALLOC_BACKTRACE=1 writes a backtrace of each counted call to stderr (scripts/alloc-sites.py).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "alloc_counter.hpp"
#include "app/game_registry.hpp"
#include "platform/animator.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/paint.hpp"
#include "platform/renderer.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace {

using Kind = engine::RawInputEvent::Kind;

// The pointer held from frame `start` on and swept back and forth: over nail 3 by default.
class Sweep : public engine::InputSource {
 public:
  std::int64_t start = 0;
  float left = 980, right = 1040, low = 500, high = 620;
  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    if (frame < start) return;
    const int step = static_cast<int>((frame - start) % 24);
    const float t = static_cast<float>(step < 12 ? step : 24 - step) / 12.0f;
    out.push_back({frame == start ? Kind::PointerDown : Kind::PointerMove, left + (right - left) * t,
                   low + (high - low) * t});
  }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

nail::MainGameScript& controller(engine::Runtime& rt) {
  return rt.find("MainGameManager")->requireComponent<nail::MainGameScript>();
}

// Seconds per frame over `frames` frames.
double timeFrames(engine::Runtime& rt, int frames) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i)
    rt.step();
  return secondsSince(start) / frames;
}

long long heapCallsOver(engine::Runtime& rt, int frames) {
  bench::AllocCounter::start();
  for (int i = 0; i < frames; ++i)
    rt.step();
  return bench::AllocCounter::stop();
}

enum class Drawing { None, WhenRead, EveryFrame };

// A host running the shipped salon, in STAY on its first guide.
struct Salon {
  Sweep sweep;
  std::unique_ptr<engine::Host> host;
  explicit Salon(Drawing drawing) {
    engine::HostDesc desc;
    desc.runtime.contentDir = NAILSALON_BENCH_ASSETS;
    desc.runtime.frameTime = 1.0f / 60;
    desc.prefsDir = "-";
    desc.noRenderer = drawing == Drawing::None;
    desc.drawEveryFrame = drawing == Drawing::EveryFrame;
    desc.audio = engine::AudioDesc{.mode = engine::AudioDesc::Mode::Loopback};
    host = std::make_unique<engine::Host>(nail::fullRegistry(), desc);
    sweep.start = 1 << 30;
    host->setInputSource(&sweep);
    rt().loadSceneNow("MainGameScene");
    host->runFrames(2);
  }
  // Finger 3 open, its polish tray open and the sixth polish chosen.
  void toPolishTray() {
    mg().setManicure(3);
    host->runFrames(80);
    if (mg().gameState() != nail::GAME_STATE::PAINTING) {
      // Where the trays' opening is not part of the build, do what exePopup("open") does.
      rt().find("MainCanvas")->findInSubtree("PopupManicure")->setActive(true);
      mg().polish().opened();
    }
    host->runFrames(30);
    mg().selectManicure(5);
    host->runFrames(30);
  }
  // The first guide's target touched (as a tap on it does), then on until the second guide waits in STAY.
  bool toSecondGuide() {
    mg().touchGuide("FoamObject");
    for (int i = 0; i < 1200 && (mg().gameState() != nail::GAME_STATE::STAY || mg().guide().curStep() != 1 ||
                                 mg().guide().guideKind() != nail::kGuidePointAtChild);
         ++i)
      host->runFrames(1);
    return mg().gameState() == nail::GAME_STATE::STAY && mg().guide().guideKind() == nail::kGuidePointAtChild;
  }
  engine::Runtime& rt() { return host->runtime(); }
  nail::MainGameScript& mg() { return controller(rt()); }
  engine::PaintInputRelay& relay() {
    return rt().find("PaintContainer")->requireComponent<engine::PaintInputRelay>();
  }
  // The pointer goes down over `area` and sweeps it from the next frame on; a second to settle.
  void sweepFrom(float left, float right, float low, float high) {
    sweep.left = left, sweep.right = right, sweep.low = low, sweep.high = high;
    sweep.start = rt().frame() + 1;
    host->runFrames(60);
  }
  void release() {
    sweep.start = 1 << 30;
    host->runFrames(2);
  }
  void toBeadTray() {
    release();
    mg().onMoveBeads();
    if (mg().gameState() != nail::GAME_STATE::BEADSING) {
      rt().find("MainCanvas")->findInSubtree("PopupBeads")->setActive(true);
      mg().beads().opened();
    }
    host->runFrames(30);
    mg().selectBeads(0);
    host->runFrames(2);
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_SalonFingerWork(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  if (!bench::AllocCounter::active()) {
    state.SkipWithError("the allocation counter does not see the C allocator");
    return;
  }
  constexpr int kFrames = 240;
  // Heap calls of the game's frames, without drawing (the software device's scaled and rotated drawing
  // allocates inside SDL, which is the drawing's business, not the finger work's).
  long long paintHeap = 0, beadHeap = 0, idleHeap = 0;
  {
    Salon salon(Drawing::None);
    salon.toPolishTray();
    idleHeap = heapCallsOver(salon.rt(), kFrames);
    salon.sweepFrom(980, 1040, 500, 620);
    paintHeap = heapCallsOver(salon.rt(), kFrames);
    salon.toBeadTray();
    salon.sweepFrom(960, 1000, 540, 600);
    beadHeap = heapCallsOver(salon.rt(), kFrames);
    if (!salon.mg().beads().selected()) state.SkipWithError("the dragged bead was lost");
  }

  // Time: frames that paint against the same frames with the painting input off, in alternating batches
  // (medians, so that other work on the machine weighs little), and the salon frame's drawing alone.
  Salon salon(Drawing::WhenRead);
  salon.toPolishTray();
  salon.sweepFrom(980, 1040, 500, 620);
  std::vector<double> painting, quiet, draws;
  for (int batch = 0; batch < 30; ++batch) {
    salon.relay().setEnabled(true);
    salon.rt().step();  // the relay starts a stroke
    painting.push_back(timeFrames(salon.rt(), 8));
    salon.relay().setEnabled(false);
    quiet.push_back(timeFrames(salon.rt(), 8));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i)
      salon.host->renderer().draw();
    draws.push_back(secondsSince(start) / 4);
  }
  const double paintingFrame = median(painting), quietFrame = median(quiet), drawSeconds = median(draws);
  double work = 0;
  for (auto _ : state) {
    // The figures come from the whole-frame runs above; the loop only satisfies the benchmark library.
    benchmark::DoNotOptimize(work = paintingFrame - quietFrame);
  }
  const double ratio = drawSeconds > 0 ? work / drawSeconds : 0;
  state.counters["painting_work_us"] = work * 1e6;
  state.counters["frame_draw_us"] = drawSeconds * 1e6;
  state.counters["ratio"] = ratio;
  state.counters["heap_calls_painting"] = static_cast<double>(paintHeap);
  state.counters["heap_calls_bead_drag"] = static_cast<double>(beadHeap);
  std::printf(
      "painting frame %.1f us, the same without painting %.1f us, salon draw %.1f us, ratio %.4f; heap calls "
      "in %d frames: idle %lld, painting %lld, dragging a bead %lld\n",
      paintingFrame * 1e6, quietFrame * 1e6, drawSeconds * 1e6, ratio, kFrames, idleHeap, paintHeap,
      beadHeap);
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (paintHeap != 0 || beadHeap != 0) state.SkipWithError("painting or dragging a bead called the heap");
  if (ratio > 0.10) state.SkipWithError("the painting work costs more than a tenth of the salon frame");
}

// Steady frames of one salon state: arg 0 the state (0 STAY on the first guide, 1 STAY on the second, 2
// PAINTING with the finger sweeping, 3 BEADSING with a bead dragged), arg 1 the drawing (0 when read, 1 every
// frame).
void BM_SalonSteadyHeapCalls(benchmark::State& state) {
  engine::Log::instance().setQuiet(true);
  if (!bench::AllocCounter::active()) {
    state.SkipWithError("the allocation counter does not see the C allocator");
    return;
  }
  static const char* const kNames[] = {"STAY, first guide", "STAY, second guide", "PAINTING", "BEADSING"};
  const int which = static_cast<int>(state.range(0));
  const bool everyFrame = state.range(1) != 0;
  state.SetLabel(std::string(kNames[which]) + (everyFrame ? ", every frame drawn" : ", drawn when read"));
  // Long enough for several hints (one every three idle seconds) and sweeps.
  constexpr int kWarmFrames = 600, kCountedFrames = 900;
  long long calls = 0, framesWithCalls = 0, most = 0;
  nail::GAME_STATE expected = nail::GAME_STATE::STAY;
  for (auto _ : state) {
    Salon salon(everyFrame ? Drawing::EveryFrame : Drawing::WhenRead);
    if (which == 1 && !salon.toSecondGuide()) {
      state.SkipWithError("the second guide did not come");
      return;
    }
    if (which == 2) {
      salon.toPolishTray();
      salon.sweepFrom(980, 1040, 500, 620);
      expected = nail::GAME_STATE::PAINTING;
    }
    if (which == 3) {
      salon.toPolishTray();
      salon.toBeadTray();
      salon.sweepFrom(960, 1000, 540, 600);
      expected = nail::GAME_STATE::BEADSING;
    }
    salon.host->runFrames(kWarmFrames);
    bench::AllocCounter::traceFromEnvironment();
    for (int i = 0; i < kCountedFrames; ++i) {
      bench::AllocCounter::start();
      salon.host->runFrames(1);
      const long long frame = bench::AllocCounter::stop();
      calls += frame;
      framesWithCalls += frame ? 1 : 0;
      most = std::max(most, frame);
    }
    bench::AllocCounter::traceTo(-1);
    if (salon.mg().gameState() != expected) {
      state.SkipWithError("the salon left the state it was measured in");
      return;
    }
  }
  state.counters["frames"] = kCountedFrames;
  state.counters["heap_calls"] = static_cast<double>(calls);
  state.counters["frames_with_heap_calls"] = static_cast<double>(framesWithCalls);
  state.counters["most_in_a_frame"] = static_cast<double>(most);
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
  if (calls != 0) state.SkipWithError("a steady salon frame called the heap");
}

}  // namespace

BENCHMARK(BM_SalonSteadyHeapCalls)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_SalonFingerWork)->Unit(benchmark::kMicrosecond)->Iterations(1);

BENCHMARK_MAIN();
