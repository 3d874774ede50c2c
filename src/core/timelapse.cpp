#include "core/timelapse.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/picture_raster.hpp"

namespace nail {

namespace {

// The nail's picture with its paint, as a paint surface composes it.
void compose(const engine::Image& bare, const engine::Image& paint, engine::Image& out) {
  if (out.width() != bare.width() || out.height() != bare.height())
    out = engine::Image(bare.width(), bare.height());
  const auto b = bare.bytes();
  const auto p = paint.bytes();
  const auto o = out.bytes();
  for (std::size_t at = 0; at < b.size(); at += 4) {
    const unsigned a = p[at + 3];
    for (std::size_t k = 0; k < 3; ++k)
      o[at + k] = static_cast<std::uint8_t>((b[at + k] * (255 - a) + p[at + k] * a + 127) / 255);
    o[at + 3] = b[at + 3];
  }
}

// Where a bead lies in the frame, from its place on its nail.
engine::QuadDraw beadQuad(const engine::QuadDraw& nail, const engine::Image& nailPicture,
                          const engine::Image& shape, const BeadState& bead) {
  const float kx = nail.size.x / static_cast<float>(nailPicture.width());
  const float ky = nail.size.y / static_cast<float>(nailPicture.height());
  // Nail units (y up) to frame pixels (y down), mirrored as the nail is, turned clockwise with it.
  float ux = bead.x * kx, uy = -bead.y * ky;
  if (nail.flipX) ux = -ux;
  if (nail.flipY) uy = -uy;
  const double radians = static_cast<double>(nail.rotationDegrees) * 3.14159265358979323846 / 180.0;
  const auto c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
  return {.centre = {nail.centre.x + ux * c - uy * s, nail.centre.y + ux * s + uy * c},
          .size = {static_cast<float>(shape.width()) * std::abs(bead.scaleX) * kx,
                   static_cast<float>(shape.height()) * std::abs(bead.scaleY) * ky},
          .rotationDegrees = nail.rotationDegrees - bead.degrees,
          .tint = bead.colour,
          .flipX = (bead.scaleX < 0) != nail.flipX,
          .flipY = (bead.scaleY < 0) != nail.flipY};
}

void checkScene(const TimelapseScene& scene) {
  if (scene.background.empty() || !scene.history)
    throw std::invalid_argument("a time-lapse needs a background and a history");
  if (scene.finished.width() != scene.background.width() ||
      scene.finished.height() != scene.background.height())
    throw std::invalid_argument("a time-lapse's finished frame must have its background's size");
}

// The frame after the replay's position: nails with their paint (bare when `bare`), then the beads on them.
engine::Image drawFrame(const TimelapseScene& scene, const HandReplay& replay, bool bare,
                        engine::Image& composite) {
  engine::Image frame = scene.background;
  const engine::PixelRect all{0, 0, frame.width(), frame.height()};
  const HandHistorySnapshot& h = *scene.history;
  for (int n = 0; n < kHistoryNails; ++n) {
    const engine::Image* picture = h.nails[static_cast<std::size_t>(n)].get();
    const engine::QuadDraw& quad = scene.nails[static_cast<std::size_t>(n)].quad;
    if (!picture || !(quad.size.x > 0)) continue;
    if (bare || replay.layer(n).empty()) {
      engine::drawPicture(frame, all, *picture, quad);
    } else {
      compose(*picture, replay.layer(n), composite);
      engine::drawPicture(frame, all, composite, quad);
    }
  }
  if (bare) return frame;
  for (int n = 0; n < kHistoryNails; ++n) {
    const engine::Image* picture = h.nails[static_cast<std::size_t>(n)].get();
    const engine::QuadDraw& quad = scene.nails[static_cast<std::size_t>(n)].quad;
    if (!picture || !(quad.size.x > 0)) continue;
    for (int k = 0; k < replay.beadCount(n); ++k) {
      const BeadState& bead = replay.bead(n, k);
      if (bead.shape < 0 || static_cast<std::size_t>(bead.shape) >= h.shapes.size()) continue;
      const engine::Image* shape = h.shapes[static_cast<std::size_t>(bead.shape)].get();
      if (!shape || shape->empty()) continue;
      engine::drawPicture(frame, all, *shape, beadQuad(quad, *picture, *shape, bead));
    }
  }
  return frame;
}

// The history's entries the work frame `k` (1 .. kTimelapseWorkFrames - 1) shows.
std::size_t workEntries(const TimelapseScene& scene, int k) {
  return scene.history->events.size() * static_cast<std::size_t>(k) /
         static_cast<std::size_t>(kTimelapseWorkFrames - 1);
}

// The frame `now` as drawn over `before`: only the rectangle of the pixels that changed, those that stay
// left clear, which costs the file almost nothing; one clear pixel when nothing changed.
engine::ApngFrame changedPart(const engine::Image& before, const engine::Image& now) {
  const int w = now.width(), h = now.height();
  int x0 = w, y0 = h, x1 = -1, y1 = -1;
  const auto* a = reinterpret_cast<const std::uint32_t*>(before.bytes().data());
  const auto* b = reinterpret_cast<const std::uint32_t*>(now.bytes().data());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      if (a[at] == b[at]) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  engine::ApngFrame f{.image = {}, .delayNum = 1, .delayDen = kTimelapseFps, .over = true};
  if (x1 < 0) {
    f.image = engine::Image(1, 1);
    return f;
  }
  f.x = x0;
  f.y = y0;
  f.image = engine::Image(x1 - x0 + 1, y1 - y0 + 1);
  auto* patch = reinterpret_cast<std::uint32_t*>(f.image.bytes().data());
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
      patch[static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(f.image.width()) +
            static_cast<std::size_t>(x - x0)] = a[at] == b[at] ? 0u : b[at] | 0xff000000u;
    }
  return f;
}

}  // namespace

