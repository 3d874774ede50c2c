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

RasterClip intersect(const RasterClip& a, const RasterClip& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {x0, y0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

RasterClip moved(const RasterClip& r, int dx, int dy) {
  return {r.x + dx, r.y + dy, r.w, r.h};
}

RasterClip reachOf(const RasterQuad& quad) {
  // Plain names rather than a structured binding: the browser build's compiler cannot capture those.
  const std::pair<int, int> reach = samplesReach(quad);
  return {-reach.first, -reach.second, 2 * reach.first + 1, 2 * reach.second + 1};
}

// Writes the samples of `quad` within `region` (counted from the origin, inside `out.area`) into `out`.
void walkInto(const RasterSource& source, const RasterQuad& quad, const RasterClip& region,
              QuadSamples& out) {
  const int ox = quadOrigin(quad.centre.x), oy = quadOrigin(quad.centre.y);
  const RasterClip area = out.area;
  walkQuad(moved(region, ox, oy), source, quad, [&](int x, int y, std::uint64_t mix) {
    out.pixels[static_cast<std::size_t>(y - oy - area.y) * static_cast<std::size_t>(area.w) +
               static_cast<std::size_t>(x - ox - area.x)] = pack(mix);
  });
}

}  // namespace

RasterClip quadSamplesArea(const RasterQuad& quad, const RasterClip& window) {
  return intersect(reachOf(quad), moved(window, -quadOrigin(quad.centre.x), -quadOrigin(quad.centre.y)));
}

void renderQuadSamples(const RasterSource& source, const RasterQuad& quad, const RasterClip& window,
                       QuadSamples& out) {
  out.reach = reachOf(quad);
  out.area = quadSamplesArea(quad, window);
  out.pixels.assign(static_cast<std::size_t>(out.area.w) * static_cast<std::size_t>(out.area.h), 0);
  walkInto(source, quad, out.area, out);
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

void refreshQuadSamples(const RasterSource& source, const RasterQuad& quad, const RasterClip& changed,
                        QuadSamples& out) {
  const RasterClip texels = intersect(changed, {0, 0, source.w, source.h});
  if (texels.w == 0 || texels.h == 0) return;
  // A sample reads the texels within one of it (bilinear), and the edge texels reach out over the soft
  // edge: the changed texels widened by that, in picture coordinates (texel edges, 0 .. w).
  const double sw = source.w, sh = source.h, w = quad.size.x, h = quad.size.y;
  const double softU = 0.5 * sw / w + 2, softV = 0.5 * sh / h + 2;
  const double u0 = texels.x == 0 ? -softU : texels.x - 1.5,
               u1 = texels.x + texels.w == source.w ? sw + softU : texels.x + texels.w + 1.5;
  const double v0 = texels.y == 0 ? -softV : texels.y - 1.5,
               v1 = texels.y + texels.h == source.h ? sh + softV : texels.y + texels.h + 1.5;
  // Those corners turned into output pixels (the walk's mapping run backwards), and the box around them.
  const double radians = static_cast<double>(quad.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const double c = std::cos(radians), s = std::sin(radians);
  const double fx = quad.flipX ? -1 : 1, fy = quad.flipY ? -1 : 1;
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (const double u : {u0, u1})
    for (const double v : {v0, v1}) {
      const double pu = (u - sw / 2) * w / sw * fx, pv = (v - sh / 2) * h / sh * fy;
      const double x = quad.centre.x + pu * c - pv * s - 0.5, y = quad.centre.y + pu * s + pv * c - 0.5;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  const int ox = quadOrigin(quad.centre.x), oy = quadOrigin(quad.centre.y);
  // Clamped to the samples first: far outside them the doubles would not fit an int.
  const double ax = out.area.x + ox, ay = out.area.y + oy;
  const auto x0 = static_cast<int>(std::floor(std::clamp(minX, ax, ax + out.area.w))) - 1,
             x1 = static_cast<int>(std::ceil(std::clamp(maxX, ax, ax + out.area.w))) + 2,
             y0 = static_cast<int>(std::floor(std::clamp(minY, ay, ay + out.area.h))) - 1,
             y1 = static_cast<int>(std::ceil(std::clamp(maxY, ay, ay + out.area.h))) + 2;
  const RasterClip part = intersect({x0 - ox, y0 - oy, x1 - x0, y1 - y0}, out.area);
  if (part.w == 0 || part.h == 0) return;
  const int left = part.x - out.area.x, top = part.y - out.area.y;
  for (int row = top; row < top + part.h; ++row)
    std::fill_n(out.pixels.begin() + static_cast<std::ptrdiff_t>(row) * out.area.w + left, part.w, 0u);
  walkInto(source, quad, part, out);
  // A row's stretch grows to take in new samples; one left wider than its samples blends the same.
  for (int row = top; row < top + part.h; ++row) {
    const std::uint32_t* from = out.pixels.data() + static_cast<std::size_t>(row) * out.area.w;
    int first = left, end = left + part.w;
    while (first < end && from[first] == 0)
      ++first;
    while (end > first && from[end - 1] == 0)
      --end;
    if (first == end) continue;
    auto& span = out.rows[static_cast<std::size_t>(row)];
    span = span.first < span.second ? std::pair{std::min(span.first, first), std::max(span.second, end)}
                                    : std::pair{first, end};
  }
}

bool quadSamplesCover(const QuadSamples& samples, Vec2 centre, const RasterClip& clip) {
  const RasterClip needed =
      intersect(samples.reach, moved(clip, -quadOrigin(centre.x), -quadOrigin(centre.y)));
  if (needed.w == 0 || needed.h == 0) return true;
  const RasterClip& have = samples.area;
  return needed.x >= have.x && needed.y >= have.y && needed.x + needed.w <= have.x + have.w &&
         needed.y + needed.h <= have.y + have.h;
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
