#include "platform/image.hpp"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/content_limits.hpp"
#include "platform/errors.hpp"

namespace engine {

namespace {

std::string describePixel(int x, int y, int width, int height) {
  return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
         std::to_string(width) + " x " + std::to_string(height) + " image";
}

// Ignores what fclose returns. A caller that must know whether the last bytes reached the disk
// releases the pointer and closes the file itself, as writePng does.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

std::string quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// --- Decoding ---
//
// Read with libpng's row interface and its transforms, which keep every sample's value: 16-bit samples are
// scaled to 8 bits, grey, palette and low depths expanded, a missing alpha made opaque. Gamma is applied only
// when the file states one (gAMA without sRGB); the simplified reader would take a 16-bit file without gAMA
// for linear light and brighten it. libpng reports errors by longjmp, so runPngReader's frame holds nothing
// with a destructor; what it fills lives in decodePng's frame and is reached through this state.

void onPngWarning(png_structp, png_const_charp) {}

struct PngReadState {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  Image* image = nullptr;
  const std::string* where = nullptr;
  const std::atomic<bool>* stop = nullptr;  // set: give up between two rows
  char message[300] = {};
};

void onPngReadError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngReadState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngRead(png_structp png, png_bytep out, std::size_t length) {
  auto* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  if (length > state->size - state->at) png_error(png, "read beyond end of data");
  std::memcpy(out, state->data + state->at, length);
  state->at += length;
}

// Makes `state.image` the size the header gives, or says why not in `state.message`. Its exceptions end here:
// kept out of line and noexcept, so the function that called setjmp handles none (the browser build's
// exceptions and setjmp may not meet in one function).
[[gnu::noinline]] bool makeImage(PngReadState& state, png_uint_32 width, png_uint_32 height) noexcept {
  try {
    checkPictureSize(*state.where, width, height);
    *state.image = Image(static_cast<int>(width), static_cast<int>(height));
    return true;
  } catch (const std::exception& e) {
    std::snprintf(state.message, sizeof state.message, "%s", e.what());
    return false;
  }
}

// 0: decoded; 1: a bad header; 2: damaged past it; 3: refused by its size (the message says all).
int runPngReader(PngReadState& state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngReadError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "cannot create the PNG reader");
    return 2;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    std::snprintf(state.message, sizeof state.message, "cannot create the PNG header");
    return 2;
  }
  // Which stage failed, kept where the jump cannot lose it.
  volatile int stage = 1;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return stage;
  }
  png_set_read_fn(png, &state, onPngRead);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  stage = 2;
  const int depth = png_get_bit_depth(png, info), colour = png_get_color_type(png, info);
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  double fileGamma = 0;
  if (!png_get_valid(png, info, PNG_INFO_sRGB) && png_get_gAMA(png, info, &fileGamma) && fileGamma > 0)
    png_set_gamma(png, PNG_DEFAULT_sRGB, fileGamma);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4)
    png_error(png, "unexpected row layout");
  if (!makeImage(state, width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 3;
  }
  std::uint8_t* pixels = state.image->bytes().data();
  const std::size_t pitch = static_cast<std::size_t>(width) * 4;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) {
      if (state.stop && state.stop->load(std::memory_order_relaxed)) png_error(png, "decoding was stopped");
      png_read_row(png, pixels + pitch * y, nullptr);
    }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

}  // namespace

// --- Image ---

Image::Image(int width, int height, Rgba8 fill) {
  // Zero on either side is accepted and gives an image without bytes.
  if (width < 0 || height < 0 || width > kMaxSide || height > kMaxSide)
    throw std::invalid_argument("image size " + std::to_string(width) + " x " + std::to_string(height) +
                                " is outside 0 .. " + std::to_string(kMaxSide) + " per side");
  width_ = width;
  height_ = height;
  bytes_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  // `this->` is needed because the parameter hides the method of the same name.
  if (fill != Rgba8{}) this->fill(fill);
}

// The bounds check that pixel and setPixel share. In an image 10 wide, (3, 2) gives (2 * 10 + 3) *
// 4 = 92.
std::size_t Image::offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_)
    throw std::out_of_range(describePixel(x, y, width_, height_));
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4;
}

