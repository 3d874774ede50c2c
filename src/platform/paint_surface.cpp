/*
 * Paints on a sprite's picture while leaving the original as it was: paint is kept in a layer of
 * its own, and the sprite is given a composite of the two. strokeTo() turns points into evenly
 * spaced stamps, stampLayer() blends each stamp's coverage mask into the layer, and composeArea()
 * rebuilds just the touched rectangle. setUp() creates layer and composite, so the painting
 * methods call it first and give up when it fails.
 */
#include "platform/paint.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/camera.hpp"
#include "platform/runtime.hpp"
#include "platform/sprite.hpp"

namespace engine {

namespace {

std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// The part [t0, t1] of the segment from `a` along `d` that lies in the box [lo, hi]; false when none.
bool clipSegment(Vec2 a, Vec2 d, Vec2 lo, Vec2 hi, float& t0, float& t1) {
  t0 = 0;
  t1 = 1;
  // Sides in order: low x, high x, low y, high y. p is the speed out through a side and q the room
  // before it, so they meet at q / p: from x = -10 with d.x = 40, side 0 is crossed at 0.25.
  const float p[4] = {-d.x, d.x, -d.y, d.y};
  const float q[4] = {a.x - lo.x, hi.x - a.x, a.y - lo.y, hi.y - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const float t = q[i] / p[i];
    // Negative p heads inwards, so the crossing is an entry and can only raise t0; positive p is
    // an exit and lowers t1.
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
  }
  return t0 <= t1;
}

}  // namespace

// --- The brush

void PaintBrush::setTip(PictureRef tip) {
  tip_ = std::move(tip);
  // mask() compares tips by address, and a new tip may get the address of a freed one, so the flag
  // forces a rebuild.
  maskValid_ = false;
}

void PaintBrush::setSize(float size) {
  if (!std::isfinite(size))
    throw std::invalid_argument("brush size must be a finite number, got " + std::to_string(size));
  size_ = std::max(size, minSize_);
}

void buildStampMask(const Image* tip, float stampWidth, std::vector<float>& out, int& width) {
  const int n = std::max(1, static_cast<int>(std::lround(stampWidth)));
  // Resizing keeps the storage of a larger stamp, so going back and forth between sizes allocates once.
  out.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n));
  const float half = static_cast<float>(n) / 2;
  // The soft edge is a fifth of the radius, at least 0.75 pixels. For n = 20 it is 2: full cover
  // up to distance 8, 0.5 at 9, none from 10.
  const float rim = std::max(0.75f, 0.2f * half);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float coverage;
      if (tip && !tip->empty()) {
        // The tip stretched over the stamp, sampled at the pixel's centre.
        const Image& t = *tip;
        const int tx = std::min(t.width() - 1, (2 * i + 1) * t.width() / (2 * n));
        const int ty = std::min(t.height() - 1, (2 * j + 1) * t.height() / (2 * n));
        coverage =
            static_cast<float>(
                t.bytes()[static_cast<std::size_t>(ty) * t.pitch() + static_cast<std::size_t>(tx) * 4 + 3]) /
            255.0f;
      } else {
        const float dx = static_cast<float>(i) + 0.5f - half, dy = static_cast<float>(j) + 0.5f - half;
        coverage = std::clamp((half - std::sqrt(dx * dx + dy * dy)) / rim, 0.0f, 1.0f);
      }
      out[static_cast<std::size_t>(j) * static_cast<std::size_t>(n) + static_cast<std::size_t>(i)] = coverage;
    }
  width = n;
}

const std::vector<float>& PaintBrush::mask(int& width) const {
  // Must round as buildStampMask() does, or the widths could differ and the mask be rebuilt on
  // every call.
  const int n = std::max(1, static_cast<int>(std::lround(stampWidth())));
  if (!maskValid_ || n != maskWidth_ || maskTip_ != tip_.get()) {
    buildStampMask(tip_ ? &tip_->image() : nullptr, stampWidth(), mask_, maskWidth_);
    maskTip_ = tip_.get();
    maskValid_ = true;
  }
  width = maskWidth_;
  return mask_;
}

