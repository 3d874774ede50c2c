// Peak memory of a 600-frame salon run, headless, against a bare program holding what that run needs.
//
//   build/release/bench/memory_bench
//
// Each side runs in a child process of its own, one after the other, and its peak resident size is read from
// wait4(). "engine": the host, the salon scene, the demo's input, 600 frames drawn when read (as
// `nailsalon --headless` runs; or drawing every frame, so that it holds its textures as the anchor does), and
// then a wait for the pictures still being decoded ahead (a run at the display's pace, ten seconds long, has
// long decoded them). Two anchors, each the same off-screen software renderer and loopback device with
// every clip the engine's run played decoded into a device buffer, and pictures read from their files into
// textures: "bare" the pictures the scene's active objects show at the end, as before the scene decoded its
// popups and trays ahead; "bare_held" every picture the engine holds then, drawn or decoded (those popups and
// trays too), so that `ratio_held` weighs what the engine adds around the pictures it must hold, and `ratio`
// what the pictures decoded ahead cost on top of that.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "app/game_registry.hpp"
#include "game_anchor.hpp"
#include "platform/audio.hpp"
#include "platform/backends/video.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"
#include "platform/script_input.hpp"

namespace {

using bench::kAssets;
constexpr int kFrames = 600;

struct Needs {
  std::set<std::string> pictures;  // picture paths shown at the end
  std::set<std::string> held;      // picture paths held at the end, drawn or decoded
  std::set<std::string> clips;     // sound files, under the content folder
};

// The salon run itself; with `needs`, also what it showed, held and played.
void salonRun(Needs* needs, bool everyFrame) {
  engine::ScriptInput input = engine::ScriptInput::load(kAssets + "/demo/salon_care_steps.input");
  engine::HostDesc desc = bench::gameHostDesc();
  desc.drawEveryFrame = everyFrame;
  engine::Host host(nail::fullRegistry(), desc);
  host.setInputSource(&input);
  if (needs) host.runtime().trace().setKeepLines(true);
  host.runtime().loadSceneNow("MainGameScene");
  host.runFrames(kFrames);
  host.runtime().resources().decodedAhead();
  if (!needs) return;
  needs->pictures = bench::shownPictures(host.runtime());
  needs->held = bench::heldPictures(host.runtime());
  needs->held.insert(needs->pictures.begin(), needs->pictures.end());
  std::set<std::string> played;
  for (const std::string& line : host.runtime().trace().lines()) {
    const auto event = nlohmann::json::parse(line);
    if (event.at("event") == "sound") played.insert(event.at("clip").get<std::string>());
  }
  const auto table = nlohmann::json::parse(std::ifstream(kAssets + "/sounds/clips.json"));
  for (const auto& entry : table.at("audios"))
    if (played.count(entry.at("name").get<std::string>()))
      needs->clips.insert(entry.at("clip").get<std::string>());
}

void bareRun(const Needs& needs, const std::set<std::string>& pictures) {
  auto device = engine::createHeadlessRenderDevice(1920, 1080);
  engine::AudioSystem audio({.mode = engine::AudioDesc::Mode::Loopback});
  const std::vector<engine::TextureHandle> textures = bench::pictureTextures(*device, pictures);
  std::vector<std::shared_ptr<const engine::AudioClip>> clips;
  engine::AudioChannel channel = audio.createChannel();
  for (const std::string& file : needs.clips) {
    clips.push_back(audio.loadClip(kAssets + "/" + file));
    channel.playOneShot(clips.back());  // decodes it into its device buffer
  }
  audio.advance(0.1);
  device->beginFrame({0, 0, 0, 1});
  for (engine::TextureHandle t : textures)
    device->drawQuad({.texture = t, .centre = {960, 540}, .size = {100, 100}});
  device->present();
}

// Runs `fn` in a child process; its peak resident size in kilobytes, or -1 when it failed.
template <class F>
long peakKilobytes(F&& fn) {
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      fn();
    } catch (...) {
      std::_Exit(1);
    }
    std::_Exit(0);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

void BM_SalonPeakMemory(benchmark::State& state) {
  const bool everyFrame = state.range(0) != 0;
  state.SetLabel(everyFrame ? "engine drawing every frame (its textures held)"
                            : "engine drawing frames when read");
  engine::Log::instance().setQuiet(true);
  // Found in a child too, and handed back through a file, so that the parent stays as small as it started:
  // each child begins with the parent's resident pages.
  const std::string list = "/tmp/nailsalon-memory-bench-" + std::to_string(::getpid()) + ".txt";
  const long probe = peakKilobytes([&] {
    Needs found;
    salonRun(&found, everyFrame);
    std::ofstream out(list);
    for (const std::string& p : found.pictures)
      out << "P " << p << "\n";
    for (const std::string& p : found.held)
      out << "H " << p << "\n";
    for (const std::string& c : found.clips)
      out << "C " << c << "\n";
  });
  Needs needs;
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    if (line.size() > 2)
      (line[0] == 'P' ? needs.pictures : line[0] == 'H' ? needs.held : needs.clips).insert(line.substr(2));
  std::remove(list.c_str());
  if (probe < 0 || needs.pictures.empty()) {
    state.SkipWithError("the salon run that lists the pictures and clips failed");
    return;
  }
  long engineKb = 0, bareKb = 0, heldKb = 0;
  for (auto _ : state) {
    engineKb = peakKilobytes([everyFrame] { salonRun(nullptr, everyFrame); });
    bareKb = peakKilobytes([&] { bareRun(needs, needs.pictures); });
    heldKb = peakKilobytes([&] { bareRun(needs, needs.held); });
  }
  if (engineKb < 0 || bareKb < 0 || heldKb < 0) {
    state.SkipWithError("a child run failed");
    return;
  }
  state.counters["engine_MB"] = static_cast<double>(engineKb) / 1024;
  state.counters["bare_MB"] = static_cast<double>(bareKb) / 1024;
  state.counters["ratio"] = bareKb > 0 ? static_cast<double>(engineKb) / static_cast<double>(bareKb) : 0;
  state.counters["bare_held_MB"] = static_cast<double>(heldKb) / 1024;
  state.counters["ratio_held"] = heldKb > 0 ? static_cast<double>(engineKb) / static_cast<double>(heldKb) : 0;
  state.counters["pictures"] = static_cast<double>(needs.pictures.size());
  state.counters["pictures_held"] = static_cast<double>(needs.held.size());
  state.counters["clips"] = static_cast<double>(needs.clips.size());
}

}  // namespace

BENCHMARK(BM_SalonPeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
