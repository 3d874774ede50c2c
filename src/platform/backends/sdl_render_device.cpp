#include "platform/backends/sdl_render_device.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/backends/device_checks.hpp"
#include "platform/backends/quad_raster.hpp"
#include "platform/backends/video.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {

// Textures and frames are kept as native ARGB8888 words: SDL's software blitters have fast paths for it
// (tinted sprites blend about twice as fast as from RGBA byte order), and every SDL renderer accepts it.
constexpr Uint32 kDeviceFormat = SDL_PIXELFORMAT_ARGB8888;

// Turned quads whose samples are kept; recent turned draws remembered.
constexpr std::size_t kMaxTurned = 64;
// Samples kept, and buffers for them, in pixels (4 bytes each) all together: 16 MB. The salon's zoomed hand
// is 1408 x 1672 pixels, of which the 1415 x 843 samples within the frame are kept; with the tray, its 30
// icons and the nails being painted it all fits (bench/frame_pacing_bench, PAINTING and BEADSING: 9.7 and
// 8.9 ms a frame at 3 MB with the whole hand, 4.9 and 3.6 at 16 MB, 1.6 and 1.6 keeping what shows).
constexpr std::size_t kMaxTurnedPixels = 4 * 1024 * 1024;
constexpr std::size_t kSightings = 64;
// Stretched copies of scaled opaque quads kept (the photo panel's photo: 1228 x 702), and their pixels all
// together (8 MB: a full frame's fits).
constexpr std::size_t kMaxStretched = 4;
constexpr std::size_t kMaxStretchedPixels = 2 * 1024 * 1024;
constexpr std::size_t kStretchedSightings = 8;
// Kept samples not drawn for this many frames are let go.
constexpr std::uint64_t kTurnedFrames = 120;

// Pixels converted at a time on their way into a texture (256 KB of scratch).
constexpr std::size_t kScratchPixels = 64 * 1024;

// A visible draw reaching beyond this many output pixels is a mistake (SDL turns coordinates into int).

// RGBA bytes and ARGB8888 words differ by swapping red and blue within each word when read little-endian; two
// pixels go through at once, since the compiler leaves this loop scalar at -O2.
std::uint32_t swapRedBlue(std::uint32_t v) {
  return (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
}
std::uint64_t swapRedBlue2(std::uint64_t v) {
  return (v & 0xff00ff00ff00ff00u) | ((v >> 16) & 0x000000ff000000ffu) | ((v & 0x000000ff000000ffu) << 16);
}

// Swaps red and blue of every 4-byte pixel in place (little-endian only).
void swapRedBlueInPlace(std::uint8_t* pixels, std::size_t count) {
  std::size_t i = 0;
  for (; i + 2 <= count; i += 2) {
    std::uint64_t v;
    std::memcpy(&v, pixels + i * 4, 8);
    v = swapRedBlue2(v);
    std::memcpy(pixels + i * 4, &v, 8);
  }
  if (i < count) {
    std::uint32_t v;
    std::memcpy(&v, pixels + i * 4, 4);
    v = swapRedBlue(v);
    std::memcpy(pixels + i * 4, &v, 4);
  }
}

void rgbaToDevice(std::span<const std::uint8_t> rgba, std::uint32_t* out) {
  const std::size_t n = rgba.size() / 4;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, rgba.data(), n * 4);
    swapRedBlueInPlace(reinterpret_cast<std::uint8_t*>(out), n);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t* p = rgba.data() + i * 4;
      out[i] = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    }
  }
}

// Turns the device's words, written over `rgba`, into RGBA bytes in place.
void deviceToRgba(std::span<std::uint8_t> rgba) {
  if constexpr (std::endian::native == std::endian::little) {
    swapRedBlueInPlace(rgba.data(), rgba.size() / 4);
  } else {
    for (std::size_t i = 0; i + 4 <= rgba.size(); i += 4) {
      std::uint8_t* p = rgba.data() + i;
      std::uint32_t v;
      std::memcpy(&v, p, 4);
      p[0] = static_cast<std::uint8_t>(v >> 16);
      p[1] = static_cast<std::uint8_t>(v >> 8);
      p[2] = static_cast<std::uint8_t>(v);
      p[3] = static_cast<std::uint8_t>(v >> 24);
    }
  }
}

SDL_BlendMode sdlBlend(Blend blend) {
  return blend == Blend::Opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
}

// A draw's pixel-snapped edges as the rectangle SDL takes.
SDL_FRect snappedRect(Vec2 centre, Vec2 size) {
  const SnappedEdges e = snappedEdges(centre, size);
  return {e.left, e.top, e.right - e.left, e.bottom - e.top};
}

}  // namespace

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::createOffscreen(PixelSize size) {
  if (size.w < 1 || size.h < 1 || size.w > Image::kMaxSide || size.h > Image::kMaxSide)
    throw std::invalid_argument("off-screen frame size " + std::to_string(size.w) + " x " +
                                std::to_string(size.h) + " is outside 1 .. " +
                                std::to_string(Image::kMaxSide) + " per side");
  // No subsystem: the software renderer on a surface needs neither video nor a display.
  SdlLibrary sdl(0);
  SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, kDeviceFormat));
  if (!surface) throw std::runtime_error(sdlError("cannot create the off-screen frame"));
  RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
  if (!renderer) throw std::runtime_error(sdlError("cannot create the off-screen renderer"));
  return std::make_unique<SdlRenderDevice>(0, std::move(surface), nullptr, std::move(renderer), size);
}