// Blends one n by n stamp centred on `point` and returns its box cut to the layer, empty when
// outside. One byte offset serves both images, so their sizes must match.
PixelRect stampLayer(Image& paintLayer, const Image& bareImage, const std::vector<float>& mask, int n,
                     Color colour, bool erase, Vec2 point, float pressure) {
  const int left = static_cast<int>(std::lround(point.x - static_cast<float>(n) / 2));
  const int top = static_cast<int>(std::lround(point.y - static_cast<float>(n) / 2));
  const int x0 = std::max(left, 0), y0 = std::max(top, 0);
  const int x1 = std::min(left + n, paintLayer.width()), y1 = std::min(top + n, paintLayer.height());
  if (x1 <= x0 || y1 <= y0) return {};
  const float strength = std::clamp(pressure, 0.0f, 1.0f) * (erase ? 1.0f : std::clamp(colour.a, 0.0f, 1.0f));
  const auto bare = bareImage.bytes();
  const auto paint = paintLayer.bytes();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(paintLayer.width()) +
                              static_cast<std::size_t>(x)) *
                             4;
      // Paint stays off the picture's transparent pixels, so it can never show outside it.
      if (bare[at + 3] == 0) continue;
      // Indexed from the uncut corner: with left = -3, the layer's column 0 takes mask column 3.
      const float cover = mask[static_cast<std::size_t>(y - top) * static_cast<std::size_t>(n) +
                               static_cast<std::size_t>(x - left)] *
                          strength;
      // Zero cover on an unpainted pixel would make `out` 0 and divide by it; the negated test
      // also skips NaN from a NaN pressure.
      if (!(cover > 0)) continue;
      std::uint8_t* p = paint.data() + at;
      const float a = static_cast<float>(p[3]) / 255.0f;
      if (erase) {
        const float remaining = a * (1 - cover);
        if (remaining * 255.0f < 0.5f) {
          p[0] = p[1] = p[2] = p[3] = 0;
        } else {
          p[3] = toByte(remaining);
        }
        continue;
      }
      // Source-over with colours not premultiplied, hence the division by the new alpha. Cover 0.5
      // over alpha 0.5 gives out 0.75 and keep 0.25, so new and old colour mix 2 to 1.
      const float out = cover + a * (1 - cover);
      const float keep = a * (1 - cover);
      p[0] = toByte((colour.r * cover + static_cast<float>(p[0]) / 255.0f * keep) / out);
      p[1] = toByte((colour.g * cover + static_cast<float>(p[1]) / 255.0f * keep) / out);
      p[2] = toByte((colour.b * cover + static_cast<float>(p[2]) / 255.0f * keep) / out);
      p[3] = toByte(out);
    }
  return {x0, y0, x1 - x0, y1 - y0};
}

// --- Surfaces

PaintCoordinator& PaintSurface::coordinator() const {
  return coordinator_ ? *coordinator_ : PaintCoordinator::of(runtime());
}

void PaintSurface::onEnable() {
  setUp();
  coordinator_ = &PaintCoordinator::of(runtime());
  coordinator_->add(*this);
}

void PaintSurface::onDisable() {
  // Forgets the last point, so a stroke after re-enabling does not start with a line from the old
  // place.
  endStroke();
  if (coordinator_) coordinator_->remove(*this);
  coordinator_ = nullptr;
}

bool PaintSurface::setUp() {
  SpriteRenderer* sprite = getComponent<SpriteRenderer>();
  if (!sprite || !sprite->sprite) return false;
  // Already showing our composite. If the sprite has been given another picture, that one becomes
  // the bare picture and painting starts afresh on it.
  if (composite_ && sprite->sprite.get() == composite_.get()) return true;
  bare_ = sprite->sprite;
  paint_ = Image(bare_->width(), bare_->height());
  composite_ = std::make_shared<Picture>(bare_->path(), bare_->image());
  sprite->sprite = composite_;
  inStroke_ = hasLast_ = false;
  return true;
}

void PaintSurface::clear() {
  if (!setUp()) return;
  paint_.fill({});
  composeArea(0, 0, paint_.width(), paint_.height());
}

std::optional<Vec2> PaintSurface::surfacePointAt(Vec2 screen) const {
  const Camera* camera = Camera::main(runtime());
  const SpriteRenderer* sprite = getComponent<SpriteRenderer>();
  if (!camera || !sprite || !sprite->sprite) return std::nullopt;
  const Vec3 world = camera->screenToWorldPoint({screen.x, screen.y, 0});
  const Vec3 local = object().inverseTransformPoint({world.x, world.y, object().position().z});
  const auto w = static_cast<float>(sprite->sprite->width()),
             h = static_cast<float>(sprite->sprite->height());
  // Local space is centred with y up, pixels start at the top left with y down: on a 64 by 32
  // picture, local (10, 6) is (42, 10). Points off the picture are returned too.
  float x = local.x + w / 2, y = h / 2 - local.y;
  if (sprite->flipX) x = w - x;
  if (sprite->flipY) y = h - y;
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return Vec2{x, y};
}

