// The anchor of the game's whole-process start: a bare program that does only what the game's first frame
// needs, with SDL2 and OpenAL and nothing of the game, and exits. Timed from outside against the game's
// first frame, run after run in turn:
//
//   /usr/bin/time -v build/release/bench/bare_start               # off screen, as `nailsalon --headless`
//   /usr/bin/time -v build/release/src/nailsalon --headless --frames 1
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/bare_start --window
//
// Off screen: the same 1920 x 1080 software renderer on a surface and an OpenAL loopback device mixing float
// stereo at 48 kHz; one frame cleared and shown, one frame of sound mixed. With --window: a 1920 x 1080
// window, its accelerated renderer and the default sound device, as a windowed run opens them. The splash's
// first frame shows no picture, so none is read here.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 1920, kHeight = 1080, kRate = 48000;

int fail(const char* what) {
  std::fprintf(stderr, "bare_start: %s: %s\n", what, SDL_GetError());
  return 1;
}

// One frame of sound on a loopback device, or the default device opened and left to play.
bool openSound(bool loopback) {
  ALCdevice* device = nullptr;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  std::vector<ALCint> attributes = {ALC_FREQUENCY, kRate};
  if (loopback) {
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!open || !render) return false;
    device = open(nullptr);
    attributes.insert(attributes.end(),
                      {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                       ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
  } else {
    device = alcOpenDevice(nullptr);
  }
  if (!device) return !loopback;  // a machine without a sound card plays silently, as the game does
  attributes.push_back(0);
  ALCcontext* context = alcCreateContext(device, attributes.data());
  if (!context || alcMakeContextCurrent(context) != ALC_TRUE) return false;
  if (render) {
    std::vector<float> mix(2 * kRate / 60);
    render(device, mix.data(), kRate / 60);
  }
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool window = argc > 1 && std::strcmp(argv[1], "--window") == 0;
  if (argc > 2 || (argc == 2 && !window)) {
    std::fprintf(stderr, "usage: bare_start [--window]\n");
    return 2;
  }
  if (SDL_Init(window ? SDL_INIT_VIDEO : 0) != 0) return fail("SDL_Init");
  SDL_Window* shown = nullptr;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  if (window) {
    shown = SDL_CreateWindow("bare_start", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!shown) return fail("SDL_CreateWindow");
    renderer = SDL_CreateRenderer(
        shown, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | SDL_RENDERER_PRESENTVSYNC);
  } else {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return fail("SDL_CreateRGBSurfaceWithFormat");
    renderer = SDL_CreateSoftwareRenderer(surface);
  }
  if (!renderer) return fail("the renderer");
  if (!openSound(!window)) {
    std::fprintf(stderr, "bare_start: cannot open the sound device\n");
    return 1;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderPresent(renderer);
  SDL_DestroyRenderer(renderer);
  if (surface) SDL_FreeSurface(surface);
  if (shown) SDL_DestroyWindow(shown);
  SDL_Quit();
  return 0;
}
