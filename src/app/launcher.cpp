#include "app/launcher.hpp"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>
#include <vector>

#include "app/content_check.hpp"
#include "app/game_registry.hpp"
#include "core/game_manager.hpp"
#include "platform/errors.hpp"
#include "platform/host.hpp"
#include "platform/log.hpp"
#include "platform/registry.hpp"
#include "platform/scene_file.hpp"
#include "platform/script_input.hpp"
#include "platform/trace.hpp"

namespace nail {

namespace {

namespace fs = std::filesystem;

constexpr int kCannotRun = 1;
constexpr int kBadUsage = 2;

// The built content: --assets, else the installed content (../share/nailsalon from the executable), else the
// build's own folder, else "assets" beside the executable. Found from the executable, so the installed game
// starts from any directory.
std::string findAssets(const Options& options) {
  if (!options.assetsDir.empty()) return options.assetsDir;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path installed = exe.parent_path().parent_path() / "share" / "nailsalon";
    if (fs::is_directory(installed / "scenes", ec)) return installed.string();
  }
#ifdef NAILSALON_DEFAULT_ASSETS
  if (fs::is_directory(NAILSALON_DEFAULT_ASSETS)) return NAILSALON_DEFAULT_ASSETS;
#endif
  return ec ? std::string("assets") : (exe.parent_path() / "assets").string();
}

// Whether `a` and `b` name the same file (both may not exist yet).
bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ec1, ec2;
  if (fs::exists(a, ec1) && fs::exists(b, ec2)) return fs::equivalent(a, b, ec1) && !ec1;
  return fs::weakly_canonical(a, ec1) == fs::weakly_canonical(b, ec2) && !ec1 && !ec2;
}

// An option that writes a file must not name a file the run reads or another option writes.
std::string clashingPaths(const Options& o) {
  std::vector<std::pair<std::string, std::string>> files;
  if (!o.inputFile.empty()) files.emplace_back("--input", o.inputFile);
  if (!o.traceFile.empty()) files.emplace_back("--trace", o.traceFile);
  if (!o.logFile.empty()) files.emplace_back("--log", o.logFile);
  for (const auto& shot : o.screenshots)
    files.emplace_back("--screenshot", shot.path);
  for (std::size_t i = 0; i < files.size(); ++i)
    for (std::size_t j = i + 1; j < files.size(); ++j)
      if (sameFile(files[i].second, files[j].second) &&
          !(files[i].first == "--screenshot" && files[j].first == "--screenshot"))
        return files[j].first + ": '" + files[j].second + "' is the file " + files[i].first +
               (files[i].first == "--input" ? " reads" : " writes");
  return "";
}

// Whether `path` can be opened for writing, found without creating or truncating it.
bool writable(const std::string& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) return !fs::is_directory(path, ec) && ::access(path.c_str(), W_OK) == 0;
  fs::path folder = fs::path(path).parent_path();
  if (folder.empty()) folder = ".";
  return fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// Bad content refuses the run, with the findings --check would print; 0 when there are none.
int refuseBrokenContent(const std::string& assets, const std::string& scene, std::ostream& err) {
  std::ostringstream findings;
  if (checkBeforeRun(fullRegistry(), assets, scene, findings) == 0) return 0;
  err << findings.str() << "nailsalon: cannot start: the content above is broken (nailsalon --check lists "
      << "every problem)\n";
  return kCannotRun;
}

