// The RenderDevice on SDL's 2D renderer: off screen on the software renderer, or in a window on whichever
// renderer the system offers.
//
//   auto device = engine::SdlRenderDevice::createOffscreen({1920, 1080});
//   auto windowed = engine::SdlRenderDevice::createForWindow(window, {1920, 1080}, true);
//
// A windowed device draws each frame into a logical-size target texture and present() copies that into the
// window through SDL_RenderSetLogicalSize, which letterboxes it and maps mouse and finger events into logical
// pixels. So every backend draws and reads back the same logical frame, whatever the window's size.
//
// Off screen, turned and mirrored quads of smooth textures are drawn by our own rasterizer straight into the
// frame (quad_raster.hpp), at a few times the upright cost instead of SDL's resampled copy per draw; a
// window's renderer turns them itself. A still scaled opaque quad (a photo shown smaller) is copied from the
// pixels SDL's stretch gave it the first time, kept. The frame's clear is held back until the first draw, and
// dropped when that draw is an opaque quad over the whole frame.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backends/quad_raster.hpp"
#include "platform/backends/sdl_handles.hpp"
#include "platform/backends/texture_slots.hpp"
#include "platform/render_device.hpp"

namespace engine {

class SdlRenderDevice final : public RenderDevice {
 public:
  // A software device drawing into an off-screen surface of `size` pixels; needs no display or video
  // subsystem.
  static std::unique_ptr<SdlRenderDevice> createOffscreen(PixelSize size);
  // A device drawing `logical`-sized frames into `window` (kept alive by the device); tries an accelerated
  // renderer, then the software one, and logs which it got. Throws std::runtime_error when neither can be
  // made.
  static std::unique_ptr<SdlRenderDevice> createForWindow(SharedWindow window, PixelSize logical, bool vsync);

  // Use the factories. With a window the device makes its logical frame texture of `output` pixels.
  SdlRenderDevice(Uint32 subsystems, SurfacePtr surface, SharedWindow window, RendererPtr renderer,
                  PixelSize output);
  ~SdlRenderDevice() override;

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

 private:
  // What the device keeps of each texture beside its size.
  struct SdlTexture {
    TexturePtr sdl;
    TextureFilter filter = TextureFilter::Linear;
  };
  using Slot = TextureSlots<SdlTexture>::Slot;

  void requireFrame(const char* operation) const;
  void check(int sdlResult, const char* operation) const;
  // Converts `area` of `image` into the device's format and sends it to `texture`.
  void upload(SDL_Texture* texture, const Image& image, PixelRect area, const char* operation);
  // Clears the frame now if beginFrame's clear is still held back.
  void flushClear();
  // Drops the held-back clear when an opaque draw to `dest` covers the whole unclipped frame, else clears
  // now.
  void clearUnlessCovered(const SDL_FRect& dest, Blend blend);
  // Whether our rasterizer draws this turned or mirrored quad (off screen, smooth texture).
  bool rasterizes(const Slot& slot) const;
  void rasterTurned(const Slot& slot, TextureHandle handle, const SDL_Rect& source, const QuadDraw& quad,
                    float angle);
  // Blends `fill` (whole pixels, cut by the clip) as SDL's blended fill does, through tables of what that
  // fill makes of each channel value: SDL's own fill over the whole frame (a popup's dimming) took some 2 ms
  // more (bench/frame_pacing_bench: the photo panel's frames 5.5 ms, now 3.4).
  void blendFill(const SDL_Rect& fill, std::array<Uint8, 4> colour);
  // Copies the scaled opaque quad `source` -> `dest` from pixels SDL stretched for it before, keeping them
  // from its second sighting on; false when it is not kept (SDL draws it then).
  bool copyStretched(const Slot& slot, TextureHandle handle, const SDL_Rect& source, const SDL_Rect& dest);
  // The drawn part of a texture's pixels, locked for reading; the caller unlocks it.
  RasterSource lockSource(const Slot& slot, const SDL_Rect& source);
  void forgetTurned(std::uint32_t textureIndex);
  void forgetStretched(std::uint32_t textureIndex);
  void dropStretched(std::size_t index);
  // Drops turned_[index] (its place taken by the last), keeping its buffers in spare_.
  void retireTurned(std::size_t index);
  void dropSpare(std::size_t index);
  std::size_t leastRecentTurned() const;
  // Buffers for `pixels` samples in `rows` rows within the cache's bound: a spare that holds them, else new
  // ones once there is room; nullopt when there is none (the quad is then drawn without keeping its samples).
  std::optional<QuadSamples> takeSamples(std::size_t pixels, std::size_t rows);

  // What makes two turned draws give the same pixels, tint and whole-pixel moves aside.
  struct TurnedKey {
    TextureHandle texture;
    PixelRect source;
    float centreFractionX = 0, centreFractionY = 0, width = 0, height = 0, angle = 0;
    bool flipX = false, flipY = false;
    friend bool operator==(const TurnedKey&, const TurnedKey&) = default;
  };
  struct TurnedSamples {
    TurnedKey key;
    QuadSamples samples;
    std::uint64_t lastDrawn = 0;
    PixelRect changed{};  // texels of the texture updated since the samples were made (w 0: none)
  };
  struct TurnedSighting {
    TurnedKey key;
    std::uint64_t frame = 0;
  };
  // A scaled opaque copy as SDL stretches it: its pixels depend on the picture and the two sizes alone.
  struct StretchedKey {
    TextureHandle texture;
    PixelRect source;
    int w = 0, h = 0;
    friend bool operator==(const StretchedKey&, const StretchedKey&) = default;
  };
  struct Stretched {
    StretchedKey key;
    SurfacePtr pixels;
    std::uint64_t lastDrawn = 0;
  };

  // Declaration order is destruction order reversed: textures, then the renderer, then what it draws into.
  SdlLibrary library_;
  SurfacePtr surface_;   // off screen: the frame itself
  SharedWindow window_;  // windowed: where present() shows the frame
  RendererPtr renderer_;
  TexturePtr frame_;  // windowed: the logical frame the game draws into
  TextureSlots<SdlTexture> textures_;
  std::vector<std::uint32_t> scratch_;  // a band of pixels in the device's format, for uploads
  PixelSize output_;
  std::string name_;
  bool inFrame_ = false;
  bool clippedAway_ = false;  // the clip leaves nothing of the output
  PixelRect clip_;            // the visible clip, the whole output when none
  std::optional<Color> pendingClear_;
  std::uint64_t frameCount_ = 0;
  std::vector<TurnedSamples> turned_;  // kept samples of still turned quads
  std::size_t turnedPixels_ = 0;       // their buffers' pixels, all together
  std::vector<QuadSamples> spare_;     // buffers of samples let go, for the next ones
  std::size_t sparePixels_ = 0;
  std::vector<TurnedSighting> sightings_;  // turned draws of recent frames, not kept (yet)
  std::size_t nextSighting_ = 0;
  std::vector<Stretched> stretched_;  // stretched copies of still scaled opaque quads
  std::size_t stretchedPixels_ = 0;
  // A 256 x 1 surface and its renderer, for learning what SDL's blended fill makes of each channel value.
  SurfacePtr fillProbe_;
  RendererPtr fillProbeRenderer_;
  std::optional<std::array<Uint8, 4>> fillTableColour_;        // the colour fillTable_ holds
  std::array<std::array<std::uint32_t, 256>, 4> fillTable_{};  // per channel (a, r, g, b), in place
  std::vector<StretchedKey> stretchedSightings_;  // scaled opaque draws of recent frames, not kept (yet)
  std::size_t nextStretchedSighting_ = 0;
};

}  // namespace engine
