#include "app/launcher.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <streambuf>
#include <utility>
#include <vector>

#include "app/content_check.hpp"
#include "app/game_registry.hpp"
#include "core/game_manager.hpp"
#include "core/screen_fitting.hpp"
#include "core/stage_catalogue.hpp"
#include "platform/content_files.hpp"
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

// The built content: --assets; else the installed content, found from the executable's own folder (the path
// between them is the install layout's, compiled in); else a build tree's, "assets" beside the folder the
// executable was built in (build/release/src/nailsalon reads build/release/assets); else "assets" beside the
// executable. No folder of the build machine is compiled in, and the game starts from any directory.
std::string findAssets(const Options& options) {
  if (!options.assetsDir.empty()) return options.assetsDir;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "assets";
  const fs::path bin = exe.parent_path();
  std::vector<fs::path> candidates;
#ifdef NAILSALON_CONTENT_FROM_BIN
  candidates.push_back((bin / NAILSALON_CONTENT_FROM_BIN).lexically_normal());
#endif
  candidates.push_back(bin.parent_path() / "assets");
  for (const fs::path& folder : candidates)
    if (fs::is_directory(folder / "scenes", ec)) return folder.string();
  return (bin / "assets").string();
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

// Why `path` cannot take what `option` writes, found without opening, creating or truncating anything; ""
// when it can. What a symbolic link leads to is judged. A FIFO is refused (opening one that nobody reads
// waits for ever), and so is anything else that is not a regular file or a new path, but a character device
// for
// --trace and --log (/dev/null, a terminal), which they write in place. A screenshot replaces its file, so it
// must not be read-only; its folders are made when missing.
std::string outputProblem(const std::string& option, const std::string& path) {
  const bool replaced = option == "--screenshot";
  const std::string named = option + ": '" + path + "'";
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    const int code = errno;
    if (code == ELOOP) return named + " is a symbolic link that leads back to itself";
    // A screenshot that cannot be made fails when its frame comes, as a full disk would make it.
    if (replaced) return "";
    if (code != ENOENT) return named + ": " + std::strerror(code);
    // A new file (or a link to one): its folder must take it.
    if (writable(path)) return "";
    return option + ": cannot open " + (option == "--log" ? "log" : "trace") + " file '" + path +
           "' for writing (no such folder, or it is not writable)";
  }
  const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                     : S_ISFIFO(st.st_mode) ? "a FIFO (named pipe): the run would wait for a reader for ever"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                     : S_ISCHR(st.st_mode) && replaced ? "a device"
                                                       : nullptr;
  if (!S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode) && !kind) kind = "not a regular file";
  if (kind) return named + " is " + kind + "; name a regular file";
  if (::access(path.c_str(), W_OK) != 0 || (replaced && (st.st_mode & 0222) == 0))
    return named + " is read-only; it is left as it is";
  return "";
}

// The first file the run writes that cannot take it, "" when all can.
std::string badOutput(const Options& o) {
  std::vector<std::pair<std::string, std::string>> outputs;
  if (!o.traceFile.empty()) outputs.emplace_back("--trace", o.traceFile);
  if (!o.logFile.empty()) outputs.emplace_back("--log", o.logFile);
  for (const auto& shot : o.screenshots)
    outputs.emplace_back("--screenshot", shot.path);
  for (const auto& [option, path] : outputs)
    if (std::string problem = outputProblem(option, path); !problem.empty()) return problem;
  return "";
}

// The first resize line of `script` that fitting cannot make, "" when there is none.
std::string badResize(const engine::ScriptInput& script) {
  for (const auto& step : script.steps()) {
    if (step.kind != engine::ScriptInput::Step::Kind::Resize) continue;
    const int w = static_cast<int>(step.position.x), h = static_cast<int>(step.position.y);
    if (!fittingCanMake(w, h))
      return script.name() + ":" + std::to_string(step.line) + ": resize " + std::to_string(w) + " " +
             std::to_string(h) + ": the screen is too " + (w > h ? "wide" : "tall") +
             " for the game to fit its scenes to (the width may be up to 1920 times the height, the height "
             "up to 8.5 times the width)";
  }
  return "";
}

// The check a run makes before it starts: its status, and the findings --check would print.
int checkContent(const std::string& assets, const std::string& scene, std::string& findings) {
  std::ostringstream out;
  const int status = checkBeforeRun(fullRegistry(), assets, scene, out);
  findings = out.str();
  return status;
}

// Bad content refuses the run, with its findings; 0 when there are none.
int refuse(int checked, const std::string& findings, std::ostream& err) {
  if (checked == 0) return 0;
  err << findings << "nailsalon: cannot start: the content above is broken (nailsalon --check lists "
      << "every problem)\n";
  return kCannotRun;
}

int refuseBrokenContent(const std::string& assets, const std::string& scene, std::ostream& err) {
  std::string findings;
  const int checked = checkContent(assets, scene, findings);
  return refuse(checked, findings, err);
}

// The held check's outcome: joined when it runs beside the start, else run now.
int heldCheckOutcome(PreparedRun& run, const std::string& scene, std::ostream& err) {
  if (!run.checkBeside) return refuseBrokenContent(run.assets, scene, err);
  run.checking = engine::WorkerGroup();
  run.checkBeside = false;
  return refuse(run.heldStatus, run.heldFindings, err);
}

