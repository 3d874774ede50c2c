// What the start-up and memory benchmarks share: the game's host as both start it, the pictures a running
// scene's active objects show (or that its store holds), and the bare anchor's textures made straight from
// those pictures' files.
//
//   engine::Host host(nail::fullRegistry(), bench::gameHostDesc());
//   host.runtime().loadSceneNow("MainGameScene");
//   const std::set<std::string> pictures = bench::shownPictures(host.runtime());
//   auto device = engine::createHeadlessRenderDevice(1920, 1080);
//   const auto textures = bench::pictureTextures(*device, pictures);
#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/host.hpp"
#include "platform/image.hpp"
#include "platform/render_device.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"
#include "platform/ui.hpp"

namespace bench {

// The built content folder the benchmarks run on.
inline const std::string kAssets = NAILSALON_BENCH_ASSETS;

// The headless host the benchmarks start: the built content, preferences in memory, no link opener, English.
inline engine::HostDesc gameHostDesc() {
  engine::HostDesc desc;
  desc.runtime.contentDir = kAssets;
  desc.prefsDir = "-";
  desc.app.linkOpener.clear();
  desc.app.language = "en";
  return desc;
}

// The picture paths the sprites and UI images of the runtime's active objects show.
inline std::set<std::string> shownPictures(engine::Runtime& runtime) {
  std::set<std::string> paths;
  runtime.forEachActiveObject([&](engine::SceneObject& o) {
    if (auto* sprite = o.getComponent<engine::SpriteRenderer>(); sprite && sprite->sprite)
      paths.insert(sprite->sprite->path());
    if (auto* image = o.getComponent<engine::UIImage>(); image && image->sprite)
      paths.insert(image->sprite->path());
    return true;
  });
  return paths;
}

// The picture paths the runtime's store holds in memory: drawn (a texture) or with their pixels in memory,
// decoded ahead for a popup or tray not shown yet among them. Waits for the decoding under way first.
inline std::set<std::string> heldPictures(engine::Runtime& runtime) {
  engine::Resources& store = runtime.resources();
  store.decodedAhead();
  std::set<std::string> paths;
  for (const engine::PictureRef& picture : store.loadedPictures())
    if (picture->drawn() || picture->pixelsKept()) paths.insert(picture->path());
  return paths;
}

// Each picture read from its PNG file under the content folder and made into a texture of `device`, as a
// program without the engine would.
inline std::vector<engine::TextureHandle> pictureTextures(engine::RenderDevice& device,
                                                          const std::set<std::string>& pictures) {
  std::vector<engine::TextureHandle> textures;
  for (const std::string& path : pictures)
    textures.push_back(device.createTexture(engine::loadPng(kAssets + "/art/" + path + ".png")));
  return textures;
}

}  // namespace bench