engine::HostDesc hostDesc(const Options& o, const std::string& assets) {
  engine::HostDesc desc;
  desc.headless = o.headless;
  desc.runtime.contentDir = assets;
  desc.runtime.seed = o.seed;
  desc.runtime.frameTime = static_cast<float>(o.dt.value_or(o.headless ? 1.0 / 60.0 : 0.0));
  desc.windowWidth = o.windowWidth;
  desc.windowHeight = o.windowHeight;
  if (o.headless && o.windowSizeGiven) {
    desc.frameWidth = o.windowWidth;
    desc.frameHeight = o.windowHeight;
  }
  desc.fullscreen = o.fullscreen;
  desc.drawEveryFrame = o.drawEveryFrame;
  // Headless runs leave the player's preferences alone unless told otherwise, and open no browser.
  desc.prefsDir = !o.prefsDir.empty() ? o.prefsDir : (o.headless ? "-" : "");
  desc.app.language = o.language;
  desc.app.cacheDir = o.cacheDir;
  desc.gallery.picturesDir = o.picturesDir;
  if (o.headless) {
    desc.app.linkOpener.clear();
    desc.gallery.opener.clear();
    // A headless run keeps its photos out of the player's folders, and names them from a clock that repeats.
    const std::string user = std::to_string(::getuid());
    if (o.cacheDir.empty())
      desc.app.cacheDir = (fs::temp_directory_path() / ("nailsalon-cache-" + user)).string();
    if (o.picturesDir.empty())
      desc.gallery.picturesDir = (fs::temp_directory_path() / ("nailsalon-pictures-" + user)).string();
    desc.app.fixedClock = kHeadlessClock;
  }
  return desc;
}

}  // namespace

PreparedRun::~PreparedRun() {
  host.reset();
  if (logFileOpen) engine::Log::instance().closeFile();
}

std::unique_ptr<PreparedRun> prepareRun(const Options& options, std::ostream& out, std::ostream& err,
                                        int& status, const RunHooks& hooks) {
  status = 0;
  if (options.help) {
    out << usage();
    return nullptr;
  }
  const std::string assets = findAssets(options);
  if (!fs::is_directory(assets)) {
    err << "nailsalon: no content folder at '" << assets << "'"
        << (options.assetsDir.empty() ? " (build the game, or pass --assets DIR)" : " (--assets)") << "\n";
    status = options.assetsDir.empty() ? kCannotRun : kBadUsage;
    return nullptr;
  }
  if (options.check) {
    status = runContentCheck(fullRegistry(), assets, out);
    return nullptr;
  }

  // Everything the command line names is checked before a window opens.
  if (std::string clash = clashingPaths(options); !clash.empty()) {
    err << "nailsalon: " << clash << "\n";
    status = kBadUsage;
    return nullptr;
  }
  auto run = std::make_unique<PreparedRun>();
  if (!options.inputFile.empty()) {
    try {
      run->script = engine::ScriptInput::load(options.inputFile);
    } catch (const engine::ContentError& e) {
      err << "nailsalon: --input: " << e.what() << "\n";
      status = kBadUsage;
      return nullptr;
    }
  }
  const std::string scene = options.scene.empty() ? firstScene(assets) : options.scene;
  if (scene.empty()) {
    err << "nailsalon: no first scene in " << assets << "/scenes (" << kFirstScenes[0] << " or "
        << kFirstScenes[1] << ")\n";
    status = kCannotRun;
    return nullptr;
  }
  if (!fs::is_regular_file(fs::path(assets) / "scenes" / (scene + ".json"))) {
    err << "nailsalon: --scene: no scene '" << scene << "' in " << assets << "/scenes\n";
    status = kBadUsage;
    return nullptr;
  }
  // Bad content refuses the run before it writes anything. The check takes several frames' time, so it
  // waits until the first frame is on screen, unless that frame could already write something (a
  // screenshot of it, a scripted event in it).
  const bool firstFrameWrites =
      std::any_of(options.screenshots.begin(), options.screenshots.end(),
                  [](const auto& shot) { return shot.frame <= 0; }) ||
      (run->script && !run->script->steps().empty() && run->script->steps().front().frame <= 0);
  if (firstFrameWrites) {
    if ((status = refuseBrokenContent(assets, scene, err)) != 0) return nullptr;
  } else {
    run->assets = assets;
    run->heldCheck = scene;
  }
  std::string error;
  if (!options.logFile.empty()) {
    if (!engine::Log::instance().openFile(options.logFile, error)) {
      err << "nailsalon: --log: " << error << "\n";
      status = kBadUsage;
      return nullptr;
    }
    run->logFileOpen = true;
  }

  engine::logInfo("app", "content from " + assets);
  try {
    engine::HostDesc desc = hostDesc(options, assets);
    if (hooks.adjust) hooks.adjust(desc);
    run->host = std::make_unique<engine::Host>(fullRegistry(), std::move(desc));
  } catch (const std::exception& e) {
    err << "nailsalon: cannot start: " << e.what() << "\n";
    status = kCannotRun;
    return nullptr;
  }
  engine::Host& host = *run->host;
  engine::Runtime& runtime = host.runtime();
  if (hooks.opened) hooks.opened(host);
  if (!options.traceFile.empty()) {
    if (run->heldCheck.empty()) {
      if (!runtime.trace().openFile(options.traceFile, error)) {
        err << "nailsalon: --trace: " << error << "\n";
        status = kBadUsage;
        return nullptr;
      }
    } else if (!writable(options.traceFile)) {
      err << "nailsalon: --trace: cannot open trace file '" << options.traceFile << "' for writing\n";
      status = kBadUsage;
      return nullptr;
    } else {
      // Opened once the content check has passed; until then its lines wait in memory.
      run->traceFile = options.traceFile;
      runtime.trace().holdUntilOpened();
    }
  }
  if (run->script) host.setInputSource(&*run->script);
  for (const auto& shot : options.screenshots)
    host.screenshotAfterFrame(shot.frame, shot.path);

  try {
    runtime.loadSceneNow(scene);
    // Before the first frame, so the scene's controllers read it when they start.
    if (options.stage) Singleton<GameManager>::Instance(runtime).GameStage = *options.stage;
  } catch (const std::exception& e) {
    // The check's findings say more than the first of them the load met.
    if (!run->heldCheck.empty() && (status = refuseBrokenContent(assets, scene, err)) != 0) return nullptr;
    err << "nailsalon: cannot load the first scene: " << e.what() << "\n";
    status = kCannotRun;
    return nullptr;
  }
  return run;
}

