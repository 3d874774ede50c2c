#include "libpng_writer.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

namespace bench {

namespace {

using engine::PngColor;
using engine::PngFilter;
using engine::PngOptions;

// --- Encoding ---
//
// libpng reports errors by longjmp. The frames it may jump across (runPngWriter and the callbacks) therefore
// hold nothing with a destructor; the output vector lives in encodePng's frame and is reached through this
// state.

struct PngWriteState {
  std::vector<std::uint8_t>* out = nullptr;
  char message[200] = {};
};

void onPngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PngWriteState*>(png_get_error_ptr(png));
  std::snprintf(state->message, sizeof state->message, "%s", message);
  png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}

void onPngWrite(png_structp png, png_bytep data, std::size_t length) {
  auto* state = static_cast<PngWriteState*>(png_get_io_ptr(png));
  bool outOfMemory = false;
  try {
    state->out->insert(state->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  // Raised outside the catch block so that the jump leaves no exception in flight.
  if (outOfMemory) png_error(png, "out of memory");
}

void onPngFlush(png_structp) {}

int filterFlags(PngFilter filter) {
  switch (filter) {
    case PngFilter::None:
      return PNG_FILTER_NONE;
    case PngFilter::Sub:
      return PNG_FILTER_SUB;
    case PngFilter::Up:
      return PNG_FILTER_UP;
    case PngFilter::Average:
      return PNG_FILTER_AVG;
    case PngFilter::Paeth:
      return PNG_FILTER_PAETH;
    case PngFilter::Adaptive:
      return PNG_ALL_FILTERS;
  }
  return PNG_FILTER_NONE;
}

bool runPngWriter(const std::uint8_t* pixels, int width, int height, const PngOptions& options,
                  PngWriteState& state, std::uint8_t* rowBuffer) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
  if (png == nullptr) {
    std::snprintf(state.message, sizeof state.message, "cannot create the PNG writer");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(state.message, sizeof state.message, "cannot create the PNG header");
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state, onPngWrite, onPngFlush);
  png_set_compression_level(png, options.level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filterFlags(options.filter));
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               options.color == PngColor::Rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(png, info);
  const std::size_t pitch = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels + pitch * static_cast<std::size_t>(y);
    if (options.color == PngColor::Rgb) {
      // Packed by hand: the caller's buffer lives outside the frames the error jump may cross.
      for (int x = 0; x < width; ++x)
        std::memcpy(rowBuffer + 3 * static_cast<std::size_t>(x), row + 4 * static_cast<std::size_t>(x), 3);
      row = rowBuffer;
    }
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> encodePngWithLibpng(const engine::Image& image, const PngOptions& options) {
  engine::checkPngEncoding(image, options);

  std::vector<std::uint8_t> out;
  // Game frames compress to about a twentieth of their raw size, so an eighth spares nearly all regrowth.
  out.reserve(image.bytes().size() / 8);
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width()) * 3);
  PngWriteState state;
  state.out = &out;
  if (!runPngWriter(image.bytes().data(), image.width(), image.height(), options, state, row.data()))
    throw std::runtime_error(std::string("PNG encoding failed: ") + state.message);
  return out;
}

}  // namespace bench