std::unique_ptr<SdlRenderDevice> SdlRenderDevice::createForWindow(SharedWindow window, PixelSize logical,
                                                                  bool vsync) {
  SdlLibrary video(SDL_INIT_VIDEO);
  const Uint32 vsyncFlag = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
  // Target textures are required: the logical frame is one.
  RendererPtr renderer(SDL_CreateRenderer(window.get(), -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsyncFlag));
  if (!renderer) {
    logWarning("video", sdlError("no accelerated renderer; falling back to software"));
    renderer.reset(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) throw std::runtime_error(sdlError("cannot create a renderer for the window"));
  }
  // {0, 0}: the frame is the window's drawable area, in its own pixels (more than window pixels on HiDPI).
  if (logical == PixelSize{0, 0} && SDL_GetRendererOutputSize(renderer.get(), &logical.w, &logical.h) != 0)
    throw std::runtime_error(sdlError("cannot read the window's drawable size"));
  if (SDL_RenderSetLogicalSize(renderer.get(), logical.w, logical.h) != 0)
    throw std::runtime_error(sdlError("cannot set the logical frame size"));
  auto device = std::make_unique<SdlRenderDevice>(SDL_INIT_VIDEO, nullptr, std::move(window),
                                                  std::move(renderer), logical);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(device->renderer_.get(), &info);
  logInfo("video", std::string("drawing with the ") + device->name_ + " renderer (" +
                       ((info.flags & SDL_RENDERER_ACCELERATED) != 0 ? "accelerated" : "software") + ", " +
                       std::to_string(logical.w) + " x " + std::to_string(logical.h) + " logical frame)");
  return device;
}

SdlRenderDevice::SdlRenderDevice(Uint32 subsystems, SurfacePtr surface, SharedWindow window,
                                 RendererPtr renderer, PixelSize output)
    : library_(subsystems),
      surface_(std::move(surface)),
      window_(std::move(window)),
      renderer_(std::move(renderer)),
      output_(output) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_.get(), &info) == 0 && info.name != nullptr) name_ = info.name;
  // Full size from the start, so that keeping turned samples never grows these lists in a later frame.
  turned_.reserve(kMaxTurned);
  spare_.reserve(kMaxTurned);
  sightings_.reserve(kSightings);
  stretched_.reserve(kMaxStretched);
  stretchedSightings_.reserve(kStretchedSightings);
  if (window_) {
    frame_.reset(
        SDL_CreateTexture(renderer_.get(), kDeviceFormat, SDL_TEXTUREACCESS_TARGET, output.w, output.h));
    if (!frame_) throw std::runtime_error(sdlError("cannot create the logical frame"));
    // The frame covers the letterboxed area entirely; smoothing keeps a scaled frame from looking blocky.
    SDL_SetTextureBlendMode(frame_.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frame_.get(), SDL_ScaleModeLinear);
  }
}

SdlRenderDevice::~SdlRenderDevice() = default;

// --- Textures ---

