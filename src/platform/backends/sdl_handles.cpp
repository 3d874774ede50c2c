#include "platform/backends/sdl_handles.hpp"

#include <stdexcept>

namespace engine {

namespace {
// Live guards; SDL_QuitSubSystem keeps per-subsystem counts, this one decides when SDL_Quit may run.
int gLiveGuards = 0;
}  // namespace

std::string sdlError(const std::string& what) {
  const char* reason = SDL_GetError();
  return what + ": " + (reason != nullptr && *reason != '\0' ? reason : "unknown SDL error");
}

SdlLibrary::SdlLibrary(Uint32 subsystems) : subsystems_(subsystems) {
  if (SDL_InitSubSystem(subsystems) != 0) throw std::runtime_error(sdlError("cannot initialise SDL"));
  ++gLiveGuards;
}

SdlLibrary::~SdlLibrary() {
  if (subsystems_ != 0) SDL_QuitSubSystem(subsystems_);
  if (--gLiveGuards == 0) SDL_Quit();
}

}  // namespace engine
