// The screen: the size of the frame the game draws, in pixels, and resolution requests.
//
//   engine::Screen& screen = runtime().screen();
//   float aspect = float(screen.height()) / float(screen.width());
//   screen.requestResolution(1920, 864);     // carried out at the start of the next frame
//
// The screen is the window's drawable area (or, headless, the off-screen frame: 1920 x 1080 unless the host
// is given another size). A resolution request makes the game draw frames of that size from the next frame
// on; the window shows them scaled to fit, with bars where the shapes differ. When the player resizes the
// window, the screen becomes the window's new drawable size. Each change is traced as "screen".
// Cameras' viewports, canvases' scale and screen/world conversion all read this size.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/render_device.hpp"

namespace engine {

class Trace;

class Screen {
 public:
  // Sides accepted for the screen and for requests, in pixels.
  static constexpr int kMaxSide = 16384;
  // The size scenes are authored for.
  static constexpr PixelSize kReference{1920, 1080};

  // `trace` (may be null) records changes; it must outlive the screen.
  explicit Screen(Trace* trace = nullptr, PixelSize size = kReference);

  // The current size, in pixels.
  int width() const { return size_.w; }
  int height() const { return size_.h; }
  PixelSize size() const { return size_; }

  // Asks for frames of `width` x `height` pixels from the next frame on; a later request in the same frame
  // replaces it. Throws std::invalid_argument for a side outside 1 .. kMaxSide (the screen stays as it is).
  void requestResolution(int width, int height);
  // The request waiting for the next frame, if any.
  std::optional<PixelSize> pendingResolution() const { return pending_; }

  // Platform side. Carries out the pending request (the runtime does, between frames).
  void applyPendingResolution();
  // The frame now has `size` pixels (the window was resized; the host's first size). Traced when it changes;
  // throws std::invalid_argument for a side outside 1 .. kMaxSide.
  void setSize(PixelSize size);
  // How many times the platform changed the size (setSize); a requested resolution carried out does not
  // count, so the runtime can tell a screen that turned or a window that was resized from the game's own
  // request.
  std::uint64_t resizes() const { return resizes_; }

 private:
  Trace* trace_;
  PixelSize size_;
  std::optional<PixelSize> pending_;
  std::uint64_t resizes_ = 0;

  void change(PixelSize size);
};

}  // namespace engine
