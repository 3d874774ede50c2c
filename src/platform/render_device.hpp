// The drawing device the scene renderer draws through: textures, quads, filled rectangles, clip, readback.
//
//   auto device = engine::createHeadlessRenderDevice(1920, 1080);      // platform/backends/video.hpp
//   engine::TextureHandle tex = device->createTexture(engine::loadPng("nail.png"));
//   device->beginFrame({0.1f, 0.1f, 0.1f, 1});
//   device->drawQuad({.texture = tex, .centre = {960, 540}, .size = {256, 128}, .rotationDegrees = 30});
//   device->fillRect({.centre = {960, 100}, .size = {400, 40}, .color = {1, 1, 1, 0.5f}});
//   engine::Image frame = device->readPixels();                         // before present
//   device->present();
//
// Coordinates are output pixels: origin at the top-left corner of the frame, x right, y down. Positive
// rotation turns clockwise on screen (from +x towards +y). The scene renderer converts from its own y-up
// world.
//
// setClip, the draws and readPixels belong between beginFrame and present (std::logic_error otherwise); a
// draw with a non-finite number throws std::invalid_argument, one entirely off the output draws nothing.
//
// Textures are owned by the device and reached through handles carrying a generation: once a texture is
// destroyed its handle reads as invalid, even after the slot is reused. Drawing with an invalid handle
// throws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/image.hpp"
#include "platform/math.hpp"

namespace engine {

// Width and height, in pixels.
struct PixelSize {
  int w = 0, h = 0;
  friend bool operator==(PixelSize a, PixelSize b) = default;
};

// A rectangle in pixels: top-left corner (y down) and size.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(PixelRect a, PixelRect b) = default;
};

// A texture on a RenderDevice: slot index plus generation; the default handle is none.
struct TextureHandle {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;  // 0 never names a live texture
  bool isNone() const { return generation == 0; }
  friend bool operator==(TextureHandle a, TextureHandle b) = default;
};

// How a draw combines with what is already in the frame.
enum class Blend {
  Alpha,   // source over destination by the source's alpha (times the tint's)
  Opaque,  // copies source colour and alpha; much cheaper for backgrounds that cover what is behind them
};

// How a texture is sampled when drawn at another size or angle.
enum class TextureFilter { Linear, Nearest };

// One textured quad.
struct QuadDraw {
  TextureHandle texture{};
  Vec2 centre{};              // output pixels
  Vec2 size{};                // output pixels; a zero or negative side draws nothing (mirror with flips)
  float rotationDegrees = 0;  // clockwise on screen, about the centre
  std::optional<PixelRect> source{};  // texture pixels, top-left origin; the whole texture when empty
  Color tint{};                       // multiplies the texture's colour and alpha; white by default
  bool flipX = false;                 // mirror left-right, before rotating
  bool flipY = false;                 // mirror top-bottom, before rotating
  Blend blend = Blend::Alpha;
};

// One filled, axis-aligned rectangle.
struct FillDraw {
  Vec2 centre{};  // output pixels
  Vec2 size{};    // output pixels; a zero or negative side draws nothing
  Color color{};  // white by default
  Blend blend = Blend::Alpha;
};

class RenderDevice {
 public:
  virtual ~RenderDevice() = default;
  RenderDevice() = default;
  RenderDevice(const RenderDevice&) = delete;
  RenderDevice& operator=(const RenderDevice&) = delete;

  // A texture holding a copy of `image`; throws std::invalid_argument for an empty image and
  // std::runtime_error when the device cannot hold it (too large for it, out of memory).
  virtual TextureHandle createTexture(const Image& image, TextureFilter filter = TextureFilter::Linear) = 0;
  // Copies the pixels of `area` (texture pixels, top-left origin) from `image`, which has the texture's size,
  // into the texture; the rest of the texture keeps what it held. Allowed inside and outside a frame. Throws
  // std::invalid_argument for an invalid handle, an image of another size or an area not inside the texture;
  // an empty area does nothing.
  virtual void updateTexture(TextureHandle texture, const Image& image, PixelRect area) = 0;
  // Frees the texture; an invalid or none handle is ignored.
  virtual void destroyTexture(TextureHandle texture) = 0;
  // True while `texture` names a live texture of this device.
  virtual bool isValid(TextureHandle texture) const = 0;
  // The texture's size in pixels, or nothing for an invalid handle.
  virtual std::optional<PixelSize> textureSize(TextureHandle texture) const = 0;

  // Starts a frame: clears the whole output to `clear` and removes the clip.
  virtual void beginFrame(Color clear) = 0;
  // Limits the following draws to `clip` (output pixels), or to the whole output when empty; throws
  // std::invalid_argument for a negative size.
  virtual void setClip(std::optional<PixelRect> clip) = 0;
  // Draws a textured quad; throws std::invalid_argument for an invalid texture handle or a source rectangle
  // that is not inside the texture.
  virtual void drawQuad(const QuadDraw& quad) = 0;
  // Fills a rectangle with a colour.
  virtual void fillRect(const FillDraw& fill) = 0;
  // Copies the frame drawn so far into `frame` (outputSize() pixels, top row first), reusing its storage when
  // it already has that size; call before present().
  virtual void readPixels(Image& frame) = 0;
  // The frame drawn so far as a new image.
  Image readPixels() {
    Image frame;
    readPixels(frame);
    return frame;
  }
  // Shows the frame (no-op off screen); what was drawn is undefined afterwards.
  virtual void present() = 0;

  // Size of the frame the game draws, in output pixels (the logical size for a window).
  virtual PixelSize outputSize() const = 0;
  // Makes the frame `size` pixels from the next beginFrame on (a frame being drawn is dropped). A window's
  // device keeps its textures; an off-screen device starts afresh and every texture handle it gave reads as
  // invalid. Throws std::invalid_argument for a side outside 1 .. 16384, std::runtime_error when the frame
  // cannot be made (the old frame stays).
  virtual void resizeOutput(PixelSize size) = 0;
  // Which backend draws, for logs ("software", "opengl", ...).
  virtual std::string name() const = 0;
};

}  // namespace engine