engine::HostDesc hostDesc(const Options& o, const std::string& assets, const PreparedRun& run) {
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
  desc.appId = kAppId;
  desc.windowIcon = kWindowIcon;
  desc.drawEveryFrame = o.drawEveryFrame;
  // Headless runs leave the player's preferences alone unless told otherwise, and open no browser.
  desc.prefsDir = !o.prefsDir.empty() ? o.prefsDir : (o.headless ? "-" : "");
  desc.app.language = o.language;
  desc.app.cacheDir = o.cacheDir;
  desc.gallery.picturesDir = o.picturesDir;
  if (o.headless) {
    desc.app.linkOpener.clear();
    desc.gallery.opener.clear();
    // A headless run keeps its photos out of the player's folders, in folders of its own, and names them
    // from a clock that repeats.
    if (run.cacheFolder) desc.app.cacheDir = run.cacheFolder->path();
    if (run.picturesFolder) desc.gallery.picturesDir = run.picturesFolder->path();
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
  if (options.version) {
    out << versionText();
    return nullptr;
  }
  const std::string assets = findAssets(options);
  std::error_code folderError;
  if (!fs::is_directory(assets, folderError)) {
    err << "nailsalon: no content folder at '" << assets << "'"
        << (options.assetsDir.empty() ? " (build the game, or pass --assets DIR)" : " (--assets)") << "\n";
    status = options.assetsDir.empty() ? kCannotRun : kBadUsage;
    return nullptr;
  }
  if (options.check) {
    status = runContentCheck(fullRegistry(), assets, out);
    return nullptr;
  }

  // Everything the command line names is checked before a window opens or a file is touched (the
  // preference store moves a broken file aside when it is made).
  if (std::string clash = clashingPaths(options); !clash.empty()) {
    err << "nailsalon: " << clash << "\n";
    status = kBadUsage;
    return nullptr;
  }
  if (std::string bad = badOutput(options); !bad.empty()) {
    err << "nailsalon: " << bad << "\n";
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
    if (std::string bad = badResize(*run->script); !bad.empty()) {
      err << "nailsalon: --input: " << bad << "\n";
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
  // A fragment ("_services") is only ever part of the scenes that include it.
  if (scene.rfind('_', 0) == 0) {
    err << "nailsalon: --scene: '" << scene << "' is an include fragment (scenes/" << scene
        << ".json), not a scene\n";
    status = kBadUsage;
    return nullptr;
  }
  const std::string sceneFile = assets + "/scenes/" + scene + ".json";
  try {
    if (!engine::isContentFile(sceneFile)) {
      err << "nailsalon: --scene: no scene '" << scene << "' in " << assets << "/scenes\n";
      status = kBadUsage;
      return nullptr;
    }
  } catch (const engine::ContentError& e) {
    err << "nailsalon: --scene: " << e.what() << "\n";
    status = kCannotRun;
    return nullptr;
  }
  if (options.stage) {
    // The stages are the catalogue's: the option is held to it before anything starts.
    const std::string path = (fs::path(assets) / StageCatalogue::kFile).string();
    try {
      const int last = StageCatalogue::load(path).lastStage();
      if (*options.stage > last) {
        err << "nailsalon: --stage: expected a stage number from 0 to " << last << ", got '" << *options.stage
            << "'\n";
        status = kBadUsage;
        return nullptr;
      }
    } catch (const engine::ContentError& e) {
      err << "nailsalon: " << e.what() << "\n";
      status = kCannotRun;
      return nullptr;
    }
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
    // It reads only content files, so where a thread can take it, it runs while the host opens, the scene
    // loads and the first frame draws: the second frame then waits for it no longer than it must.
    if (engine::haveWorkerThreads()) {
      PreparedRun& held = *run;
      held.checkBeside = true;
      held.checking = engine::WorkerGroup(
          1, [&held, assets, scene] { held.heldStatus = checkContent(assets, scene, held.heldFindings); });
    }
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

  try {
    if (options.headless) {
      const std::string user = std::to_string(::getuid());
      if (options.cacheDir.empty())
        run->cacheFolder = std::make_unique<engine::OwnTempFolder>("nailsalon-cache-" + user);
      if (options.picturesDir.empty())
        run->picturesFolder = std::make_unique<engine::OwnTempFolder>("nailsalon-pictures-" + user);
    }
    engine::HostDesc desc = hostDesc(options, assets, *run);
    if (hooks.adjust) hooks.adjust(desc);
    run->host = std::make_unique<engine::Host>(fullRegistry(), std::move(desc));
  } catch (const std::exception& e) {
    err << "nailsalon: cannot start: " << e.what() << "\n";
    status = kCannotRun;
    return nullptr;
  }
  // After the window: a run that cannot open one says only why.
  engine::logInfo("app", "content from " + assets);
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
    if (!run->heldCheck.empty() && (status = heldCheckOutcome(*run, scene, err)) != 0) return nullptr;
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
  if (const int refused = heldCheckOutcome(run, scene, err); refused != 0) {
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

namespace {

// Writes to `target` and keeps a copy of everything written.
class CopyingBuffer : public std::streambuf {
 public:
  explicit CopyingBuffer(std::ostream& target) : target_(target) {}
  const std::string& copy() const { return copy_; }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    copy_.push_back(ch);
    target_.put(ch);
    return c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    copy_.append(s, static_cast<std::size_t>(n));
    target_.write(s, n);
    return n;
  }
  int sync() override {
    target_.flush();
    return 0;
  }

 private:
  std::ostream& target_;
  std::string copy_;
};

}  // namespace

int launchTellingPlayer(const Options& options, std::ostream& out, std::ostream& err,
                        const TellPlayer& tellPlayer) {
  if (options.headless || options.check || options.help || options.version || !tellPlayer)
    return launch(options, out, err);
  CopyingBuffer copying(err);
  std::ostream both(&copying);
  const int status = launch(options, out, both);
  both.flush();
  if (status != 0 && !copying.copy().empty()) tellPlayer(copying.copy());
  return status;
}

}  // namespace nail
