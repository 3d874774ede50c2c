// How evenly the game's frames come: the scripted whole stage (content/demo/salon_stage.input, from the first
// care step to the stage selection) on the real headless host drawing every frame, each frame timed on its
// own. Per scene, and in the salon per state (PAINTING, BEADSING ...), it prints the frames, the median, the
// 99th percentile and the longest frame, with the frame number of the longest; then the frame of the photo
// (the camera's click: the capture) and the one after it (the panel's first), and the first frame of each
// scene; the frames while the result's photo panel shows (after the capture) are counted apart. The salon
// is entered as a run reaches it, with the player's language known, so its texts are decoded with the
// scene. BM_WindowFramePacing plays the same in a 1920 x 1080 window (skipped without a display); a window
// shows every frame. Both also count the frames longer than 16.7 ms after the first, the most a 60 Hz
// screen can take without showing one frame twice.
//
// The ten longest of those are listed with their frame numbers. To profile just some frames (frame numbers as
// listed), give perf a control fifo and name them:
//
//   build/release/bench/frame_pacing_bench
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/frame_pacing_bench --benchmark_filter=Window
//   mkfifo /tmp/ctl /tmp/ack
//   export NAILSALON_PERF_CTL=/tmp/ctl NAILSALON_PERF_FRAMES=4442,4732
//   perf record -g -D -1 --control fifo:/tmp/ctl,/tmp/ack build/release/bench/frame_pacing_bench
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/game_registry.hpp"
#include "game_anchor.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"

