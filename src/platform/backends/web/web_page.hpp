// What the browser build's entry needs of the page around it, so that it includes no Emscripten header:
// the page's clock, the console, the browser's animation frames and the status the page reads
// (window.nailsalonStatus and the Module callbacks nailsalonError and nailsalonEnded). Browser build only.
//
//   engine::web::runEveryAnimationFrame([] { return host.runFrame(); });   // until it returns false
//   engine::web::reportFrame(frames, averageWorkMs);
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace engine::web {

// Milliseconds on the page's clock (performance.now()).
double nowMs();
// Writes one line to the browser's console.
void consoleLog(std::string_view line);
// Calls `frame` at every animation frame of the browser from the next one on, until it returns false.
void runEveryAnimationFrame(std::function<bool()> frame);

// The page's status: `frames` drawn so far (the first frame's time is noted once), the average work time of a
// frame; the run stopped with `message`; the run ended on its own.
void reportFrame(double frames, double workMsAvg);
void reportError(std::string_view message);
void reportEnded();

// The language whose text pictures the game shows now (its picture code, "ko"): the page fetches them when
// the first content package left them out (Module.nailsalonLocale).
void reportLocale(std::string_view pictureCode);
// Calls `arrived` with a language's picture code once the page has put that language's text pictures into the
// content folder (the page calls nailsalon_texts_arrived).
void onTextsArrived(std::function<void(const std::string&)> arrived);

}  // namespace engine::web
