#include "platform/backends/quad_raster.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A pixel spread over four 16-bit lanes of one word, 0x00AA00RR00GG00BB, so that one multiply scales all four
// channels; every lane stays below 2^16 through the sums below.
constexpr std::uint64_t kLanes = 0x00ff00ff00ff00ffull;
constexpr std::uint64_t kAlphaLane = 0x00ff000000000000ull;

inline std::uint64_t spread(std::uint32_t p) {
  std::uint64_t x = p;
  x = (x | (x << 16)) & 0x0000ffff0000ffffull;
  return (x | (x << 8)) & kLanes;
}

inline std::uint32_t pack(std::uint64_t x) {
  x = (x | (x >> 8)) & 0x0000ffff0000ffffull;
  return static_cast<std::uint32_t>(x | (x >> 16));
}

// 0..255 to 0..256, so that a product shifted down by 8 keeps full values full.
inline std::uint32_t widen(std::uint32_t v) {
  return v + (v >> 7);
}

// A lane that reached 256 through rounding is put back to 255.
inline std::uint64_t saturate(std::uint64_t x) {
  const std::uint64_t over = x & 0x0100010001000100ull;
  return (x | (over - (over >> 8))) & kLanes;
}

struct Sampler {
  const std::uint8_t* base;
  int pitch;
  int w, h;

  const std::uint32_t* row(int y) const {
    return reinterpret_cast<const std::uint32_t*>(base + static_cast<std::ptrdiff_t>(y) * pitch);
  }
  std::uint32_t at(int x, int y) const { return row(y)[x]; }
};

// The range of x for which lo < f0 + k * x < hi, widened to whole pixels; empty when first > last.
void solve(double f0, double k, double lo, double hi, double& first, double& last) {
  if (k == 0) {
    if (!(f0 > lo && f0 < hi)) {
      first = 1;
      last = 0;
    }
    return;
  }
  double a = (lo - f0) / k, b = (hi - f0) / k;
  if (a > b) std::swap(a, b);
  first = std::max(first, std::floor(a));
  last = std::min(last, std::ceil(b));
}

}  // namespace

int quadOrigin(float centre) {
  return static_cast<int>(std::floor(centre));
}

namespace {

// Tint and blend one premultiplied sample over the pixel `d`, as SDL's blend mode does for straight alpha.
struct Tint {
  std::uint32_t ma, mr, mg, mb;  // factors in 0..256; the colour ones carry the alpha factor
  bool tinted, plainColour;

