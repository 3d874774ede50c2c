// The resource store: pictures by path, loaded once and cached.
//
//   engine::PictureRef bg = engine::resources().picture("MainGame/BG");   // art/MainGame/BG.png; none if absent
//   if (bg) { int w = bg->width(); }
//
// A path names a picture under the content folder's art/ without the ".png". A missing picture is none, without
// an error (the game shows an empty image); the content linter reports missing authored paths.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "platform/image.hpp"
#include "platform/registry.hpp"
#include "platform/render_device.hpp"

namespace engine {

// A loaded picture: its pixels and, once drawn, its texture on the render device.
class Picture {
 public:
  Picture(std::string path, Image image) : path_(std::move(path)), image_(std::move(image)) {}
  const std::string& path() const { return path_; }
  // Natural size in pixels.
  int width() const { return image_.width(); }
  int height() const { return image_.height(); }
  const Image& image() const { return image_; }

 private:
  friend class Resources;
  friend class Renderer;
  std::string path_;
  Image image_;
  mutable TextureHandle texture_;
};

using PictureRef = std::shared_ptr<const Picture>;

class Resources {
 public:
  // `contentDir`: the built content folder (pictures under art/).
  explicit Resources(std::string contentDir);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;
  // The current store, or nullptr.
  static Resources* currentOrNull();

  // The picture at `path` ("MainGame/BG"), loaded once; none when there is no such file. A path that leaves the
  // content folder ("..", absolute) is none too.
  PictureRef picture(const std::string& path);
  // Whether a picture exists at `path` without loading it (the linter uses this).
  bool hasPicture(const std::string& path) const;
  const std::string& contentDir() const { return contentDir_; }

 private:
  std::string contentDir_;
  std::unordered_map<std::string, PictureRef> cache_;
  Resources* previous_;
};

// The current resource store; throws AccessError when there is none.
Resources& resources();

// Authored picture fields are written as the path string ("MainGame/BG"), or null for none.
template <>
struct FieldCodec<PictureRef> {
  static void read(const Json& j, PictureRef& out, LoadContext& ctx);
  static void remap(PictureRef&, const CloneMap&) {}
};

}  // namespace engine
