// The RenderDevice on WebGL 2, drawing into the page's canvas.
//
//   auto device = engine::WebGlRenderDevice::create("#screen", {0, 0});   // the canvas's drawing buffer size
//   device->beginFrame({0, 0, 0, 1});  ...  device->present();
//
// The game draws a logical frame of outputSize() pixels. The draws go straight into the canvas, scaled into
// the letterbox the desktop window shows (the largest that fits, bars on the other sides; the whole canvas
// when the frame has its size), so a frame larger than the canvas (a resolution the game asked for) costs
// only the canvas's pixels. readPixels always gives the logical frame: read from the canvas when the frame
// fills it, else drawn again from the frame's batches at its own size into a frame texture and read there.
//
// Quads and fills are batched into one vertex buffer and sent when the texture, blend mode or clip changes,
// before a read-back and at present(). Blending matches the desktop renderer: straight alpha, source over.
#pragma once

#include <GLES3/gl3.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/texture_slots.hpp"
#include "platform/render_device.hpp"

namespace engine {

// Where the logical frame lies inside the canvas's drawing buffer, in its pixels (y down), and its scale.
struct Letterbox {
  float x = 0, y = 0, w = 0, h = 0;
  float scale = 1;
};
// The letterbox the desktop window uses: the largest scale that fits, centred, bars on the other sides.
Letterbox letterboxFor(PixelSize logical, PixelSize drawable);

// The frame size the device draws now, shared with the window, which maps pointer positions into it.
struct WebFrameShape {
  PixelSize logical;
};

class WebGlRenderDevice final : public RenderDevice {
 public:
  // A WebGL 2 context on the canvas `selector` ("#screen") drawing frames of `logical` pixels ({0, 0}: the
  // canvas's drawing buffer size). Throws std::runtime_error when the browser offers no WebGL 2.
  static std::unique_ptr<WebGlRenderDevice> create(const std::string& selector, PixelSize logical);
  ~WebGlRenderDevice() override;

  TextureHandle createTexture(const Image& image, TextureFilter filter = TextureFilter::Linear) override;
  void updateTexture(TextureHandle texture, const Image& image, PixelRect area) override;
  void destroyTexture(TextureHandle texture) override;
  bool isValid(TextureHandle texture) const override;
  std::optional<PixelSize> textureSize(TextureHandle texture) const override;

  void beginFrame(Color clear) override;
  void setClip(std::optional<PixelRect> clip) override;
  void drawQuad(const QuadDraw& quad) override;
  void fillRect(const FillDraw& fill) override;
  using RenderDevice::readPixels;
  void readPixels(Image& frame) override;
  void present() override;

  PixelSize outputSize() const override { return output_; }
  void resizeOutput(PixelSize size) override;
  std::string name() const override { return name_; }

  // The canvas's drawing buffer size now, in its pixels.
  PixelSize drawableSize() const;
  // The logical frame's size, kept up to date for the window.
  std::shared_ptr<const WebFrameShape> shape() const { return shape_; }

 private:
  struct Vertex {
    float x, y, u, v;
    std::uint8_t r, g, b, a;
  };
  // What the batched draws share; a change sends the batch.
  struct BatchState {
    GLuint texture = 0;
    Blend blend = Blend::Alpha;
    friend bool operator==(const BatchState&, const BatchState&) = default;
  };
  // One draw call of the frame, kept for a read-back.
  struct Batch {
    GLuint texture = 0;  // 0 once destroyed during the frame
    Blend blend = Blend::Alpha;
    PixelRect clip;
    std::size_t first = 0, count = 0;  // vertices_ of the frame
  };

  WebGlRenderDevice(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context, std::string selector, PixelSize output);
  void makeCurrent() const;
  void buildPipeline();
  void requireFrame(const char* operation) const;
  // Draws into the canvas from now on, through the letterbox of its current size.
  void bindCanvas();
  bool fillsCanvas() const;
  void applyClip();
  void setBlend(Blend blend);
  void dropFrame();
  void ensureFrameTexture();
  void releaseFrameTexture();
  void addQuad(GLuint texture, Blend blend, const Vertex (&corners)[4]);
  void drawVertices(std::size_t first, std::size_t count);
  void flush();
  // Uploads `area` of `image` into the bound texture.
  void upload(const Image& image, PixelRect area);

  EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
  std::string selector_;
  GLuint program_ = 0;
  GLuint vertexArray_ = 0;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  GLint targetSizeUniform_ = -1;
  GLuint white_ = 0;  // the 1 x 1 texture fills are drawn with
  GLint maxTextureSide_ = 0;

  // The frame texture and its framebuffer, made for a read-back of a frame that does not fill the canvas.
  GLuint frameTexture_ = 0;
  GLuint frameBuffer_ = 0;
  PixelSize frameTextureSize_;

  TextureSlots<GLuint> textures_;  // each a texture name of this context
  std::vector<Vertex> vertices_;   // the frame's, from its first draw on
  std::vector<Batch> batches_;     // the frame's draw calls so far
  std::size_t batchStart_ = 0;     // the first vertex of the batch being gathered
  BatchState batch_;
  Color clear_;
  PixelSize drawable_;  // the canvas's drawing buffer this frame
  Letterbox box_;       // where the frame lies in it
  std::vector<std::uint8_t> rowScratch_;

  PixelSize output_;
  std::shared_ptr<WebFrameShape> shape_ = std::make_shared<WebFrameShape>();
  std::string name_ = "webgl2";
  bool inFrame_ = false;
  PixelRect clip_;  // the visible clip, the whole output when none
};

}  // namespace engine