TextureHandle SdlRenderDevice::createTexture(const Image& image, TextureFilter filter) {
  checkTextureImage(image);
  // Off screen, textures are streaming ones: on the software renderer locking one hands out its own pixels
  // (no copy), which our rasterizer reads.
  const int access = window_ ? SDL_TEXTUREACCESS_STATIC : SDL_TEXTUREACCESS_STREAMING;
  TexturePtr texture(
      SDL_CreateTexture(renderer_.get(), kDeviceFormat, access, image.width(), image.height()));
  if (!texture)
    throw std::runtime_error(sdlError("createTexture: cannot make a " + std::to_string(image.width()) +
                                      " x " + std::to_string(image.height()) + " texture"));
  upload(texture.get(), image, {0, 0, image.width(), image.height()}, "createTexture");
  SDL_SetTextureScaleMode(texture.get(),
                          filter == TextureFilter::Linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  return textures_.add({.sdl = std::move(texture), .filter = filter}, {image.width(), image.height()});
}

void SdlRenderDevice::updateTexture(TextureHandle texture, const Image& image, PixelRect area) {
  Slot& slot = textures_.requireUpdate(texture, image, area);
  if (area.w == 0 || area.h == 0) return;
  upload(slot.texture.sdl.get(), image, area, "updateTexture");
  forgetStretched(texture.index);
  // Its kept samples show the old pixels there: those few are made again when next drawn.
  for (TurnedSamples& kept : turned_) {
    if (kept.key.texture.index != texture.index) continue;
    const PixelRect& was = kept.changed;
    kept.changed = was.w == 0 ? area
                              : PixelRect{std::min(was.x, area.x), std::min(was.y, area.y),
                                          std::max(was.x + was.w, area.x + area.w) - std::min(was.x, area.x),
                                          std::max(was.y + was.h, area.y + area.h) - std::min(was.y, area.y)};
  }
}

void SdlRenderDevice::upload(SDL_Texture* texture, const Image& image, PixelRect area,
                             const char* operation) {
  // Converted a band of rows at a time, so the scratch buffer stays small however large the picture (a
  // full-frame background would otherwise keep 8 MB for good).
  const auto width = static_cast<std::size_t>(area.w);
  const int bandRows = static_cast<int>(std::max<std::size_t>(1, kScratchPixels / width));
  const std::size_t need = width * static_cast<std::size_t>(std::min(bandRows, area.h));
  if (scratch_.size() < need) scratch_.resize(need);
  const auto bytes = image.bytes();
  for (int top = 0; top < area.h; top += bandRows) {
    const int rows = std::min(bandRows, area.h - top);
    for (int row = 0; row < rows; ++row) {
      const std::size_t from = (static_cast<std::size_t>(area.y + top + row) * image.pitch()) +
                               static_cast<std::size_t>(area.x) * 4;
      rgbaToDevice(bytes.subspan(from, width * 4), scratch_.data() + static_cast<std::size_t>(row) * width);
    }
    const SDL_Rect rect{area.x, area.y + top, area.w, rows};
    check(SDL_UpdateTexture(texture, &rect, scratch_.data(), area.w * 4), operation);
  }
}

void SdlRenderDevice::destroyTexture(TextureHandle texture) {
  if (!textures_.isValid(texture)) return;
  forgetTurned(texture.index);
  forgetStretched(texture.index);
  textures_.remove(texture);
}

bool SdlRenderDevice::isValid(TextureHandle texture) const {
  return textures_.isValid(texture);
}

std::optional<PixelSize> SdlRenderDevice::textureSize(TextureHandle texture) const {
  return textures_.size(texture);
}

// --- Frames ---

void SdlRenderDevice::requireFrame(const char* operation) const {
  if (!inFrame_) throw std::logic_error(std::string(operation) + " outside a frame: call beginFrame first");
}

void SdlRenderDevice::check(int sdlResult, const char* operation) const {
  if (sdlResult != 0) throw std::runtime_error(sdlError(std::string(operation) + " failed"));
}

void SdlRenderDevice::beginFrame(Color clear) {
  if (frame_) check(SDL_SetRenderTarget(renderer_.get(), frame_.get()), "beginFrame");
  inFrame_ = true;
  setClip(std::nullopt);
  // Held back: a background covering the whole frame makes the clear (a full-frame fill) unnecessary.
  pendingClear_ = clear;
  ++frameCount_;
  for (std::size_t i = turned_.size(); i-- > 0;)
    if (frameCount_ - turned_[i].lastDrawn > kTurnedFrames) retireTurned(i);
  for (std::size_t i = stretched_.size(); i-- > 0;)
    if (frameCount_ - stretched_[i].lastDrawn > kTurnedFrames) dropStretched(i);
}

void SdlRenderDevice::flushClear() {
  if (!pendingClear_) return;
  const Color clear = *pendingClear_;
  pendingClear_.reset();
  check(SDL_SetRenderDrawColor(renderer_.get(), colourChannel(clear.r), colourChannel(clear.g),
                               colourChannel(clear.b), colourChannel(clear.a)),
        "beginFrame");
  // Clears the whole target whatever the clip.
  check(SDL_RenderClear(renderer_.get()), "beginFrame");
}

void SdlRenderDevice::clearUnlessCovered(const SDL_FRect& dest, Blend blend) {
  const bool covers = blend == Blend::Opaque && clip_ == PixelRect{0, 0, output_.w, output_.h} &&
                      dest.x <= 0 && dest.y <= 0 && dest.x + dest.w >= static_cast<float>(output_.w) &&
                      dest.y + dest.h >= static_cast<float>(output_.h);
  if (covers)
    pendingClear_.reset();  // an opaque draw replaces every pixel the clear would have set
  else
    flushClear();
}

void SdlRenderDevice::setClip(std::optional<PixelRect> clip) {
  requireFrame("setClip");
  clippedAway_ = false;
  if (!clip) {
    clip_ = {0, 0, output_.w, output_.h};
    check(SDL_RenderSetClipRect(renderer_.get(), nullptr), "setClip");
    return;
  }
  if (clip->w < 0 || clip->h < 0)
    throw std::invalid_argument("setClip: clip rectangle " + pixelRectText(*clip) + " has a negative size");
  // SDL treats an empty clip as no clip at all, so an empty intersection is handled here.
  const SDL_Rect wanted{clip->x, clip->y, clip->w, clip->h};
  const SDL_Rect whole{0, 0, output_.w, output_.h};
  SDL_Rect visible{};
  if (!SDL_IntersectRect(&wanted, &whole, &visible)) {
    clippedAway_ = true;
    return;
  }
  clip_ = {visible.x, visible.y, visible.w, visible.h};
  check(SDL_RenderSetClipRect(renderer_.get(), &visible), "setClip");
}

void SdlRenderDevice::drawQuad(const QuadDraw& quad) {
  requireFrame("drawQuad");
  const Slot& slot = textures_.require("drawQuad", quad.texture);
  const PixelRect taken = drawSource(quad.source, slot.size);
  const SDL_Rect source{taken.x, taken.y, taken.w, taken.h};
  if (!std::isfinite(quad.rotationDegrees))
    throw std::invalid_argument("drawQuad: rotation must be a finite number of degrees");
  const float angle = std::fmod(quad.rotationDegrees, 360.0f);
  const bool straight = angle == 0 && !quad.flipX && !quad.flipY;
  // A turned quad reaches as far as its half diagonal from the centre.
  const float reach =
      straight ? std::max(quad.size.x, quad.size.y) / 2 : std::hypot(quad.size.x, quad.size.y) / 2;
  if (clippedAway_ || !drawPlaceable("drawQuad", quad.centre, quad.size, reach, output_)) return;

  SDL_Texture* texture = slot.texture.sdl.get();
  SDL_SetTextureBlendMode(texture, sdlBlend(quad.blend));
  SDL_SetTextureColorMod(texture, colourChannel(quad.tint.r), colourChannel(quad.tint.g),
                         colourChannel(quad.tint.b));
  SDL_SetTextureAlphaMod(texture, colourChannel(quad.tint.a));
  // On the software renderer a plain copy costs a quarter of a rotated or flipped one or less (and two
  // triangles through SDL_RenderGeometry four times that again), so the rotating path runs only when needed.
  if (straight) {
    const SDL_FRect dest = snappedRect(quad.centre, quad.size);
    if (dest.w <= 0 || dest.h <= 0) return;
    clearUnlessCovered(dest, quad.blend);
    // SDL's smooth scaling makes two resampled copies of the picture on the heap for every draw; off screen
    // a scaled quad goes through the same rasterizer as a turned one (with its kept samples when it is
    // still).
    const bool scaled = static_cast<int>(dest.w) != source.w || static_cast<int>(dest.h) != source.h;
    // A picture drawn both with and without a tint makes SDL's software blitter rebuild its copy of the
    // picture each time the tint comes or goes, so tinted upright quads go the same way.
    const bool tinted = quad.tint.r != 1 || quad.tint.g != 1 || quad.tint.b != 1 || quad.tint.a != 1;
    if ((scaled || tinted) && rasterizes(slot) && quad.blend == Blend::Alpha) {
      rasterTurned(slot, quad.texture, source, quad, 0);
      return;
    }
    // SDL stretches a scaled opaque quad straight into the frame, at the cost of a bilinear resample each
    // time (the photo panel's photo: 5 ms a frame); a still one is copied from the pixels it gave.
    if (scaled && !tinted && rasterizes(slot) &&
        copyStretched(slot, quad.texture, source,
                      {static_cast<int>(dest.x), static_cast<int>(dest.y), static_cast<int>(dest.w),
                       static_cast<int>(dest.h)}))
      return;
    check(SDL_RenderCopyF(renderer_.get(), texture, &source, &dest), "drawQuad");
    return;
  }
  flushClear();
  if (rasterizes(slot)) {
    rasterTurned(slot, quad.texture, source, quad, angle);
    return;
  }
  const SDL_FRect dest{quad.centre.x - quad.size.x / 2, quad.centre.y - quad.size.y / 2, quad.size.x,
                       quad.size.y};
  const int flip = (quad.flipX ? SDL_FLIP_HORIZONTAL : 0) | (quad.flipY ? SDL_FLIP_VERTICAL : 0);
  check(SDL_RenderCopyExF(renderer_.get(), texture, &source, &dest, angle, nullptr,
                          static_cast<SDL_RendererFlip>(flip)),
        "drawQuad");
}

void SdlRenderDevice::fillRect(const FillDraw& fill) {
  requireFrame("fillRect");
  const float reach = std::max(fill.size.x, fill.size.y) / 2;
  if (clippedAway_ || !drawPlaceable("fillRect", fill.centre, fill.size, reach, output_)) return;
  const SDL_FRect rect = snappedRect(fill.centre, fill.size);
  if (rect.w <= 0 || rect.h <= 0) return;
  clearUnlessCovered(rect, fill.blend);
  if (fill.blend == Blend::Alpha && surface_ && !window_) {
    // Whole pixels, as SDL takes the rectangle.
    blendFill({static_cast<int>(rect.x), static_cast<int>(rect.y), static_cast<int>(rect.w),
               static_cast<int>(rect.h)},
              {colourChannel(fill.color.r), colourChannel(fill.color.g), colourChannel(fill.color.b),
               colourChannel(fill.color.a)});
    return;
  }
  SDL_SetRenderDrawBlendMode(renderer_.get(), sdlBlend(fill.blend));
  SDL_SetRenderDrawColor(renderer_.get(), colourChannel(fill.color.r), colourChannel(fill.color.g),
                         colourChannel(fill.color.b), colourChannel(fill.color.a));
  check(SDL_RenderFillRectF(renderer_.get(), &rect), "fillRect");
}

void SdlRenderDevice::readPixels(Image& frame) {
  requireFrame("readPixels");
  flushClear();
  // A fresh full-frame buffer costs more in page faults than the copy itself, so a caller's image is reused.
  if (frame.width() != output_.w || frame.height() != output_.h) frame = Image(output_.w, output_.h);
  // Reads the whole target (the off-screen surface or the logical frame), whatever the clip.
  check(SDL_RenderReadPixels(renderer_.get(), nullptr, kDeviceFormat, frame.bytes().data(),
                             static_cast<int>(frame.pitch())),
        "readPixels");
  deviceToRgba(frame.bytes());
}

void SdlRenderDevice::present() {
  if (inFrame_) flushClear();
  if (frame_ && inFrame_) {
    // Back to the window for the letterboxed copy. The window also stays the target between frames, which the
    // software renderer needs when SDL maps finger positions into the logical frame (it reads the target's
    // size).
    check(SDL_SetRenderTarget(renderer_.get(), nullptr), "present");
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    check(SDL_RenderClear(renderer_.get()), "present");
    check(SDL_RenderCopy(renderer_.get(), frame_.get(), nullptr, nullptr), "present");
  }
  SDL_RenderPresent(renderer_.get());
  inFrame_ = false;
}

bool SdlRenderDevice::rasterizes(const Slot& slot) const {
  return surface_ && !window_ && slot.texture.filter == TextureFilter::Linear;
}

void SdlRenderDevice::rasterTurned(const Slot& slot, TextureHandle handle, const SDL_Rect& source,
                                   const QuadDraw& quad, float angle) {
  // SDL may still hold draws it has not carried out; they go first.
  check(SDL_RenderFlush(renderer_.get()), "drawQuad");
  SDL_Surface& frame = *surface_;
  const RasterTarget target{static_cast<std::uint32_t*>(frame.pixels), frame.pitch, frame.w, frame.h};
  const RasterClip clip{clip_.x, clip_.y, clip_.w, clip_.h};
  const Uint8 r = colourChannel(quad.tint.r), g = colourChannel(quad.tint.g), b = colourChannel(quad.tint.b),
              a = colourChannel(quad.tint.a);
  // The centre counts only within its pixel: a copy moved by whole pixels has the same samples.
  const float fractionX = quad.centre.x - static_cast<float>(quadOrigin(quad.centre.x));
  const float fractionY = quad.centre.y - static_cast<float>(quadOrigin(quad.centre.y));
  const TurnedKey key{.texture = handle,
                      .source = {source.x, source.y, source.w, source.h},
                      .centreFractionX = fractionX,
                      .centreFractionY = fractionY,
                      .width = quad.size.x,
                      .height = quad.size.y,
                      .angle = angle,
                      .flipX = quad.flipX,
                      .flipY = quad.flipY};
  const RasterQuad shape{.centre = quad.centre,
                         .size = quad.size,
                         .rotationDegrees = angle,
                         .flipX = quad.flipX,
                         .flipY = quad.flipY,
                         .r = r,
                         .g = g,
                         .b = b,
                         .a = a};
  // Samples of this quad that miss part of it (moved since to show more of it than the frame held).
  std::size_t partial = turned_.size();
  for (std::size_t i = 0; i < turned_.size(); ++i) {
    TurnedSamples& kept = turned_[i];
    if (!(kept.key == key)) continue;
    if (!quadSamplesCover(kept.samples, quad.centre, clip)) {
      partial = i;
      continue;
    }
    kept.lastDrawn = frameCount_;
    if (kept.changed.w > 0) {
      // Only the samples reading the texels painted since are made again (a stroke on a nail).
      const RasterSource picture = lockSource(slot, source);
      refreshQuadSamples(
          picture, shape,
          {kept.changed.x - source.x, kept.changed.y - source.y, kept.changed.w, kept.changed.h},
          kept.samples);
      SDL_UnlockTexture(slot.texture.sdl.get());
      kept.changed = {};
    }
    blendQuadSamples(target, clip, kept.samples, quad.centre, r, g, b, a);
    return;
  }
  // Kept from its second sighting on (a still quad in the next frame, or a copy of it elsewhere): a quad that
  // turns every frame is never seen twice.
  bool seenBefore = false;
  for (const TurnedSighting& seen : sightings_)
    seenBefore = seenBefore || seen.key == key;

  const RasterSource picture = lockSource(slot, source);
  // Only the part of a quad within the frame is kept; samples too many to keep are never kept.
  const RasterClip frameArea{0, 0, output_.w, output_.h};
  const RasterClip area = quadSamplesArea(shape, frameArea);
  const std::size_t size = static_cast<std::size_t>(area.w) * static_cast<std::size_t>(area.h);
  if (!seenBefore || size == 0 || size > kMaxTurnedPixels) {
    if (!seenBefore) {
      if (sightings_.size() < kSightings) {
        sightings_.push_back({key, frameCount_});
      } else {
        sightings_[nextSighting_] = {key, frameCount_};
        nextSighting_ = (nextSighting_ + 1) % kSightings;
      }
    }
    rasterQuad(target, clip, picture, shape);
    SDL_UnlockTexture(slot.texture.sdl.get());
    return;
  }
  if (partial != turned_.size()) {
    TurnedSamples& kept = turned_[partial];
    if (kept.samples.pixels.capacity() >= size &&
        kept.samples.rows.capacity() >= static_cast<std::size_t>(area.h)) {
      kept.lastDrawn = frameCount_;
      kept.changed = {};
      renderQuadSamples(picture, shape, frameArea, kept.samples);
      SDL_UnlockTexture(slot.texture.sdl.get());
      blendQuadSamples(target, clip, kept.samples, quad.centre, r, g, b, a);
      return;
    }
    retireTurned(partial);
  }
  std::optional<QuadSamples> buffers = takeSamples(size, static_cast<std::size_t>(area.h));
  if (!buffers) {
    rasterQuad(target, clip, picture, shape);
    SDL_UnlockTexture(slot.texture.sdl.get());
    return;
  }
  TurnedSamples kept{key, std::move(*buffers), frameCount_};
  renderQuadSamples(picture, shape, frameArea, kept.samples);
  SDL_UnlockTexture(slot.texture.sdl.get());
  blendQuadSamples(target, clip, kept.samples, quad.centre, r, g, b, a);
  turnedPixels_ += kept.samples.pixels.capacity();
  turned_.push_back(std::move(kept));
}

void SdlRenderDevice::blendFill(const SDL_Rect& fill, std::array<Uint8, 4> colour) {
  if (fillTableColour_ != colour) {
    // SDL blends each channel on its own, so a row holding every value once shows what it makes of each.
    if (!fillProbe_) {
      fillProbe_.reset(SDL_CreateRGBSurfaceWithFormat(0, 256, 1, 32, kDeviceFormat));
      if (!fillProbe_) throw std::runtime_error(sdlError("fillRect: cannot make the blend table's surface"));
      fillProbeRenderer_.reset(SDL_CreateSoftwareRenderer(fillProbe_.get()));
      if (!fillProbeRenderer_)
        throw std::runtime_error(sdlError("fillRect: cannot make the blend table's renderer"));
    }
    auto* probe = static_cast<std::uint32_t*>(fillProbe_->pixels);
    for (std::uint32_t v = 0; v < 256; ++v)
      probe[v] = v * 0x01010101u;
    SDL_Renderer* renderer = fillProbeRenderer_.get();
    check(SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND), "fillRect");
    check(SDL_SetRenderDrawColor(renderer, colour[0], colour[1], colour[2], colour[3]), "fillRect");
    check(SDL_RenderFillRect(renderer, nullptr), "fillRect");
    check(SDL_RenderFlush(renderer), "fillRect");
    for (std::uint32_t v = 0; v < 256; ++v) {
      fillTable_[0][v] = probe[v] & 0xff000000u;
      fillTable_[1][v] = probe[v] & 0x00ff0000u;
      fillTable_[2][v] = probe[v] & 0x0000ff00u;
      fillTable_[3][v] = probe[v] & 0x000000ffu;
    }
    fillTableColour_ = colour;
  }
  SDL_Rect area{};
  const SDL_Rect clip{clip_.x, clip_.y, clip_.w, clip_.h};
  if (!SDL_IntersectRect(&fill, &clip, &area)) return;
  // SDL may still hold draws it has not carried out; they go first.
  check(SDL_RenderFlush(renderer_.get()), "fillRect");
  SDL_Surface& frame = *surface_;
  const auto& [ta, tr, tg, tb] = fillTable_;
  for (int y = area.y; y < area.y + area.h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(frame.pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * frame.pitch);
    for (int x = area.x; x < area.x + area.w; ++x) {
      const std::uint32_t p = row[x];
      row[x] = ta[p >> 24] | tr[p >> 16 & 0xff] | tg[p >> 8 & 0xff] | tb[p & 0xff];
    }
  }
}

