// The scene renderer: draws the cameras' worlds (sprites by sorting order) and then the canvases, through a
// RenderDevice, once per frame in the runtime's render phase.
//
//   engine::Renderer renderer(runtime, device);   // registers its render system with the runtime
//   ...
//   engine::Image frame = renderer.capture();     // the last drawn frame (call after the render phase)
#pragma once

#include <vector>

#include "platform/image.hpp"
#include "platform/render_device.hpp"
#include "platform/runtime.hpp"

namespace engine {

class Picture;

class Renderer {
 public:
  // Draws into `device` every frame of `runtime`; both must outlive the renderer.
  Renderer(Runtime& runtime, RenderDevice& device);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  static Renderer* currentOrNull();

  // Draws the scene now (the render system calls this).
  void draw();
  // The frame drawn last, read back from the device.
  Image capture();
  // Draw calls of the last frame (benchmarks and tests).
  int lastDrawCount() const { return drawCount_; }
  RenderDevice& device() { return device_; }

 private:
  Runtime& runtime_;
  RenderDevice& device_;
  int systemId_ = 0;
  int drawCount_ = 0;
  bool presentPending_ = false;
  Renderer* previous_;
};

}  // namespace engine
