// What the capture and PNG benchmarks share: salon pictures drawn into a headless frame as the game composes
// them, a background over the whole frame and each picture at its own size, from the built art.
//
//   const std::vector<bench::Placed> pictures = {{"MainGame/Hand.png", 960, 560, 0}, ...};
//   if (!bench::pictureBuilt("MainGame/BG.png")) return;            // the art has not been built
//   auto device = engine::createHeadlessRenderDevice(1920, 1080);
//   device->beginFrame({0, 0, 0, 1});
//   bench::drawPictures(*device, "MainGame/BG.png", pictures);      // leaves out pictures not built
//   const engine::Image frame = device->readPixels();
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/backends/video.hpp"
#include "platform/image.hpp"
#include "platform/render_device.hpp"

namespace bench {

// One picture of the frame.
struct Placed {
  const char* path;  // under assets/art
  float x, y;        // centre, output pixels
  float degrees;     // clockwise
};

// The built pictures' folder.
inline std::filesystem::path artFolder() {
  return std::filesystem::path(NAILSALON_BENCH_ASSETS) / "art";
}

// Whether the content build has made the picture `path` (under assets/art).
inline bool pictureBuilt(const std::string& path) {
  return std::filesystem::exists(artFolder() / path);
}

// Draws `background` opaque over the whole frame of `device` (in a frame begun already), then each of
// `pictures` that has been built, at its own size. The textures stay on the device.
inline void drawPictures(engine::RenderDevice& device, const std::string& background,
                         const std::vector<Placed>& pictures) {
  const std::filesystem::path art = artFolder();
  const engine::PixelSize frame = device.outputSize();
  const engine::TextureHandle bg = device.createTexture(engine::loadPng(art / background));
  device.drawQuad({.texture = bg,
                   .centre = {static_cast<float>(frame.w) / 2, static_cast<float>(frame.h) / 2},
                   .size = {static_cast<float>(frame.w), static_cast<float>(frame.h)},
                   .blend = engine::Blend::Opaque});
  for (const Placed& p : pictures) {
    if (!std::filesystem::exists(art / p.path)) continue;
    const engine::TextureHandle texture = device.createTexture(engine::loadPng(art / p.path));
    const engine::PixelSize size = *device.textureSize(texture);
    device.drawQuad({.texture = texture,
                     .centre = {p.x, p.y},
                     .size = {static_cast<float>(size.w), static_cast<float>(size.h)},
                     .rotationDegrees = p.degrees});
  }
}

}  // namespace bench