bool SdlRenderDevice::copyStretched(const Slot& slot, TextureHandle handle, const SDL_Rect& source,
                                    const SDL_Rect& dest) {
  // Only wholly inside the clip: SDL stretches a clipped copy from a source cut in proportion, which gives
  // other pixels.
  if (dest.x < clip_.x || dest.y < clip_.y || dest.x + dest.w > clip_.x + clip_.w ||
      dest.y + dest.h > clip_.y + clip_.h)
    return false;
  const StretchedKey key{
      .texture = handle, .source = {source.x, source.y, source.w, source.h}, .w = dest.w, .h = dest.h};
  Stretched* kept = nullptr;
  for (Stretched& s : stretched_)
    if (s.key == key) kept = &s;
  if (kept == nullptr) {
    // Kept from its second sighting on, so that a quad scaled anew every frame (a zoom) never is.
    const bool seen =
        std::find(stretchedSightings_.begin(), stretchedSightings_.end(), key) != stretchedSightings_.end();
    const std::size_t pixels = static_cast<std::size_t>(dest.w) * static_cast<std::size_t>(dest.h);
    if (!seen || pixels > kMaxStretchedPixels) {
      if (stretchedSightings_.size() < kStretchedSightings) {
        stretchedSightings_.push_back(key);
      } else {
        stretchedSightings_[nextStretchedSighting_] = key;
        nextStretchedSighting_ = (nextStretchedSighting_ + 1) % kStretchedSightings;
      }
      return false;
    }
    // Room: copies not drawn in this frame or the last make way, the least recent first.
    while (stretched_.size() >= kMaxStretched || stretchedPixels_ + pixels > kMaxStretchedPixels) {
      const auto oldest =
          std::min_element(stretched_.begin(), stretched_.end(),
                           [](const Stretched& a, const Stretched& b) { return a.lastDrawn < b.lastDrawn; });
      if (oldest == stretched_.end() || oldest->lastDrawn + 1 >= frameCount_) return false;
      dropStretched(static_cast<std::size_t>(oldest - stretched_.begin()));
    }
    // Stretched as SDL's software renderer stretches an opaque copy: the texture's own pixels, bilinear.
    SurfacePtr into(SDL_CreateRGBSurfaceWithFormat(0, dest.w, dest.h, 32, kDeviceFormat));
    if (!into) return false;
    void* texels = nullptr;
    int pitch = 0;
    check(SDL_LockTexture(slot.texture.sdl.get(), nullptr, &texels, &pitch), "drawQuad");
    SurfacePtr from(
        SDL_CreateRGBSurfaceWithFormatFrom(texels, slot.size.w, slot.size.h, 32, pitch, kDeviceFormat));
    SDL_Rect whole{0, 0, dest.w, dest.h};
    const bool made = from && SDL_SoftStretchLinear(from.get(), &source, into.get(), &whole) == 0;
    from.reset();
    SDL_UnlockTexture(slot.texture.sdl.get());
    if (!made) return false;
    stretchedPixels_ += pixels;
    stretched_.push_back({key, std::move(into), frameCount_});
    kept = &stretched_.back();
  }
  kept->lastDrawn = frameCount_;
  // SDL may still hold draws it has not carried out; they go first.
  check(SDL_RenderFlush(renderer_.get()), "drawQuad");
  SDL_Surface& frame = *surface_;
  const SDL_Surface& pixels = *kept->pixels;
  const auto rowBytes = static_cast<std::size_t>(dest.w) * 4;
  for (int row = 0; row < dest.h; ++row)
    std::memcpy(
        static_cast<std::uint8_t*>(frame.pixels) + static_cast<std::ptrdiff_t>(dest.y + row) * frame.pitch +
            static_cast<std::ptrdiff_t>(dest.x) * 4,
        static_cast<const std::uint8_t*>(pixels.pixels) + static_cast<std::ptrdiff_t>(row) * pixels.pitch,
        rowBytes);
  return true;
}

