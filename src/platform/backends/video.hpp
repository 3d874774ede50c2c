// Creating a drawing device: off screen for tests and tools, or in a window with its input events.
//
// clang-format off
//   auto device = engine::createHeadlessRenderDevice(1920, 1080);   // no display needed
//
//   engine::WindowedVideo video = engine::createWindowedVideo({.width = 1600, .height = 900});
//   std::vector<engine::RawInputEvent> events;
//   video.window->pollEvents(events);                               // logical frame pixels, y up
//   video.device->beginFrame({0, 0, 0, 1});  ...  video.device->present();
// clang-format on
//
// The window's device always draws a logical frame of `logicalSize` pixels, which present() scales into the
// window with bars on the sides that do not fit. Window and device may be destroyed in either order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image.hpp"
#include "platform/input.hpp"
#include "platform/raw_input.hpp"
#include "platform/render_device.hpp"

namespace engine {

// How the game's window opens.
struct WindowDesc {
  int width = 1280;  // window size, in window pixels
  int height = 720;
  bool fullscreen =
      false;          // fullscreen at the desktop's resolution (width and height then apply when leaving it)
  bool vsync = true;  // wait for the display's refresh in present()
  std::string title = "Nail Salon";
  // What the desktop matches the window to its launcher by: the X11 window class and the Wayland app id (the
  // desktop entry's name without ".desktop"); "" leaves SDL's own (the executable's name). The environment's
  // SDL_VIDEO_X11_WMCLASS and SDL_VIDEO_WAYLAND_WMCLASS still win.
  std::string appId{};
  // The frame the game draws, in output pixels; {0, 0} is the window's drawable size.
  PixelSize logicalSize{1920, 1080};
};

// The game's window: its input events. Also the runtime's input source.
class Window : public InputSource {
 public:
  // Appends the events that arrived since the last call, oldest first; call between frames.
  virtual void pollEvents(std::vector<RawInputEvent>& out) = 0;
  // The window's current size, in window pixels.
  virtual PixelSize size() const = 0;
  // Full screen at the desktop's resolution, or back to a window of the size it had. A page can only go full
  // screen while the player acts, so there the request waits for the next press or key.
  virtual void setFullscreen(bool on) = 0;
  // Whether the window is full screen now (the player may have left it by the system's own means).
  virtual bool fullscreen() const = 0;
  // The picture docks and task bars show for the window (the page's own icon in a browser).
  virtual void setIcon(const Image& icon) = 0;

  void poll(Runtime&, std::vector<RawInputEvent>& out) override { pollEvents(out); }
};

// A window and the device that draws into it; both owned by the caller.
struct WindowedVideo {
  std::unique_ptr<Window> window;
  std::unique_ptr<RenderDevice> device;
};

// A device drawing into an off-screen width x height frame (pixels); needs no display. Throws
// std::invalid_argument for a size outside 1 .. 16384 and std::runtime_error when the frame cannot be made.
std::unique_ptr<RenderDevice> createHeadlessRenderDevice(int width = 1920, int height = 1080);

// Opens the window and its device (accelerated when the system offers it, software otherwise; the log says
// which). Throws std::invalid_argument naming a bad field of `desc`, std::runtime_error when no window can be
// opened.
WindowedVideo createWindowedVideo(const WindowDesc& desc = {});

}  // namespace engine