Rgba8 Image::pixel(int x, int y) const {
  const std::uint8_t* p = bytes_.data() + offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void Image::setPixel(int x, int y, Rgba8 value) {
  std::uint8_t* p = bytes_.data() + offset(x, y);
  p[0] = value.r;
  p[1] = value.g;
  p[2] = value.b;
  p[3] = value.a;
}

// Writes one pixel, then keeps copying the filled front part behind itself. With 12 bytes it
// copies 4 at offset 4, then min(8, 4) = 4 at offset 8. A copy is never longer than the filled
// part, so source and target do not overlap, as memcpy requires.
void Image::fill(Rgba8 value) {
  if (bytes_.empty()) return;
  const std::uint8_t first[4] = {value.r, value.g, value.b, value.a};
  std::memcpy(bytes_.data(), first, 4);
  // Doubling copies run at memcpy speed; a byte loop over a full frame is several times slower.
  for (std::size_t done = 4; done < bytes_.size(); done *= 2)
    std::memcpy(bytes_.data() + done, bytes_.data(), std::min(done, bytes_.size() - done));
}

// --- PNG ---

void checkPictureSize(const std::string& where, std::uint64_t width, std::uint64_t height) {
  const auto size = [&] { return where + " is " + std::to_string(width) + " x " + std::to_string(height); };
  // Bounding the sides first keeps the product below meaningful: 2^32 x 2^32 would wrap to 0 in 64
  // bits and pass.
  if (width > static_cast<std::uint64_t>(Image::kMaxSide) ||
      height > static_cast<std::uint64_t>(Image::kMaxSide))
    throw std::runtime_error(size() + " pixels, more than " + std::to_string(Image::kMaxSide) + " per side");
  if (width * height > kMaxPicturePixels)
    throw std::runtime_error(size() + " pixels, more than the limit of " + std::to_string(kMaxPicturePixels) +
                             " pixels (4096 x 4096)");
}

void checkPngEncoding(const Image& image, const PngOptions& options) {
  if (image.empty())
    throw std::invalid_argument("cannot encode a " + std::to_string(image.width()) + " x " +
                                std::to_string(image.height()) + " image as PNG: it has no pixels");
  if (options.level < 0 || options.level > 9)
    throw std::invalid_argument("PNG compression level " + std::to_string(options.level) +
                                " is outside 0 .. 9");
}

namespace {

// libpng takes (and clears) a chunk's buffer at the length the chunk claims before it finds the data missing,
// so a file of a few bytes could make it take gigabytes: a chunk that claims more than the file holds after
// it is refused first. One pass over the chunk headers, up to IEND.
void checkChunkLengths(std::span<const std::uint8_t> bytes, const std::string& where) {
  std::size_t at = 8;
  while (bytes.size() - at >= 8) {
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                 (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    const std::string kind(reinterpret_cast<const char*>(bytes.data() + at + 4), 4);
    const std::size_t left = bytes.size() - at - 8;
    // In libpng's own words for a file that ends too soon.
    if (length > left || left - length < 4)
      throw std::runtime_error(where + " is damaged: read beyond end of data");
    if (kind == "IEND") return;
    at += 12 + length;
  }
}

}  // namespace

Image decodePng(std::span<const std::uint8_t> bytes, std::string_view name) {
  return decodePng(bytes, name, nullptr);
}

Image decodePng(std::span<const std::uint8_t> bytes, std::string_view name, const std::atomic<bool>* stop) {
  const std::string where = "PNG '" + std::string(name) + "'";
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    throw std::runtime_error(where + " is not a PNG file (bad signature)");
  checkChunkLengths(bytes, where);

  Image image;
  PngReadState state;
  state.data = bytes.data();
  state.size = bytes.size();
  state.image = &image;
  state.where = &where;
  state.stop = stop;
  switch (runPngReader(state)) {
    case 0:
      return image;
    case 1:
      throw std::runtime_error(where + " has a bad header: " + state.message);
    case 3:
      throw std::runtime_error(state.message);
    default:
      throw std::runtime_error(where + " is damaged: " + state.message);
  }
}

Image loadPng(const std::filesystem::path& path) {
  return loadPng(path, nullptr);
}

Image loadPng(const std::filesystem::path& path, const std::atomic<bool>* stop) {
  std::string bytes;
  try {
    bytes = readBoundedFile(path.string(), kMaxPngFileBytes, "PNG");
  } catch (const ContentError& e) {
    throw std::runtime_error(e.what());
  }
  return decodePng({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, path.string(), stop);
}

void writePng(const Image& image, const std::filesystem::path& path, const PngOptions& options) {
  const std::vector<std::uint8_t> bytes = encodePng(image, options);
  FilePtr file(std::fopen(path.c_str(), "wb"));
  if (!file) throw std::runtime_error("cannot create PNG " + quoted(path) + ": " + std::strerror(errno));
  const bool wrote = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
  // Saved at once, because the fclose below may change errno.
  int error = wrote ? 0 : errno;
  // Closing flushes, and a full disk often shows only here.
  if (std::fclose(file.release()) != 0 && error == 0) error = errno;
  if (!wrote || error != 0) {
    // Only a regular file is ours to remove; the path may name a device.
    std::error_code ignored;
    // The error-code overloads do not throw on file system errors, so a failed cleanup does not
    // replace the write error reported next.
    if (std::filesystem::is_regular_file(path, ignored)) std::filesystem::remove(path, ignored);
    throw std::runtime_error("cannot write PNG " + quoted(path) + ": " +
                             (error != 0 ? std::strerror(error) : "short write"));
  }
}

}  // namespace engine