void SdlRenderDevice::forgetStretched(std::uint32_t textureIndex) {
  for (std::size_t i = stretched_.size(); i-- > 0;)
    if (stretched_[i].key.texture.index == textureIndex) dropStretched(i);
}

void SdlRenderDevice::dropStretched(std::size_t index) {
  const StretchedKey& key = stretched_[index].key;
  stretchedPixels_ -= static_cast<std::size_t>(key.w) * static_cast<std::size_t>(key.h);
  stretched_.erase(stretched_.begin() + static_cast<std::ptrdiff_t>(index));
}

RasterSource SdlRenderDevice::lockSource(const Slot& slot, const SDL_Rect& source) {
  void* texels = nullptr;
  int pitch = 0;
  check(SDL_LockTexture(slot.texture.sdl.get(), &source, &texels, &pitch), "drawQuad");
  return {static_cast<const std::uint32_t*>(texels), pitch, source.w, source.h};
}

void SdlRenderDevice::retireTurned(std::size_t index) {
  turnedPixels_ -= turned_[index].samples.pixels.capacity();
  if (index + 1 != turned_.size()) std::swap(turned_[index], turned_.back());
  // Its buffers are kept for the next samples (a still quad that moves and stops again, an animation that
  // comes round), so that the cache's churn settles into buffers it has already.
  QuadSamples gone = std::move(turned_.back().samples);
  turned_.pop_back();
  if (spare_.size() == kMaxTurned) return;  // freed
  sparePixels_ += gone.pixels.capacity();
  spare_.push_back(std::move(gone));
}

