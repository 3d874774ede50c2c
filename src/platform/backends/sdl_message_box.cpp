#include <SDL.h>

#include <string>

#include "platform/backends/sdl_window.hpp"
#include "platform/message_box.hpp"

namespace engine {

bool showErrorBox(const std::string& title, const std::string& message) {
  if (!displayAvailable()) return false;
  // A driver that draws nowhere would wait for a click nobody can give.
  if (const char* driver = SDL_getenv("SDL_VIDEODRIVER")) {
    const std::string name = driver;
    if (name == "offscreen" || name == "dummy") return false;
  }
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr) == 0;
}

}  // namespace engine
