// The browser build's entry. The page calls main once the content has loaded and the player has tapped
// start, with its query parameters as options ("--scene", "Salon", "--seed", "7", ...; "--test" for the
// test mode). The run is set up as the launcher sets up a window, then each of the browser's animation
// frames runs one frame of the game with its real frame time.
//
// The first content package holds the texts of the fallback language only (and every language's own name);
// the page fetches those of the language the game shows and tells the game when they are in
// (picturesArrived).
//
// The page learns how the run goes from window.nailsalonStatus (framesDrawn, firstFrameMs, workMsAvg,
// state) and from the Module callbacks nailsalonError(message) and nailsalonEnded(). In the test mode every
// trace line goes to the console as "nailsalon-trace <json>", the local clock is the headless runs' one and
// preferences stay in memory, so the trace reads as the desktop's does for the same input; "--keep-prefs"
// (the page's keep=1) keeps them in the browser's storage instead, for a test of what a reload keeps.
#include <algorithm>
#include <array>
#include <exception>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/launcher.hpp"
#include "app/options.hpp"
#include "platform/backends/web/web_page.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/runtime.hpp"
#include "platform/trace.hpp"

namespace {

// Frames the average work time is taken over.
constexpr std::size_t kWorkWindow = 120;

struct WebRun {
  std::unique_ptr<nail::PreparedRun> run;
  bool test = false;
  std::array<double, kWorkWindow> workMs{};
  std::size_t workCount = 0;
  std::size_t workNext = 0;
  double workSum = 0;
  // The language last told to the page, which fetches its text pictures when they are not there yet.
  std::string reportedLocale;

  double addWork(double ms) {
    if (workCount == kWorkWindow) workSum -= workMs[workNext];
    workMs[workNext] = ms;
    workSum += ms;
    workNext = (workNext + 1) % kWorkWindow;
    workCount = std::min(workCount + 1, kWorkWindow);
    return workSum / static_cast<double>(workCount);
  }
};

// Lives until the page goes away: main returns while the frames go on.
std::unique_ptr<WebRun> current;

// The trace lines kept since the last call, to the console.
void flushTrace(engine::Trace& trace) {
  for (const std::string& line : trace.lines())
    engine::web::consoleLog("nailsalon-trace " + line);
  trace.clear();
}

void fail(const std::string& message) {
  std::cerr << message << (message.empty() || message.back() != '\n' ? "\n" : "");
  engine::web::reportError(message);
}

// The game quit: the run is taken apart as the desktop's is when its window closes (the scene's teardown,
// the sound device, the canvas's input and back gesture handed back to the page).
void end() {
  std::ostringstream problems;
  const int status = nail::finishRun(*current->run, problems);
  current->run.reset();
  if (status != 0) {
    fail(problems.str());
  } else {
    engine::web::reportEnded();
  }
}

bool frame() {
  WebRun& web = *current;
  engine::Host& host = *web.run->host;
  bool goesOn = false;
  const double started = engine::web::nowMs();
  try {
    goesOn = host.runFrame();
  } catch (const std::exception& e) {
    // Game code runs inside the engine's boundaries; what arrives here is the engine's own failure.
    if (web.test) flushTrace(host.runtime().trace());
    fail(std::string("nailsalon: the game stopped: ") + e.what());
    return false;
  }
  const double average = web.addWork(engine::web::nowMs() - started);
  // The content check waits for the first frame to be on screen; broken content ends the run there.
  if (!web.run->heldCheck.empty()) {
    std::ostringstream problems;
    if (nail::checkHeldContent(*web.run, problems) != 0) {
      web.run.reset();
      fail(problems.str());
      return false;
    }
  }
  if (web.test) flushTrace(host.runtime().trace());
  if (const std::string code = host.runtime().localization().pictureCode(); code != web.reportedLocale) {
    web.reportedLocale = code;
    if (!code.empty()) engine::web::reportLocale(code);
  }
  // The first frame is frame 0.
  engine::web::reportFrame(static_cast<double>(host.runtime().frame() + 1), average);
  if (!goesOn) end();
  return goesOn;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto web = std::make_unique<WebRun>();
  // "--test" and "--keep-prefs" belong to the page, not to the game's options.
  const auto pageOption = [&args](const char* name) {
    const auto at = std::remove(args.begin(), args.end(), std::string(name));
    const bool given = at != args.end();
    args.erase(at, args.end());
    return given;
  };
  web->test = pageOption("--test");
  const bool keepPrefs = pageOption("--keep-prefs");

  const nail::ParsedOptions parsed = nail::parseOptions(args);
  if (!parsed.error.empty()) {
    fail(parsed.error);
    return 2;
  }
  nail::Options options = parsed.options;
  options.headless = false;  // the browser has no off-screen drawing
  if (options.assetsDir.empty()) options.assetsDir = "/assets";

  std::ostringstream out, err;
  int status = 0;
  const bool testMode = web->test;
  nail::RunHooks hooks;
  if (testMode) {
    // As a headless desktop run: the clock that repeats, and preferences in memory, so what an earlier visit
    // saved in this browser does not change the trace.
    hooks.adjust = [keepPrefs](engine::HostDesc& desc) {
      desc.app.fixedClock = nail::kHeadlessClock;
      if (!keepPrefs) desc.prefsDir = "-";
    };
    // From the first scene's loading on, every line is kept for the console.
    hooks.opened = [](engine::Host& host) { host.runtime().trace().setKeepLines(true); };
  }
  web->run = nail::prepareRun(options, out, err, status, hooks);
  if (!out.str().empty()) std::cout << out.str();
  if (!web->run) {
    fail(err.str().empty() ? "nailsalon: nothing to run" : err.str());
    return status != 0 ? status : 1;
  }
  if (!err.str().empty()) std::cerr << err.str();
  if (web->test) flushTrace(web->run->host->runtime().trace());
  current = std::move(web);
  engine::web::onTextsArrived([](const std::string& code) {
    if (current && current->run) current->run->host->runtime().localization().picturesArrived(code);
  });
  engine::web::runEveryAnimationFrame(frame);
  return 0;
}
