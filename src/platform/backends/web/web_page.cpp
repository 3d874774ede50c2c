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

EM_BOOL onAnimationFrame(double, void*) {
  return loopFrame()() ? EM_TRUE : EM_FALSE;
}

}  // namespace

double nowMs() {
  return emscripten_get_now();
}

void consoleLog(std::string_view line) {
  emscripten_console_log(std::string(line).c_str());
}

void runEveryAnimationFrame(std::function<bool()> frame) {
  loopFrame() = std::move(frame);
  emscripten_request_animation_frame_loop(&onAnimationFrame, nullptr);
}

void reportFrame(double frames, double workMsAvg) {
  nailsalon_report_frame(frames, workMsAvg);
}

void reportError(std::string_view message) {
  nailsalon_report_error(std::string(message).c_str());
}

void reportEnded() {
  nailsalon_report_ended();
}

}  // namespace engine::web