void SdlRenderDevice::dropSpare(std::size_t index) {
  sparePixels_ -= spare_[index].pixels.capacity();
  if (index + 1 != spare_.size()) std::swap(spare_[index], spare_.back());
  spare_.pop_back();
}

std::optional<QuadSamples> SdlRenderDevice::takeSamples(std::size_t pixels, std::size_t rows) {
  // Samples drawn in this frame or the last are never let go for new ones: when more still quads show than
  // the cache holds, the ones left out are drawn straight each frame instead of the cache churning (and
  // calling the heap) every frame.
  auto stale = [this](std::size_t i) { return turned_[i].lastDrawn + 1 < frameCount_; };
  if (turned_.size() >= kMaxTurned) {
    const std::size_t oldest = leastRecentTurned();
    if (!stale(oldest)) return std::nullopt;
    retireTurned(oldest);
  }
  for (;;) {
    // The smallest spare that holds them, unless it is more than twice their size: small quads in large
    // buffers would fill the bound with room nothing uses (the salon's tray icons in the buffers of the
    // animation before them, and half of the icons left out).
    std::size_t best = spare_.size();
    for (std::size_t i = 0; i < spare_.size(); ++i)
      if (spare_[i].pixels.capacity() >= pixels && spare_[i].pixels.capacity() <= 2 * pixels + 4096 &&
          spare_[i].rows.capacity() >= rows &&
          (best == spare_.size() || spare_[i].pixels.capacity() < spare_[best].pixels.capacity()))
        best = i;
    if (best != spare_.size()) {
      QuadSamples taken = std::move(spare_[best]);
      sparePixels_ -= taken.pixels.capacity();
      if (best + 1 != spare_.size()) std::swap(spare_[best], spare_.back());
      spare_.pop_back();
      return taken;
    }
    // New buffers have room to spare, so that the same quad at another angle (a wobble) fits them later.
    const std::size_t roomy = (pixels + pixels / 4 + 1023) / 1024 * 1024;
    if (turnedPixels_ + sparePixels_ + roomy <= kMaxTurnedPixels) {
      QuadSamples fresh;
      fresh.pixels.reserve(roomy);
      fresh.rows.reserve(rows + rows / 4 + 8);
      return fresh;
    }
    // Room: samples not drawn lately give up their buffers (which may fit), then the spares, none of which
    // fits, are freed, the largest first.
    if (!turned_.empty() && stale(leastRecentTurned())) {
      retireTurned(leastRecentTurned());
    } else if (!spare_.empty()) {
      std::size_t largest = 0;
      for (std::size_t i = 1; i < spare_.size(); ++i)
        if (spare_[i].pixels.capacity() > spare_[largest].pixels.capacity()) largest = i;
      dropSpare(largest);
    } else {
      return std::nullopt;
    }
  }
}

