// RGBA8 pictures in memory and their PNG form.
//
//   engine::Image img(64, 32, {255, 0, 0, 255});   // opaque red, 64 wide, 32 high
//   img.setPixel(3, 0, {0, 0, 0, 0});              // x right, y down from the top row
//   engine::writePng(img, "shot.png");             // throws std::runtime_error naming the file
//   engine::Image back = engine::loadPng("shot.png");
//
// Pixels hold straight (not premultiplied) alpha, row-major, top row first, 4 bytes per pixel in R, G, B, A
// order. Decoding goes through libpng. Encoding is our own PNG writer over zlib: the rows are cut into strips
// of about 512 KB that worker threads filter and deflate at once, each strip ending on a byte boundary (a
// sync flush) and primed with the previous strip's last 32 KB, so the strips join into the one zlib stream a
// PNG holds. The strips depend only on the image's width, so the bytes are the same whatever the thread
// count; a call returns once every worker has finished. Nothing here touches a display.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One pixel: red, green, blue and straight alpha, 0..255 each.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  friend bool operator==(Rgba8 a, Rgba8 b) = default;
};

class Image {
 public:
  // Largest width or height accepted, in pixels (a 16384 x 16384 image is 1 GiB).
  static constexpr int kMaxSide = 16384;

  // An empty 0 x 0 image.
  Image() = default;
  // A width x height image (pixels) filled with `fill`; throws std::invalid_argument for a negative or too
  // large size.
  Image(int width, int height, Rgba8 fill = {});

  // Width in pixels.
  int width() const { return width_; }
  // Height in pixels.
  int height() const { return height_; }
  // True for a 0-pixel image.
  bool empty() const { return width_ == 0 || height_ == 0; }

  // The pixel at column x, row y (row 0 on top); throws std::out_of_range naming the coordinates.
  Rgba8 pixel(int x, int y) const;
  // Sets the pixel at column x, row y; throws std::out_of_range naming the coordinates.
  void setPixel(int x, int y, Rgba8 value);
  // Sets every pixel.
  void fill(Rgba8 value);

  // All pixels as bytes, width * 4 per row, rows top first; owned by the image.
  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  // Bytes from one row to the next.
  std::size_t pitch() const { return static_cast<std::size_t>(width_) * 4; }

  friend bool operator==(const Image& a, const Image& b) = default;

 private:
  std::size_t offset(int x, int y) const;

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

// Row filters a PNG encoder may use; Adaptive tries all five per row and keeps the smallest.
enum class PngFilter { None, Sub, Up, Average, Paeth, Adaptive };

// Which channels a PNG keeps: RGB drops alpha (drawn frames, photos and screenshots are opaque).
enum class PngColor { Rgba, Rgb };

// How encodePng trades time for size. The default, zlib level 3 without row filters, writes a 1920 x 1080
// salon frame in a few milliseconds on worker threads; on this flat-shaded art the Sub and Up filters cost
// time and make files larger, since deflate's fast levels already collapse the long runs of equal pixels
// (bench/png_bench.cpp and bench/capture_bench.cpp have the figures).
struct PngOptions {
  int level = 3;                       // zlib level 0 (store) .. 9 (smallest)
  PngFilter filter = PngFilter::None;  // row filter
  PngColor color = PngColor::Rgba;     // channels written
  int threads = 0;                     // worker threads at most; 0: the machine's cores, up to 8
};

// The options frames are written with: RGB, the default level and filter.
inline constexpr PngOptions kFramePng{.color = PngColor::Rgb};

// Reads a PNG file into RGBA8 whatever its colour type or depth; throws std::runtime_error naming the file
// and what is wrong with it (missing, unreadable, not a PNG, truncated, too large).
Image loadPng(const std::filesystem::path& path);
// Decodes PNG bytes; `name` says where they came from in error messages.
Image decodePng(std::span<const std::uint8_t> bytes, std::string_view name);
// The same, giving up (std::runtime_error) between two rows once `stop` is set: work beside the frame that
// is no longer wanted.
Image loadPng(const std::filesystem::path& path, const std::atomic<bool>* stop);
Image decodePng(std::span<const std::uint8_t> bytes, std::string_view name, const std::atomic<bool>* stop);

// Throws std::runtime_error "<where> is W x H pixels, more than ..." for a picture above Image::kMaxSide on a
// side or kMaxPicturePixels in all: both readers of a PNG's header refuse such a size before decoding.
void checkPictureSize(const std::string& where, std::uint64_t width, std::uint64_t height);
// Throws std::invalid_argument for what the PNG writers (ours, and libpng's in the benchmarks) do not
// encode: an image without pixels, a level outside 0 .. 9.
void checkPngEncoding(const Image& image, const PngOptions& options);

// The image as an 8-bit RGBA or RGB PNG; throws std::invalid_argument for an empty image or bad options and
// std::runtime_error when memory runs out.
std::vector<std::uint8_t> encodePng(const Image& image, const PngOptions& options = {});
// The same PNG made a strip of rows at a time on the calling thread, for work spread over frames where
// there are no threads: the bytes are encodePng's. `image` must outlive the encoder unchanged.
//
//   PngStepEncoder png(image, options);   // throws what encodePng throws for bad options
//   while (!png.done()) png.step();       // each step 64 KB of rows deflated (or a strip's rows filtered)
//   std::vector<std::uint8_t> bytes = png.finish();
class PngStepEncoder {
 public:
  PngStepEncoder(const Image& image, const PngOptions& options);
  ~PngStepEncoder();
  PngStepEncoder(const PngStepEncoder&) = delete;
  PngStepEncoder& operator=(const PngStepEncoder&) = delete;
  bool done() const;
  // Compresses the next strip; throws std::runtime_error when it fails.
  void step();
  // The file, taking the steps left first; the encoder is spent.
  std::vector<std::uint8_t> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
// Encodes and writes the image to `path`, replacing any file there; throws std::runtime_error naming the file
// when it cannot be written in full (no partial file is left behind).
void writePng(const Image& image, const std::filesystem::path& path, const PngOptions& options = {});

}  // namespace engine
