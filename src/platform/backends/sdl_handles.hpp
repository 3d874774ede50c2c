// SDL objects held by RAII: deleters, owning pointer types, and the guard that keeps SDL initialised.
//
//   engine::SdlLibrary sdl(SDL_INIT_VIDEO);     // throws std::runtime_error with SDL's reason
//   engine::SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888));
//
// Every holder of an SDL object also holds a guard, declared before the object so that the object goes first.
// SDL is used from the main thread only.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

namespace engine {

struct SdlWindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct SdlRendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct SdlTextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct SdlSurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

// Owning pointers to SDL objects; the window is shared because both the window and its renderer's device need
// it.
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlRendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlSurfaceDeleter>;
using SharedWindow = std::shared_ptr<SDL_Window>;

// Wraps `window` (may be null) so that the last holder destroys it.
inline SharedWindow shareWindow(SDL_Window* window) {
  return SharedWindow(window, SdlWindowDeleter{});
}

// "what: SDL's last error", for exceptions and logs.
std::string sdlError(const std::string& what);

// Keeps SDL and the given subsystems (SDL_INIT_* flags, 0 for none) initialised while alive. Guards nest:
// each one takes a reference on its subsystems, and the last guard to go shuts SDL down.
class SdlLibrary {
 public:
  explicit SdlLibrary(Uint32 subsystems);
  ~SdlLibrary();
  SdlLibrary(const SdlLibrary&) = delete;
  SdlLibrary& operator=(const SdlLibrary&) = delete;

 private:
  Uint32 subsystems_;
};

}  // namespace engine