void PaintSurface::beginStroke() {
  endStroke();
  inStroke_ = true;
}

void PaintSurface::endStroke() {
  const int stamps = strokeStamps_;
  inStroke_ = false;
  hasLast_ = false;
  strokeStamps_ = 0;
  if (stamps > 0 && hasObject() && object().inScene())
    runtime().trace().paint(object().name(), tool == PaintTool::Erase ? "erase" : "brush", stamps);
}

void PaintSurface::strokeTo(Vec2 point, float pressure) {
  if (!setUp() || !std::isfinite(point.x) || !std::isfinite(point.y)) return;
  PaintCoordinator& c = coordinator();
  // At least one pixel, so the stamping loop moves on even with a spacing setting of 0.
  const float spacing = std::max(1.0f, c.brush().stampWidth() * c.settings().spacing);
  if (!hasLast_) {
    strokeStamps_ += stamp(point, pressure) ? 1 : 0;
    inStroke_ = hasLast_ = true;
    last_ = point;
    toNext_ = spacing;
    return;
  }
  const Vec2 d = point - last_;
  const float dist = std::sqrt(d.x * d.x + d.y * d.y);
  // toNext_ is the distance from last_ to the next stamp, carried between calls. With spacing 5
  // and 2 left, a move of 3 stamps at 2; toNext_ becomes 7 and, less the 3, ends at 4.
  if (dist >= toNext_) {
    // Stamps only where they can touch the surface, on the same spacing grid as the whole segment, so a
    // segment from far outside costs no more than the part that crosses the picture.
    const float reach = c.brush().stampWidth();
    const Vec2 lo{-reach, -reach};
    const Vec2 hi{static_cast<float>(paint_.width()) + reach, static_cast<float>(paint_.height()) + reach};
    float t0 = 0, t1 = 0;
    if (clipSegment(last_, d, lo, hi, t0, t1)) {
      float along = toNext_;
      // Skips whole spacings only, which keeps the grid: from 5 with spacing 5 and entry at 23,
      // the first stamp is at 25.
      if (t0 * dist > along) along += std::ceil((t0 * dist - along) / spacing) * spacing;
      const float end = std::min(dist, t1 * dist);
      for (; along <= end; along += spacing)
        strokeStamps_ += stamp(last_ + d * (along / dist), pressure) ? 1 : 0;
    }
    // Runs even when nothing was stamped, so the grid carries on across parts outside the picture.
    toNext_ += (std::floor((dist - toNext_) / spacing) + 1) * spacing;
  }
  toNext_ -= dist;
  last_ = point;
}

bool PaintSurface::stamp(Vec2 point, float pressure) {
  if (!setUp() || !std::isfinite(point.x) || !std::isfinite(point.y)) return false;
  PaintCoordinator& c = coordinator();
  const PaintBrush& brush = c.brush();
  int n = 0;
  const std::vector<float>& mask = brush.mask(n);
  const PixelRect area =
      stampLayer(paint_, bare_->image(), mask, n, brush.color(), tool == PaintTool::Erase, point, pressure);
  if (area.w <= 0 || area.h <= 0) return false;
  composeArea(area.x, area.y, area.x + area.w, area.y + area.h);
  if (StampListener* listener = c.stampListener()) listener->onStamp(*this, point, pressure, brush, tool);
  return true;
}

// The end coordinates are exclusive, and the area must lie inside the picture. Reading the bare
// picture and not the earlier composite keeps repeated calls from adding up.
void PaintSurface::composeArea(int x0, int y0, int x1, int y1) {
  const auto bare = bare_->image().bytes();
  const auto paint = paint_.bytes();
  const auto out = composite_->pixels().bytes();
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(paint_.width()) +
                              static_cast<std::size_t>(x)) *
                             4;
      const unsigned a = paint[at + 3];
      // Adding 127 rounds to the nearest: bare 100 under paint 200 with a = 128 is 38300 / 255, so
      // 150.
      for (int k = 0; k < 3; ++k)
        out[at + k] = static_cast<std::uint8_t>((bare[at + k] * (255 - a) + paint[at + k] * a + 127) / 255);
      out[at + 3] = bare[at + 3];
    }
  composite_->markChanged({x0, y0, x1 - x0, y1 - y0});
}

}  // namespace engine