namespace {

struct Stretch {
  std::vector<double> ms;  // frame times in order
  std::int64_t longestFrame = -1;
  double longest = 0;
  void add(double t, std::int64_t frame) {
    ms.push_back(t);
    if (t > longest) longest = t, longestFrame = frame;
  }
};

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

// A 60 Hz screen's frame.
constexpr double kScreenFrameMs = 1000.0 / 60.0;

void pacing(benchmark::State& state, bool window) {
  engine::Log::instance().setQuiet(true);
  for (auto _ : state) {
    engine::ScriptInput input = engine::ScriptInput::load(bench::kAssets + "/demo/salon_stage.input");
    engine::HostDesc desc = bench::gameHostDesc();
    desc.drawEveryFrame = true;
    if (window) {
      desc.headless = false;
      desc.windowWidth = 1920;
      desc.windowHeight = 1080;
      desc.runtime.frameTime = 1.0f / 60.0f;  // the script's frames, as headless
      desc.audio = engine::AudioDesc{.mode = engine::AudioDesc::Mode::Loopback};
    }
    engine::Host host(nail::fullRegistry(), desc);
    host.setInputSource(&input);
    engine::Runtime& rt = host.runtime();
    rt.trace().setKeepLines(true);
    // Known by the time a run reaches the salon (the splash's first frame reads the language list).
    rt.localization().initializeNow();
    rt.loadSceneNow("MainGameScene");

    std::map<std::string, Stretch> stretches;  // "scene" or "scene STATE"
    std::vector<std::string> order;
    std::string place = "MainGameScene";
    std::string salonState;
    bool photoPanel = false;  // the result's photo panel shows (its frames are counted apart)
    std::vector<std::pair<std::string, double>> firstFrames;
    bool firstOfScene = true;
    std::int64_t photoFrame = -1;
    int overScreenFrame = 0;  // frames after the first longer than a 60 Hz screen's frame
    double longestAfterFirst = 0;
    double photoMs = 0, afterPhotoMs = 0;
    std::size_t read = rt.trace().lines().size();
    // The last scripted event, then long enough for the stage selection to come and settle.
    const std::int64_t frames = input.lastFrame() + 300;
    std::vector<std::pair<double, std::int64_t>> longFrames;  // (time, frame) of those over a screen frame
    // Profiling only the named frames: perf's control fifo is opened once and told around each of them.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> perfControl(nullptr, std::fclose);
    if (const char* fifo = std::getenv("NAILSALON_PERF_CTL")) perfControl.reset(std::fopen(fifo, "w"));
    const char* named = std::getenv("NAILSALON_PERF_FRAMES");
    const std::string perfFrames = std::string(",") + (named ? named : "") + ",";
    auto tellPerf = [&](const char* command) {
      std::fputs(command, perfControl.get());
      std::fflush(perfControl.get());
    };
    for (std::int64_t f = 0; f < frames; ++f) {
      const bool profiled =
          perfControl && perfFrames.find("," + std::to_string(rt.frame() + 1) + ",") != std::string::npos;
      if (profiled) tellPerf("enable\n");
      const auto start = std::chrono::steady_clock::now();
      host.runFrames(1);
      if (profiled) tellPerf("disable\n");
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      bool camera = false;
      std::string nextScene;
      const auto& lines = rt.trace().lines();
      for (; read < lines.size(); ++read) {
        const auto event = nlohmann::json::parse(lines[read]);
        const std::string kind = event.at("event");
        if (kind == "state") salonState = event.at("name");
        if (kind == "scene") nextScene = event.at("name");
        if (kind == "sound" && event.at("clip") == "camera") camera = true;
        if (kind == "active" && event.at("object") == "PhotoPanel") photoPanel = event.at("value");
      }
      // The frame belongs where it began; a load at its end starts the next scene's first frame.
      std::string key = place == "MainGameScene" && !salonState.empty() ? place + " " + salonState : place;
      if (photoPanel && !camera) key += ", photo panel";
      if (!stretches.count(key)) order.push_back(key);
      stretches[key].add(ms, rt.frame());
      if (firstOfScene) firstFrames.emplace_back(place, ms);
      if (f > 0) {
        if (ms > kScreenFrameMs) ++overScreenFrame, longFrames.emplace_back(ms, rt.frame());
        longestAfterFirst = std::max(longestAfterFirst, ms);
      }
      firstOfScene = false;
      if (camera) photoFrame = rt.frame(), photoMs = ms;
      if (photoFrame >= 0 && rt.frame() == photoFrame + 1) afterPhotoMs = ms;
      if (!nextScene.empty()) {
        place = nextScene;
        firstOfScene = true;
        if (place != "MainGameScene") salonState.clear();
      }
    }
    std::printf("%-36s %7s %9s %9s %9s %8s\n", "scene / salon state", "frames", "median", "p99", "longest",
                "at");
    for (const std::string& key : order) {
      const Stretch& s = stretches[key];
      std::printf("%-36s %7zu %7.2fms %7.2fms %7.2fms %8lld\n", key.c_str(), s.ms.size(), quantile(s.ms, 0.5),
                  quantile(s.ms, 0.99), s.longest, static_cast<long long>(s.longestFrame));
    }
    for (const auto& [scene, ms] : firstFrames)
      std::printf("first frame of %-28s %7.2fms\n", scene.c_str(), ms);
    std::printf("the photo's frame (%lld): %.2fms, the panel's first: %.2fms\n",
                static_cast<long long>(photoFrame), photoMs, afterPhotoMs);
    std::printf("frames after the first over %.1fms: %d of %lld (the longest %.2fms)\n", kScreenFrameMs,
                overScreenFrame, static_cast<long long>(frames - 1), longestAfterFirst);
    // The ten longest, longest first, with their frame numbers for a profile of just those (see the top).
    std::sort(longFrames.rbegin(), longFrames.rend());
    longFrames.resize(std::min<std::size_t>(longFrames.size(), 10));
    for (const auto& [ms, frame] : longFrames)
      std::printf("  frame %lld: %.2fms\n", static_cast<long long>(frame), ms);
    std::vector<double> all;
    for (const auto& [key, s] : stretches)
      all.insert(all.end(), s.ms.begin(), s.ms.end());
    state.counters["median_ms"] = quantile(all, 0.5);
    state.counters["p99_ms"] = quantile(all, 0.99);
    state.counters["longest_ms"] = *std::max_element(all.begin(), all.end());
    state.counters["photo_ms"] = photoMs;
    state.counters["after_photo_ms"] = afterPhotoMs;
    state.counters["over_16_7ms"] = overScreenFrame;
  }
  if (engine::Log::instance().count(engine::LogLevel::Error) > 0) state.SkipWithError("errors were logged");
}

void BM_FramePacing(benchmark::State& state) {
  pacing(state, false);
}

void BM_WindowFramePacing(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display: run under xvfb-run or on a desktop");
    return;
  }
  pacing(state, true);
}

BENCHMARK(BM_FramePacing)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_WindowFramePacing)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
