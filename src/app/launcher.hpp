// Runs the game as the command line asks: the content linter, a headless run or a window.
//
//   nail::ParsedOptions parsed = nail::parseOptions(args);
//   return nail::launch(parsed.options, std::cout, std::cerr);
//
// A caller that drives the frames itself (the browser's animation frames) prepares the run, steps its host
// and finishes it:
//
//   int status = 0;
//   std::unique_ptr<nail::PreparedRun> run = nail::prepareRun(options, std::cout, std::cerr, status);
//   if (!run) return status;                         // help, the linter, or a problem already reported
//   bool goesOn = run->host->runFrame();                  // the first frame
//   if (int refused = nail::checkHeldContent(*run, std::cerr)) return refused;
//   while (goesOn) goesOn = run->host->runFrame();
//   return nail::finishRun(*run, std::cerr);
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/options.hpp"
#include "platform/backends/worker_threads.hpp"
#include "platform/host.hpp"
#include "platform/own_temp_folder.hpp"
#include "platform/script_input.hpp"

namespace nail {

// The local time a headless run starts at: 2024-01-01 12:00:00 (the browser's test mode uses it too).
inline constexpr std::int64_t kHeadlessClock = 1704110400;
// The window's class and app id: the desktop entry's name (packaging/net.nailsalon.NailSalon.desktop), so
// docks group the window with its launcher.
inline constexpr const char* kAppId = NAILSALON_APP_ID;
// The window's icon, the same picture the desktop entry's icons are drawn from
// (content/art/Icon/AppIcon.svg).
inline constexpr const char* kWindowIcon = "art/Icon/AppIcon.png";

// A run whose host is open and whose first scene is loaded, before its first frame.
struct PreparedRun {
  PreparedRun() = default;
  PreparedRun(const PreparedRun&) = delete;
  PreparedRun& operator=(const PreparedRun&) = delete;
  // Stops the log's copy to a file, so a later run in the same process starts clean.
  ~PreparedRun();

  bool logFileOpen = false;
  std::optional<engine::ScriptInput> script;  // outlives the host, which reads it
  std::unique_ptr<engine::Host> host;
  // The content check waiting for the first frame: the scene it starts from ("" once it has run), the
  // content folder, and the trace file that opens when it passes.
  std::string heldCheck;
  std::string assets;
  std::string traceFile;
  // Where there are worker threads the held check runs beside the start, from before the host opens: what
  // it found and its status, read once `checking` is joined.
  bool checkBeside = false;
  std::string heldFindings;
  int heldStatus = 0;
  engine::WorkerGroup checking;
  // A headless run's own cache and pictures folders (unless --cache and --pictures name others), removed
  // when the run ends, after the host.
  std::unique_ptr<engine::OwnTempFolder> cacheFolder;
  std::unique_ptr<engine::OwnTempFolder> picturesFolder;
};

// What a caller of prepareRun may add to the launcher's set-up; each may be empty.
struct RunHooks {
  // Changes the host's settings before it opens.
  std::function<void(engine::HostDesc&)> adjust;
  // Runs once the host is open, before the first scene loads (its trace lines come after this).
  std::function<void(engine::Host&)> opened;
};

// Checks `options` and the content, opens the host and loads the first scene. Returns nothing when the run
// ends here (help, the content linter, or a problem reported to `err`), with the exit status in `status`.
std::unique_ptr<PreparedRun> prepareRun(const Options& options, std::ostream& out, std::ostream& err,
                                        int& status, const RunHooks& hooks = {});
// Runs the content check a prepared run holds back until its first frame is on screen (call it after that
// frame; finishRun runs it if nobody did). 0 when the content is good, and the held trace file is then open;
// otherwise the exit status, with the findings written to `err`: the run must end there.
int checkHeldContent(PreparedRun& run, std::ostream& err);
// The exit status of a run whose frames are over: 1 when its content is broken or its trace, log or
// screenshots could not be written (reported to `err`), 0 otherwise.
int finishRun(PreparedRun& run, std::ostream& err);

// Runs with `options`; help and the linter's report go to `out`, problems to `err`. Returns the exit status:
// 0 done, 1 the game could not run (content, window, screenshots), 2 a bad option value or input file.
int launch(const Options& options, std::ostream& out, std::ostream& err);

// Called with what a failed windowed run wrote to `err`: a player who started the game from the desktop's
// menu sees no terminal, so the executable shows it in a message box.
using TellPlayer = std::function<void(const std::string& message)>;
// launch(), and when a run in a window (not headless, not --check or --help) ends with a status other than 0,
// `tellPlayer` hears the lines it wrote to `err`, which still get them as they come.
int launchTellingPlayer(const Options& options, std::ostream& out, std::ostream& err,
                        const TellPlayer& tellPlayer);

}  // namespace nail
