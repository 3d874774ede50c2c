/*
 * Connects the game's C++ to the JavaScript page around it, in both directions. Outgoing reports
 * pass through EM_JS functions that update the shared window.nailsalonStatus object, creating it
 * on first use, or call a Module hook if the page has set one. Incoming calls, animation frames
 * and arrived text pictures, reach C++ through plain functions that look up a callback kept in a
 * function-local static.
 */
#include "platform/backends/web/web_page.hpp"

#include <emscripten.h>
#include <emscripten/console.h>
#include <emscripten/html5.h>

#include <string>
#include <utility>

// clang-format off
EM_JS(void, nailsalon_report_frame, (double frames, double workMsAvg), {
  var status = window.nailsalonStatus || (window.nailsalonStatus = {});
  if (status.firstFrameMs == null) status.firstFrameMs = performance.now();
  status.framesDrawn = frames;
  status.workMsAvg = workMsAvg;
  status.state = 'running';
});
EM_JS(void, nailsalon_report_error, (const char* message), {
  var text = UTF8ToString(message);
  var status = window.nailsalonStatus || (window.nailsalonStatus = {});
  status.state = 'error';
  status.error = text;
  if (Module.nailsalonError) Module.nailsalonError(text);
});
EM_JS(void, nailsalon_report_locale, (const char* code), {
  if (Module.nailsalonLocale) Module.nailsalonLocale(UTF8ToString(code));
});
EM_JS(void, nailsalon_report_ended, (), {
  var status = window.nailsalonStatus || (window.nailsalonStatus = {});
  status.state = 'ended';
  if (Module.nailsalonEnded) Module.nailsalonEnded();
});
// clang-format on

namespace engine::web {

namespace {

// The frame function of the loop; it lives until the page goes away, as the loop does.
std::function<bool()>& loopFrame() {
  static std::function<bool()> frame;
  return frame;
}

// Emscripten requests the next frame only while this returns EM_TRUE, so a false from the stored
// function ends the loop.
EM_BOOL onAnimationFrame(double, void*) {
  return loopFrame()() ? EM_TRUE : EM_FALSE;
}

std::function<void(const std::string&)>& textsArrived() {
  static std::function<void(const std::string&)> arrived;
  return arrived;
}

}  // namespace

}  // namespace engine::web

// Called by the page (ccall) once a language's text pictures are in the content folder.
extern "C" EMSCRIPTEN_KEEPALIVE void nailsalon_texts_arrived(const char* pictureCode) {
  // An arrival before onTextsArrived has set a callback, or with a null code, is dropped and not
  // kept for later.
  if (auto& arrived = engine::web::textsArrived(); arrived && pictureCode) arrived(pictureCode);
}

namespace engine::web {

double nowMs() {
  return emscripten_get_now();
}

void consoleLog(std::string_view line) {
  emscripten_console_log(std::string(line).c_str());
}

void runEveryAnimationFrame(std::function<bool()> frame) {
  // Stored before the loop is requested, because the callback gets no user data and finds its
  // function only here.
  loopFrame() = std::move(frame);
  emscripten_request_animation_frame_loop(&onAnimationFrame, nullptr);
}

void reportFrame(double frames, double workMsAvg) {
  nailsalon_report_frame(frames, workMsAvg);
}

void reportError(std::string_view message) {
  // A string_view need not end in a null byte, which UTF8ToString relies on, so a terminated copy
  // is passed; it lives until the call returns.
  nailsalon_report_error(std::string(message).c_str());
}

void reportEnded() {
  nailsalon_report_ended();
}

void reportLocale(std::string_view pictureCode) {
  nailsalon_report_locale(std::string(pictureCode).c_str());
}

void onTextsArrived(std::function<void(const std::string&)> arrived) {
  textsArrived() = std::move(arrived);
}

}  // namespace engine::web
