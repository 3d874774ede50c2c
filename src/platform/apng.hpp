// Animated PNG through our own PNG writer: every frame is written by encodePng and its image data moved into
// the animation's chunks, so an animation's bytes depend only on its frames. Viewers without animation show
// the first frame, which covers the whole canvas.
//
//   std::vector<engine::ApngFrame> frames;
//   frames.push_back({.image = first});                                  // the whole canvas
//   frames.push_back({.image = patch, .x = 40, .y = 20, .over = true});  // only what changed
//   frames.back().delayNum = 1; frames.back().delayDen = 1;              // held a second
//   std::vector<std::uint8_t> bytes = engine::encodeApng(960, 540, frames);
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/image.hpp"

namespace engine {

// One frame: its pixels placed at (x, y) on the canvas, shown for delayNum / delayDen seconds.
struct ApngFrame {
  Image image;
  int x = 0, y = 0;
  int delayNum = 1, delayDen = 15;
  // True: blended over the canvas as it stands (transparent pixels keep what is there); false: replaces it.
  bool over = false;
};

// The frames as an RGBA animated PNG of `width` x `height` that plays `loops` times (0: for ever). Throws
// std::invalid_argument when there are no frames, the first one does not cover the canvas at (0, 0), a frame
// reaches outside it or a delay is not a positive fraction, and what encodePng throws.
std::vector<std::uint8_t> encodeApng(int width, int height, std::span<const ApngFrame> frames, int loops = 0,
                                     PngOptions options = {});

// The same file written a frame at a time, for work spread over several calls (the frames need not all be
// held at once): the bytes are encodeApng's for the same frames. add() writes a frame at once (on worker
// threads, as options say); begin() and step() write one a strip of rows a step on the calling thread. A bad
// frame, or one more than `frameCount`, throws what encodeApng throws; finish() throws for fewer.
//
//   ApngWriter writer(w, h, frames.size());
//   writer.begin(std::move(frame));  while (writer.writing()) writer.step();   // or writer.add(frame)
//   std::vector<std::uint8_t> bytes = writer.finish();
class ApngWriter {
 public:
  ApngWriter(int width, int height, int frameCount, int loops = 0, PngOptions options = {});
  ~ApngWriter();
  ApngWriter(ApngWriter&&) noexcept;
  ApngWriter& operator=(ApngWriter&&) noexcept;

  void add(const ApngFrame& frame);
  void begin(ApngFrame frame);
  // Whether a begun frame is still being written.
  bool writing() const { return encoder_ != nullptr; }
  // Writes the next strip of the begun frame (nothing when none is).
  void step();
  int added() const { return added_; }
  // The file; the writer is spent.
  std::vector<std::uint8_t> finish();

 private:
  void writeControl(const ApngFrame& frame);
  void writeData(const std::vector<std::uint8_t>& png);

  int width_, height_, frameCount_;
  PngOptions options_;
  std::vector<std::uint8_t> out_;
  std::uint32_t sequence_ = 0;
  int added_ = 0;
  // The frame being written a step at a time, and its encoder.
  std::unique_ptr<Image> pending_;
  std::unique_ptr<PngStepEncoder> encoder_;
};

// What an animated PNG holds: its canvas size, and each frame composed onto the canvas as a viewer shows it
// (blend and placement applied; disposal is "none", what encodeApng writes). For tests and tools: throws
// std::runtime_error naming `name` for bytes that are not an animated PNG it can read.
struct ApngPlayback {
  int width = 0, height = 0;
  std::vector<Image> frames;
  std::vector<double> delays;  // seconds
};
ApngPlayback decodeApng(std::span<const std::uint8_t> bytes, std::string_view name);

}  // namespace engine
