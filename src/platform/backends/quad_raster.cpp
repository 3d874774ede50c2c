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

void rasterQuad(const RasterTarget& target, const RasterClip& clip, const RasterSource& source,
                const RasterQuad& quad) {
  if (source.w <= 0 || source.h <= 0 || !(quad.size.x > 0) || !(quad.size.y > 0) || quad.a == 0) return;
  const double radians = static_cast<double>(quad.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double sw = source.w, sh = source.h;
  const double w = quad.size.x, h = quad.size.y;
  // Output pixel centre to picture coordinates (texels, 0 .. w at the picture's edges): turn back about the
  // centre, mirror, scale into the picture.
  const double fx = quad.flipX ? -1 : 1, fy = quad.flipY ? -1 : 1;
  const double kux = c * sw / w * fx, kuy = s * sw / w * fx;
  const double kvx = -s * sh / h * fy, kvy = c * sh / h * fy;
  const double dx0 = 0.5 - quad.centre.x, dy0 = 0.5 - quad.centre.y;
  const double u0 = dx0 * kux + dy0 * kuy + sw / 2;
  const double v0 = dx0 * kvx + dy0 * kvy + sh / 2;
  // Half an output pixel, in texels: the width of the soft edge on either side of the quad's border.
  const double mu = 0.5 * sw / w, mv = 0.5 * sh / h;

  // Rows the quad reaches, with its soft edge.
  const double hw = w / 2 + 1, hh = h / 2 + 1;
  const double ey = std::abs(s) * hw + std::abs(c) * hh;
  const int top = std::max(clip.y, static_cast<int>(std::floor(quad.centre.y - ey)));
  const int bottom = std::min(clip.y + clip.h - 1, static_cast<int>(std::ceil(quad.centre.y + ey)));

  // Colour and alpha factors in 0..256; a premultiplied colour takes the alpha factor too.
  const std::uint32_t ma = widen(quad.a);
  const std::uint32_t mr = widen(quad.r) * ma >> 8, mg = widen(quad.g) * ma >> 8,
                      mb = widen(quad.b) * ma >> 8;
  const bool tinted = (quad.r & quad.g & quad.b & quad.a) != 255;
  const bool plainColour = (quad.r & quad.g & quad.b) == 255;  // only the alpha factor: one multiply

  const Sampler texels{reinterpret_cast<const std::uint8_t*>(source.pixels), source.pitch, source.w,
                       source.h};
  constexpr double kOne = 65536.0;
  const auto fixed = [](double value) { return static_cast<std::int32_t>(std::lround(value * kOne)); };
  const std::int32_t stepU = fixed(kux), stepV = fixed(kvx);
  const std::int32_t innerU0 = fixed(mu), innerU1 = fixed(sw - mu), innerV0 = fixed(mv),
                     innerV1 = fixed(sh - mv);
  const std::int32_t endU = fixed(sw), endV = fixed(sh);
  // Output pixels per texel, per axis, for the distance to the border at the soft edge.
  const float pixelsU = static_cast<float>(w / sw / kOne), pixelsV = static_cast<float>(h / sh / kOne);
  auto* out = reinterpret_cast<std::uint8_t*>(target.pixels);

  for (int y = top; y <= bottom; ++y) {
    const double ur = u0 + y * kuy, vr = v0 + y * kvy;
    double first = clip.x, last = clip.x + clip.w - 1;
    solve(ur, kux, -mu, sw + mu, first, last);
    solve(vr, kvx, -mv, sh + mv, first, last);
    if (first > last) continue;
    const int x0 = static_cast<int>(first), x1 = static_cast<int>(last);
    // 16.16 fixed point along the row; the span is at most a few thousand pixels, so the drift stays far
    // below a texel.
    std::int32_t u = fixed(ur + x0 * kux), v = fixed(vr + x0 * kvx);
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * target.pitch);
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
      const std::int32_t su = u - 0x8000 + 0x80, sv = v - 0x8000 + 0x80;
      int i = su >> 16, j = sv >> 16;  // arithmetic shifts: floor, also below 0
      auto wx = static_cast<std::uint32_t>((su >> 8) & 0xff),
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
      if (tinted) {
        if (plainColour) {
          mix = mix * ma >> 8 & kLanes;
        } else {
          mix = ((mix >> 48) * ma >> 8) << 48 | ((mix >> 32 & 0xff) * mr >> 8) << 32 |
                ((mix >> 16 & 0xff) * mg >> 8) << 16 | ((mix & 0xff) * mb >> 8);
        }
      }
      if (cover != 256) mix = mix * cover >> 8 & kLanes;
      const auto alpha = static_cast<std::uint32_t>(mix >> 48);
      if (alpha == 0) continue;
      std::uint32_t& d = row[x];
      if (alpha == 255) {
        d = pack(mix);
        continue;
      }
      const std::uint64_t keep = 256 - widen(alpha);
      d = pack(saturate(mix + (spread(d) * keep >> 8 & kLanes)));
    }
  }
}

}  // namespace engine
