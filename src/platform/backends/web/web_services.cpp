// The C++ side of web_services.js that is not one of the backends: the engine's log, reached from JavaScript
// (what the browser finds out later, such as a storage sync that failed or a share it refused, is logged like
// any other message of the run), and the problem met reading the browser storage at start-up.
#include "platform/backends/web/web_services.hpp"

#include <emscripten.h>

#include <string>

#include "platform/log.hpp"

extern "C" EMSCRIPTEN_KEEPALIVE void nailsalon_web_report(int level, const char* source,
                                                          const char* message) {
  const std::string from = source ? source : "web";
  const std::string text = message ? message : "";
  if (level >= 2) {
    engine::logError(from, text);
  } else if (level == 1) {
    engine::logWarning(from, text);
  } else {
    engine::logInfo(from, text);
  }
}

namespace engine {

std::string webStorageProblem() {
  char problem[512] = {};
  if (nailsalon_web_storage_problem(problem, sizeof problem) <= 0) return "";
  return problem;
}

}  // namespace engine