  explicit Tint(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
      : ma(widen(a)),
        mr(widen(r) * ma >> 8),
        mg(widen(g) * ma >> 8),
        mb(widen(b) * ma >> 8),
        tinted((r & g & b & a) != 255),
        plainColour((r & g & b) == 255) {}

  void blendOver(std::uint64_t mix, std::uint32_t& d) const {
    if (tinted) {
      if (plainColour) {
        mix = mix * ma >> 8 & kLanes;  // only the alpha factor: one multiply
      } else {
        mix = ((mix >> 48) * ma >> 8) << 48 | ((mix >> 32 & 0xff) * mr >> 8) << 32 |
              ((mix >> 16 & 0xff) * mg >> 8) << 16 | ((mix & 0xff) * mb >> 8);
      }
    }
    const auto alpha = static_cast<std::uint32_t>(mix >> 48);
    if (alpha == 0) return;
    if (alpha == 255) {
      d = pack(mix);
      return;
    }
    const std::uint64_t keep = 256 - widen(alpha);
    d = pack(saturate(mix + (spread(d) * keep >> 8 & kLanes)));
  }
};

// Walks the output pixels the quad reaches within `clip` and hands each one's sample to `visit(x, y, mix)`:
// premultiplied, weighted by how much of the pixel the quad covers, before any tint. A pixel's sample depends
// only on the quad and the pixel, not on the clip, so a sample kept from an earlier walk is exact.
template <class Visit>
void walkQuad(const RasterClip& clip, const RasterSource& source, const RasterQuad& quad, Visit&& visit) {
  if (source.w <= 0 || source.h <= 0 || !(quad.size.x > 0) || !(quad.size.y > 0)) return;
  const double radians = static_cast<double>(quad.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double sw = source.w, sh = source.h;
  const double w = quad.size.x, h = quad.size.y;
  // Output pixel centre to picture coordinates (texels, 0 .. w at the picture's edges): turn back about the
  // centre, mirror, scale into the picture.
  const double fx = quad.flipX ? -1 : 1, fy = quad.flipY ? -1 : 1;
  const double kux = c * sw / w * fx, kuy = s * sw / w * fx;
  const double kvx = -s * sh / h * fy, kvy = c * sh / h * fy;
  // Pixels are counted from the whole pixel the centre lies in, so that the same quad moved by whole pixels
  // gives every pixel exactly the same sample, moved.
  const int ox = quadOrigin(quad.centre.x), oy = quadOrigin(quad.centre.y);
  const double dx0 = 0.5 - (static_cast<double>(quad.centre.x) - ox);
  const double dy0 = 0.5 - (static_cast<double>(quad.centre.y) - oy);
  const double u0 = dx0 * kux + dy0 * kuy + sw / 2;
  const double v0 = dx0 * kvx + dy0 * kvy + sh / 2;
  // Half an output pixel, in texels: the width of the soft edge on either side of the quad's border.
  const double mu = 0.5 * sw / w, mv = 0.5 * sh / h;

  // Rows the quad reaches, with its soft edge.
  const double hw = w / 2 + 1, hh = h / 2 + 1;
  const double ey = std::abs(s) * hw + std::abs(c) * hh;
  const int top = std::max(clip.y, static_cast<int>(std::floor(quad.centre.y - ey)));
  const int bottom = std::min(clip.y + clip.h - 1, static_cast<int>(std::ceil(quad.centre.y + ey)));

  const Sampler texels{reinterpret_cast<const std::uint8_t*>(source.pixels), source.pitch, source.w,
                       source.h};
  // 16.16 fixed point, in 64 bits: far from the picture (at x = 0 of a shrunken picture) values are large.
  constexpr double kOne = 65536.0;
  const auto fixed = [](double value) { return static_cast<std::int64_t>(std::llround(value * kOne)); };
  const std::int64_t stepU = fixed(kux), stepV = fixed(kvx);
  const std::int64_t innerU0 = fixed(mu), innerU1 = fixed(sw - mu), innerV0 = fixed(mv),
                     innerV1 = fixed(sh - mv);
  const std::int64_t endU = fixed(sw), endV = fixed(sh);
  // Output pixels per texel, per axis, for the distance to the border at the soft edge.
  const float pixelsU = static_cast<float>(w / sw / kOne), pixelsV = static_cast<float>(h / sh / kOne);

  for (int y = top; y <= bottom; ++y) {
    const double ur = u0 + (y - oy) * kuy, vr = v0 + (y - oy) * kvy;
    double first = clip.x - ox, last = clip.x + clip.w - 1 - ox;
    solve(ur, kux, -mu, sw + mu, first, last);
    solve(vr, kvx, -mv, sh + mv, first, last);
    if (first > last) continue;
    const int x0 = static_cast<int>(first) + ox, x1 = static_cast<int>(last) + ox;
    // Counted from the origin's column, whatever the span's start, so that every walk gives a pixel the same
    // sample; the drift over a row of a few thousand pixels stays far below a texel.
    std::int64_t u = fixed(ur) + (x0 - ox) * stepU, v = fixed(vr) + (x0 - ox) * stepV;
    for (int x = x0; x <= x1; ++x, u += stepU, v += stepV) {
      // How much of the pixel the quad covers: all of it inside, a ramp one output pixel wide across the
      // border (which keeps axis-aligned borders exact), nothing beyond.
      std::uint32_t cover = 256;
      if (u < innerU0 || u > innerU1 || v < innerV0 || v > innerV1) {
        const float du = static_cast<float>(std::min(u, endU - u)) * pixelsU;
        const float dv = static_cast<float>(std::min(v, endV - v)) * pixelsV;
        const float c01 = std::min(du, dv) + 0.5f;
        if (!(c01 > 1.0f / 512)) continue;
        cover = c01 > 1 - 1.0f / 512 ? 256 : static_cast<std::uint32_t>(c01 * 256);  // float noise: whole
      }
      // Bilinear between the four texel centres around the sample, the picture's edge texels repeated
      // outwards. Half a weight step is added so that weights round: a texel centre hit within float noise
      // (a quarter turn's cosine is not quite 0) takes the whole weight.
      const std::int64_t su = u - 0x8000 + 0x80, sv = v - 0x8000 + 0x80;
      auto i = static_cast<int>(su >> 16), j = static_cast<int>(sv >> 16);  // floor, also below 0
      const auto wx = static_cast<std::uint32_t>((su >> 8) & 0xff),
                 wy = static_cast<std::uint32_t>((sv >> 8) & 0xff);
      std::uint32_t t00, t10, t01, t11;
      if (i >= 0 && j >= 0 && i + 1 < texels.w && j + 1 < texels.h) {
        const std::uint32_t* upper = texels.row(j) + i;
        const std::uint32_t* lower = texels.row(j + 1) + i;
        t00 = upper[0];
        t10 = upper[1];
        t01 = lower[0];
        t11 = lower[1];
      } else {
        const int i1 = std::clamp(i + 1, 0, texels.w - 1), j1 = std::clamp(j + 1, 0, texels.h - 1);
        i = std::clamp(i, 0, texels.w - 1);
        j = std::clamp(j, 0, texels.h - 1);
        t00 = texels.at(i, j);
        t10 = texels.at(i1, j);
        t01 = texels.at(i, j1);
        t11 = texels.at(i1, j1);
      }
      if ((t00 | t10 | t01 | t11) >> 24 == 0) continue;  // all four transparent
      // Bilinear weights summing to exactly 256.
      const std::uint32_t w10 = wx * (256 - wy) >> 8, w01 = (256 - wx) * wy >> 8, w11 = wx * wy >> 8;
      const std::uint32_t w00 = 256 - w10 - w01 - w11;
      std::uint64_t mix;
      if ((t00 & t10 & t01 & t11) >> 24 == 255) {
        mix = (spread(t00) * w00 + spread(t10) * w10 + spread(t01) * w01 + spread(t11) * w11) >> 8 & kLanes;
      } else {
        // Premultiplied: each texel's weight carries its alpha, and its alpha lane, set to 255, becomes the
        // weighted alpha.
        auto term = [](std::uint32_t t, std::uint32_t weight) {
          return (spread(t) | kAlphaLane) * (weight * widen(t >> 24) >> 8);
        };
        mix = (term(t00, w00) + term(t10, w10) + term(t01, w01) + term(t11, w11)) >> 8 & kLanes;
      }
      if (cover != 256) mix = mix * cover >> 8 & kLanes;
      if ((mix >> 48) == 0) continue;
      visit(x, y, mix);
    }
  }
}

std::uint32_t* rowOf(const RasterTarget& target, int y) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(target.pixels) +
                                          static_cast<std::ptrdiff_t>(y) * target.pitch);
}

}  // namespace