int checkHeldContent(PreparedRun& run, std::ostream& err) {
  if (run.heldCheck.empty()) return 0;
  const std::string scene = std::exchange(run.heldCheck, std::string());
  engine::Trace& trace = run.host->runtime().trace();
  if (const int refused = refuseBrokenContent(run.assets, scene, err); refused != 0) {
    trace.dropHeld();
    return refused;
  }
  std::string error;
  if (!run.traceFile.empty() && !trace.openFile(run.traceFile, error)) {
    err << "nailsalon: --trace: " << error << "\n";
    return kBadUsage;
  }
  return 0;
}

int finishRun(PreparedRun& run, std::ostream& err) {
  // A run that ended before its first frame was drawn has not been checked yet.
  if (const int refused = checkHeldContent(run, err); refused != 0) return refused;
  engine::Host& host = *run.host;
  engine::Runtime& runtime = host.runtime();
  // A trace or log cut short by a full disk is a failed run, not a short one.
  int status = 0;
  if (const std::string& e = runtime.trace().writeError(); !e.empty()) {
    err << "nailsalon: --trace: " << e << "\n";
    status = kCannotRun;
  }
  if (run.logFileOpen)
    if (const std::string& e = engine::Log::instance().fileError(); !e.empty()) {
      err << "nailsalon: --log: " << e << "\n";
      status = kCannotRun;
    }
  if (host.screenshotsFailed() > 0 || host.screenshotsPending() > 0) {
    err << "nailsalon: " << host.screenshotsFailed() << " screenshot(s) could not be written and "
        << host.screenshotsPending() << " were not reached (the run ended after frame " << runtime.frame()
        << ")\n";
    return kCannotRun;
  }
  return status;
}

int launch(const Options& options, std::ostream& out, std::ostream& err) {
  int status = 0;
  const std::unique_ptr<PreparedRun> run = prepareRun(options, out, err, status);
  if (!run) return status;
  engine::Host& host = *run->host;
  // The first frame, the content check held back for it, then the rest.
  const std::int64_t frames = options.frames.value_or(options.headless ? kDefaultHeadlessFrames : -1);
  const std::int64_t first = frames == 0 ? 0 : 1;
  const std::int64_t rest = frames < 0 ? -1 : frames - first;
  if (options.headless) {
    host.runFrames(first);
    if (const int refused = checkHeldContent(*run, err); refused != 0) return refused;
    host.runFrames(rest);
  } else {
    host.runUntilQuit(first);
    if (const int refused = checkHeldContent(*run, err); refused != 0) return refused;
    if (!host.runtime().quitRequested()) host.runUntilQuit(rest);
  }
  return finishRun(*run, err);
}

}  // namespace nail
