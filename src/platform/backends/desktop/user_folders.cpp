#include "platform/backends/user_folders.hpp"

#include <SDL.h>

#include <memory>

namespace engine {

std::string userDataFolder() {
  // SDL_GetPrefPath works without SDL_Init; an empty organisation keeps the folder at the game's own name.
  std::unique_ptr<char, void (*)(void*)> path(SDL_GetPrefPath("", "nailsalon"), SDL_free);
  return path ? std::string(path.get()) : std::string();
}

}  // namespace engine