void rasterQuad(const RasterTarget& target, const RasterClip& clip, const RasterSource& source,
                const RasterQuad& quad) {
  if (quad.a == 0) return;
  const Tint tint(quad.r, quad.g, quad.b, quad.a);
  walkQuad(clip, source, quad,
           [&](int x, int y, std::uint64_t mix) { tint.blendOver(mix, rowOf(target, y)[x]); });
}

namespace {

// How far the walk can reach from the centre's pixel: the turned quad with its soft edge.
std::pair<int, int> samplesReach(const RasterQuad& quad) {
  const double radians = static_cast<double>(quad.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const double c = std::abs(std::cos(radians)), s = std::abs(std::sin(radians));
  const double hw = quad.size.x / 2.0 + 1, hh = quad.size.y / 2.0 + 1;
  return {static_cast<int>(std::ceil(c * hw + s * hh)) + 2, static_cast<int>(std::ceil(s * hw + c * hh)) + 2};
}

}  // namespace

std::size_t quadSamplesSize(const RasterQuad& quad) {
  const auto [ex, ey] = samplesReach(quad);
  return static_cast<std::size_t>(2 * ex + 1) * static_cast<std::size_t>(2 * ey + 1);
}

std::size_t quadSamplesRows(const RasterQuad& quad) {
  return static_cast<std::size_t>(2 * samplesReach(quad).second + 1);
}

void renderQuadSamples(const RasterSource& source, const RasterQuad& quad, QuadSamples& out) {
  // Plain names rather than a structured binding: the browser build's compiler cannot capture those.
  const std::pair<int, int> reach = samplesReach(quad);
  const int ex = reach.first, ey = reach.second;
  const int ox = quadOrigin(quad.centre.x), oy = quadOrigin(quad.centre.y);
  out.area = {-ex, -ey, 2 * ex + 1, 2 * ey + 1};
  out.pixels.assign(static_cast<std::size_t>(out.area.w) * static_cast<std::size_t>(out.area.h), 0);
  walkQuad({ox - ex, oy - ey, out.area.w, out.area.h}, source, quad, [&](int x, int y, std::uint64_t mix) {
    out.pixels[static_cast<std::size_t>(y - oy + ey) * static_cast<std::size_t>(out.area.w) +
               static_cast<std::size_t>(x - ox + ex)] = pack(mix);
  });
  // Each row's stretch of samples, so that blending skips the empty corners of the turned quad's box.
  out.rows.assign(static_cast<std::size_t>(out.area.h), {0, 0});
  for (int row = 0; row < out.area.h; ++row) {
    const std::uint32_t* from = out.pixels.data() + static_cast<std::size_t>(row) * out.area.w;
    int first = 0, end = out.area.w;
    while (first < end && from[first] == 0)
      ++first;
    while (end > first && from[end - 1] == 0)
      --end;
    out.rows[static_cast<std::size_t>(row)] = {first, end};
  }
}

void blendQuadSamples(const RasterTarget& target, const RasterClip& clip, const QuadSamples& samples,
                      Vec2 centre, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 0) return;
  const Tint tint(r, g, b, a);
  const RasterClip area{samples.area.x + quadOrigin(centre.x), samples.area.y + quadOrigin(centre.y),
                        samples.area.w, samples.area.h};
  const int x0 = std::max(clip.x, area.x), x1 = std::min(clip.x + clip.w, area.x + area.w);
  const int y0 = std::max(clip.y, area.y), y1 = std::min(clip.y + clip.h, area.y + area.h);
  for (int y = y0; y < y1; ++y) {
    const std::uint32_t* from = samples.pixels.data() + static_cast<std::size_t>(y - area.y) * area.w;
    const auto [first, end] = samples.rows[static_cast<std::size_t>(y - area.y)];
    std::uint32_t* row = rowOf(target, y);
    for (int x = std::max(x0, area.x + first), last = std::min(x1, area.x + end); x < last; ++x) {
      const std::uint32_t m = from[x - area.x];
      if (m >= 0xff000000u && !tint.tinted)
        row[x] = m;  // opaque and untinted: the sample is the pixel
      else if (m != 0)
        tint.blendOver(spread(m), row[x]);
    }
  }
}

}  // namespace engine
