// The time-lapse of a manicure: the hand from its bare nails to the finished work, made from the hand's
// history (core/hand_history.hpp) away from the frame. What the frames are drawn from is taken once, when
// the photo is: the hand's area of the frame drawn without the nails and beads (the background the nails
// are laid on), the same area of the photo (the finished frame, shown as it was drawn), and where each nail
// lies in it. Each frame lays the nails' paint and beads, replayed up to its moment, onto the background as
// the off-screen device draws sprites; the last frame is the photo's own pixels, held a second.
//
// The file is an animated PNG (what phones' galleries, browsers and messengers show: where a viewer does not
// animate it, it shows the bare hand, the first frame): lossless, so the finished frame is exactly the
// photo, and written by our own PNG writer, so the browser build needs no library of its own for it. Each
// frame after the first holds only the rectangle that changed, with unchanged pixels transparent.
//
//   // salon side (TimelapseSource), at the capture:
//   std::optional<TimelapseScene> scene = source.takeTimelapseScene(renderer, frame);
//   // anywhere, on a worker:
//   std::vector<std::uint8_t> file = makeTimelapse(*scene);
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/hand_history.hpp"
#include "platform/apng.hpp"
#include "platform/image.hpp"
#include "platform/render_device.hpp"

namespace engine {
class Renderer;
}

namespace nail {

// Frames a second, frames of work (the first one the bare hand) and the hold of the finished frame.
inline constexpr int kTimelapseFps = 15;
inline constexpr int kTimelapseWorkFrames = 74;
inline constexpr int kTimelapseHoldSeconds = 1;
// Frames in the file: the work, then the finished one.
inline constexpr int kTimelapseFrames = kTimelapseWorkFrames + 1;
// The file's bound: a bigger one is refused (logged) rather than saved.
inline constexpr std::size_t kTimelapseMaxBytes = std::size_t{4} << 20;

// Where a nail lies in the time-lapse's frame: the quad its picture fills (pixels of the frame, y down,
// turning clockwise) and its sprite's tint. A quad of no size is not drawn.
struct TimelapseNail {
  engine::QuadDraw quad;
};

struct TimelapseScene {
  engine::Image background;  // the hand's area drawn without nails and beads
  engine::Image finished;    // the same area of the photo
  std::array<TimelapseNail, kHistoryNails> nails{};
  std::shared_ptr<const HandHistorySnapshot> history;
};

// The frames of the time-lapse, composed (for tests and the encoder): kTimelapseWorkFrames frames of the
// work, then the finished one.
std::vector<engine::Image> timelapseFrames(const TimelapseScene& scene);
// The animated PNG of those frames; throws std::invalid_argument for a scene whose pictures are empty or of
// different sizes.
std::vector<std::uint8_t> makeTimelapse(const TimelapseScene& scene);

// The same file made a piece at a time, for a frame that cannot wait for all of it (where there are no
// threads): each step() draws the next frame or writes 64 KB of the one drawn, a few milliseconds of
// work; the bytes are makeTimelapse's however the steps are spread. Only the frame before is
// held, never all of them.
//
//   TimelapseMaker maker(scene);                  // throws as makeTimelapse does for a bad scene
//   while (!maker.done() && budgetLeft()) maker.step();
//   if (maker.done()) save(maker.take());
class TimelapseMaker {
 public:
  explicit TimelapseMaker(std::shared_ptr<const TimelapseScene> scene);

  bool done() const { return next_ == kTimelapseFrames; }
  // Does the next piece (nothing once done); throws what the PNG writer throws.
  void step();
  // The file, once done (std::logic_error before); the maker is spent.
  std::vector<std::uint8_t> take();

 private:
  std::shared_ptr<const TimelapseScene> scene_;
  std::optional<HandReplay> replay_;
  std::optional<engine::ApngWriter> writer_;
  engine::Image composite_, previous_, current_;
  int next_ = 0;        // the frame drawn or to be drawn next
  bool drawn_ = false;  // whether current_ holds frame next_, not yet (all) written
  std::vector<std::uint8_t> file_;
};

// What the photo needs of the salon to make a time-lapse: implemented by the salon controller, found beside
// the ResultView.
class TimelapseSource {
 public:
  // Called once the camera has drawn the photo's frame (`frame`, the device's output as read back): draws
  // the frame again without the nails and their beads, puts them back, draws it again as it was, and returns
  // what the frames are made of; nothing when there is no hand to show (no history, no renderer).
  virtual std::optional<TimelapseScene> takeTimelapseScene(engine::Renderer& renderer,
                                                           const engine::Image& frame) = 0;

 protected:
  ~TimelapseSource() = default;
};

}  // namespace nail
