// The engine's log, reached from JavaScript: what the browser finds out later (a storage sync that failed, a
// share the browser refused) is logged like any other message of the run.
#include <emscripten.h>

#include <string>

#include "platform/backends/web/web_services.hpp"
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
