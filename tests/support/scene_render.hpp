// A headless host that draws: a temporary content folder (scene files and pictures written by the test), the
// host's resource store on it, its off-screen device and renderer, plus scripted pointer input.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/input.hpp"
#include "platform/renderer.hpp"
#include "platform/resources.hpp"
#include "support/headless.hpp"

namespace testing_support {

// Input events handed to the runtime in the frames they are queued for.
class ScriptedInput : public engine::InputSource {
 public:
  void at(std::int64_t frame, engine::RawInputEvent event) { events_[frame].push_back(event); }
  void poll(engine::Runtime& runtime, std::vector<engine::RawInputEvent>& out) override {
    const std::int64_t frame = runtime.frame();
    if (auto it = events_.find(frame); it != events_.end())
      out.insert(out.end(), it->second.begin(), it->second.end());
  }

 private:
  std::map<std::int64_t, std::vector<engine::RawInputEvent>> events_;
};

// The host is built by start().
struct SceneRender {
  TempDir dir;
  ScriptedInput input;
  std::unique_ptr<Headless> headless;
  engine::Renderer* renderer = nullptr;

  // A solid width x height picture at art/NAME.png.
  void picture(const std::string& name, int width, int height, engine::Rgba8 colour) const {
    picture(name, engine::Image(width, height, colour));
  }
  void picture(const std::string& name, const engine::Image& image) const {
    auto path = dir.path() / "art" / (name + ".png");
    std::filesystem::create_directories(path.parent_path());
    engine::writePng(image, path);
  }
  // Copies a picture of the build's content into the folder.
  void asset(const std::string& name) const {
    auto to = dir.path() / "art" / (name + ".png");
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(std::filesystem::path(assetsDir()) / "art" / (name + ".png"), to,
                               std::filesystem::copy_options::overwrite_existing);
  }
  void scene(const std::string& name, const std::string& json) const {
    dir.write("scenes/" + name + ".json", json);
  }

  // Builds the store, runtime, device (width x height pixels) and renderer, then loads scene `name`.
  engine::Runtime& start(const std::string& name, const engine::ComponentRegistry& registry = fullRegistry(),
                         int width = 1920, int height = 1080) {
    headless = std::make_unique<Headless>(
        dir.path().string(), registry, 1,
        HeadlessOptions{.draw = true, .drawEveryFrame = true, .frameWidth = width, .frameHeight = height});
    headless->host->setInputSource(&input);
    renderer = &headless->host->renderer();
    headless->runtime.loadSceneNow(name);
    return headless->runtime;
  }
  engine::Runtime& runtime() { return headless->runtime; }
  void frames(int n) { headless->frames(n); }
  // One frame, then the frame it drew.
  engine::Image frame() {
    headless->frames(1);
    return renderer->capture();
  }
};

// The pixel at screen position (x, y): origin bottom-left, y up, one pixel per screen pixel.
inline engine::Rgba8 screenPixel(const engine::Image& frame, int x, int y) {
  return frame.pixel(x, frame.height() - 1 - y);
}

// The smallest screen rectangle [x0, x1) x [y0, y1) holding every pixel of `colour`; all zero when none.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  friend bool operator==(PixelBox, PixelBox) = default;
};
inline PixelBox boxOf(const engine::Image& frame, engine::Rgba8 colour) {
  PixelBox box{frame.width(), frame.height(), 0, 0};
  bool any = false;
  const auto bytes = frame.bytes();
  for (int row = 0; row < frame.height(); ++row)
    for (int x = 0; x < frame.width(); ++x) {
      const std::uint8_t* p = bytes.data() + (static_cast<std::size_t>(row) * frame.width() + x) * 4;
      if (p[0] != colour.r || p[1] != colour.g || p[2] != colour.b || p[3] != colour.a) continue;
      const int y = frame.height() - 1 - row;
      box = {std::min(box.x0, x), std::min(box.y0, y), std::max(box.x1, x + 1), std::max(box.y1, y + 1)};
      any = true;
    }
  return any ? box : PixelBox{};
}

inline std::ostream& operator<<(std::ostream& os, PixelBox b) {
  return os << "[" << b.x0 << ", " << b.x1 << ") x [" << b.y0 << ", " << b.y1 << ")";
}

}  // namespace testing_support

namespace engine {
inline std::ostream& operator<<(std::ostream& os, Rgba8 c) {
  return os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}
}  // namespace engine