std::vector<engine::Image> timelapseFrames(const TimelapseScene& scene) {
  checkScene(scene);
  std::vector<engine::Image> frames;
  frames.reserve(kTimelapseFrames);
  HandReplay replay(scene.history);
  engine::Image composite;
  frames.push_back(drawFrame(scene, replay, true, composite));
  for (int k = 1; k < kTimelapseWorkFrames; ++k) {
    replay.advanceTo(workEntries(scene, k));
    frames.push_back(drawFrame(scene, replay, false, composite));
  }
  frames.push_back(scene.finished);
  return frames;
}

TimelapseMaker::TimelapseMaker(std::shared_ptr<const TimelapseScene> scene) : scene_(std::move(scene)) {
  if (!scene_) throw std::invalid_argument("a time-lapse needs a scene");
  checkScene(*scene_);
  replay_.emplace(scene_->history);
  writer_.emplace(scene_->background.width(), scene_->background.height(), kTimelapseFrames, 0,
                  engine::PngOptions{.level = 9, .filter = engine::PngFilter::None, .threads = 2});
}

void TimelapseMaker::step() {
  if (done()) return;
  if (!drawn_) {
    // The work spread evenly over the frames by its entries, the last work frame showing all of it.
    if (next_ == 0) {
      current_ = drawFrame(*scene_, *replay_, true, composite_);
    } else if (next_ < kTimelapseWorkFrames) {
      replay_->advanceTo(workEntries(*scene_, next_));
      current_ = drawFrame(*scene_, *replay_, false, composite_);
    } else {
      current_ = scene_->finished;
    }
    drawn_ = true;
    return;
  }
  if (!writer_->writing()) {
    engine::ApngFrame f = next_ == 0
                              ? engine::ApngFrame{.image = current_, .delayNum = 1, .delayDen = kTimelapseFps}
                              : changedPart(previous_, current_);
    // The finished frame stays up its own frame and a second more.
    if (next_ == kTimelapseFrames - 1) f.delayNum = kTimelapseFps * kTimelapseHoldSeconds + 1;
    writer_->begin(std::move(f));
  }
  // 64 KB of the frame's rows a step: the whole first frame is far too much for one.
  writer_->step();
  if (writer_->writing()) return;
  previous_ = std::move(current_);
  current_ = {};
  drawn_ = false;
  if (++next_ == kTimelapseFrames) {
    file_ = writer_->finish();
    // What the frames were made of is let go as soon as the file stands.
    writer_.reset();
    replay_.reset();
    previous_ = {};
    composite_ = {};
  }
}

std::vector<std::uint8_t> TimelapseMaker::take() {
  if (!done()) throw std::logic_error("the time-lapse is not made yet");
  return std::move(file_);
}

std::vector<std::uint8_t> makeTimelapse(const TimelapseScene& scene) {
  // The maker does not outlive this call, so it may borrow the scene.
  TimelapseMaker maker(std::shared_ptr<const TimelapseScene>(std::shared_ptr<void>(), &scene));
  while (!maker.done())
    maker.step();
  return maker.take();
}

}  // namespace nail