std::size_t SdlRenderDevice::leastRecentTurned() const {
  std::size_t oldest = 0;
  for (std::size_t i = 1; i < turned_.size(); ++i)
    if (turned_[i].lastDrawn < turned_[oldest].lastDrawn) oldest = i;
  return oldest;
}

void SdlRenderDevice::forgetTurned(std::uint32_t textureIndex) {
  for (std::size_t i = turned_.size(); i-- > 0;)
    if (turned_[i].key.texture.index == textureIndex) retireTurned(i);
}

void SdlRenderDevice::resizeOutput(PixelSize size) {
  if (size.w < 1 || size.h < 1 || size.w > Image::kMaxSide || size.h > Image::kMaxSide)
    throw std::invalid_argument("frame size " + std::to_string(size.w) + " x " + std::to_string(size.h) +
                                " is outside 1 .. " + std::to_string(Image::kMaxSide) + " per side");
  if (size == output_) return;
  if (window_) {
    TexturePtr frame(
        SDL_CreateTexture(renderer_.get(), kDeviceFormat, SDL_TEXTUREACCESS_TARGET, size.w, size.h));
    if (!frame) throw std::runtime_error(sdlError("cannot resize the logical frame"));
    SDL_SetTextureBlendMode(frame.get(), SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(frame.get(), SDL_ScaleModeLinear);
    if (inFrame_) SDL_SetRenderTarget(renderer_.get(), nullptr);
    check(SDL_RenderSetLogicalSize(renderer_.get(), size.w, size.h), "resizeOutput");
    frame_ = std::move(frame);
  } else {
    // A software renderer is bound to its surface for life, so both are made anew, and the textures with
    // them.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, kDeviceFormat));
    if (!surface) throw std::runtime_error(sdlError("cannot resize the off-screen frame"));
    RendererPtr renderer(SDL_CreateSoftwareRenderer(surface.get()));
    if (!renderer) throw std::runtime_error(sdlError("cannot resize the off-screen renderer"));
    textures_.forEach([this](TextureHandle texture, const Slot&) { destroyTexture(texture); });
    renderer_ = std::move(renderer);
    surface_ = std::move(surface);
  }
  inFrame_ = false;
  output_ = size;
}

std::unique_ptr<RenderDevice> createHeadlessRenderDevice(int width, int height) {
  return SdlRenderDevice::createOffscreen({width, height});
}

}  // namespace engine
