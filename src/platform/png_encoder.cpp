// Our PNG writer (encodePng in image.hpp): strips of rows filtered and deflated on worker threads (in turn on
// the calling thread in the browser: backends/worker_threads.hpp), joined into one zlib stream.
//
// Why zlib and not a faster whole-buffer compressor: a PNG holds a single zlib stream, and a whole-buffer
// compressor can only end its output as a final block, so pieces made apart cannot be joined. zlib's sync
// flush ends a piece on a byte boundary without ending the stream, which lets every core take a strip; at
// level 3 that beats any single-threaded compressor on this art (bench/capture_bench.cpp). zlib is there
// anyway, under libpng.
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/backends/worker_threads.hpp"
#include "platform/image.hpp"

namespace engine {

namespace {

// Bytes of filtered rows a strip aims at; small enough to spread a frame over the cores, large enough that
// the per-strip start-up (zlib state, dictionary) stays a few percent.
constexpr std::size_t kStripBytes = 512 * 1024;
// zlib's window: each strip starts with this much of the previous strip as its dictionary.
constexpr std::size_t kWindow = 32 * 1024;

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
  out.insert(out.end(), b, b + 4);
}

// One chunk: length, type, data, CRC of type and data.
void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size > 0) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

int paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Filters rows of one image into PNG scanlines (filter byte, then the filtered row).
class RowFilter {
 public:
  RowFilter(const Image& image, const PngOptions& options)
      : image_(image),
        options_(options),
        channels_(options.color == PngColor::Rgb ? 3 : 4),
        rowBytes_(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(channels_)) {}

  std::size_t scanlineBytes() const { return rowBytes_ + 1; }

  // Appends the scanlines of rows [first, end) to `out`; `out` needs scanlineBytes() per row of room.
  void filterRows(int first, int end, std::uint8_t* out) const {
    std::vector<std::uint8_t> above(rowBytes_, 0), row(rowBytes_), trial(rowBytes_), best(rowBytes_);
    if (first > 0) pack(first - 1, above.data());
    for (int y = first; y < end; ++y) {
      pack(y, row.data());
      std::uint8_t* line = out + static_cast<std::size_t>(y - first) * scanlineBytes();
      if (options_.filter == PngFilter::Adaptive) {
        // The usual heuristic: the filter whose bytes, read as signed, sum to the least.
        std::uint64_t bestScore = ~std::uint64_t{0};
        int bestType = 0;
        for (int type = 0; type < 5; ++type) {
          apply(type, row.data(), above.data(), trial.data());
          std::uint64_t score = 0;
          for (std::uint8_t b : trial)
            score += b < 128 ? b : 256 - b;
          if (score < bestScore) {
            bestScore = score;
            bestType = type;
            best.swap(trial);
          }
        }
        line[0] = static_cast<std::uint8_t>(bestType);
        std::memcpy(line + 1, best.data(), rowBytes_);
      } else {
        const int type = static_cast<int>(options_.filter);
        line[0] = static_cast<std::uint8_t>(type);
        apply(type, row.data(), above.data(), line + 1);
      }
      above.swap(row);
    }
  }

 private:
  // Row y in the written channel layout.
  void pack(int y, std::uint8_t* out) const {
    const std::uint8_t* src = image_.bytes().data() + image_.pitch() * static_cast<std::size_t>(y);
    if (channels_ == 4) {
      std::memcpy(out, src, rowBytes_);
      return;
    }
    const int width = image_.width();
    for (int x = 0; x < width; ++x, src += 4, out += 3) {
      out[0] = src[0];
      out[1] = src[1];
      out[2] = src[2];
    }
  }

  // PNG filter `type` (0 None .. 4 Paeth) of `row` with `above` the previous row (zeros on top).
  void apply(int type, const std::uint8_t* row, const std::uint8_t* above, std::uint8_t* out) const {
    const std::size_t n = rowBytes_, bpp = static_cast<std::size_t>(channels_);
    switch (type) {
      case 0:
        std::memcpy(out, row, n);
        break;
      case 1:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = static_cast<std::uint8_t>(row[i] - (i >= bpp ? row[i - bpp] : 0));
        break;
      case 2:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = static_cast<std::uint8_t>(row[i] - above[i]);
        break;
      case 3:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = static_cast<std::uint8_t>(row[i] - (((i >= bpp ? row[i - bpp] : 0) + above[i]) >> 1));
        break;
      default:
        for (std::size_t i = 0; i < n; ++i)
          out[i] = static_cast<std::uint8_t>(
              row[i] - paeth(i >= bpp ? row[i - bpp] : 0, above[i], i >= bpp ? above[i - bpp] : 0));
        break;
    }
  }

  const Image& image_;
  const PngOptions& options_;
  int channels_;
  std::size_t rowBytes_;
};

// Input a strip's deflate is fed at a time: the same pieces whether a worker runs the whole strip or the
// stepped encoder takes a piece a step, so both make the same bytes.
constexpr std::size_t kPieceBytes = 64 * 1024;

// Frees zlib's state on every path out.
struct Deflater {
  z_stream z{};
  bool open = false;
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() {
    if (open) deflateEnd(&z);
  }
};

// One strip: deflate output ending on a byte boundary (the last strip ends the stream), and the Adler-32 of
// its scanlines. Compressed a piece at a time: begin(), then feed() until it says the strip is done.
struct Strip {
  int firstRow = 0, endRow = 0;
  std::vector<std::uint8_t> deflated;
  uLong adler = 1;
  std::size_t inputBytes = 0;
  std::string error;
  // While it is compressed: its scanlines (after the rows that prime it) and the stream.
  std::vector<std::uint8_t> lines;
  std::size_t primeBytes = 0, fed = 0;
  std::unique_ptr<Deflater> deflater;

  bool begun() const { return deflater != nullptr; }

  void begin(const RowFilter& filter, const PngOptions& options) {
    const std::size_t line = filter.scanlineBytes();
    // The rows just above the strip, filtered as the previous strip filtered them, make its dictionary.
    const int windowRows = static_cast<int>((kWindow + line - 1) / line);
    const int primeRow = std::max(0, firstRow - windowRows);
    const std::size_t rows = static_cast<std::size_t>(endRow - primeRow);
    lines.resize(rows * line);
    filter.filterRows(primeRow, endRow, lines.data());
    primeBytes = static_cast<std::size_t>(firstRow - primeRow) * line;
    inputBytes = lines.size() - primeBytes;
    adler = adler32_z(1, lines.data() + primeBytes, inputBytes);
    deflater = std::make_unique<Deflater>();
    z_stream& z = deflater->z;
    // Raw deflate: the zlib header and trailer are written once, around the joined strips.
    if (deflateInit2(&z, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      error = "cannot start the deflate stream";
      return;
    }
    deflater->open = true;
    if (primeBytes > 0) {
      const std::size_t dict = std::min(primeBytes, kWindow);
      deflateSetDictionary(&z, lines.data() + primeBytes - dict, static_cast<uInt>(dict));
    }
    // The bound plus room for the sync flush's empty stored block.
    deflated.resize(deflateBound(&z, static_cast<uLong>(inputBytes)) + 16);
    z.next_out = deflated.data();
    z.avail_out = static_cast<uInt>(deflated.size());
  }

  // Deflates the next piece; true once the strip is done (or failed: `error`).
  bool feed(bool last) {
    if (!error.empty()) return true;
    z_stream& z = deflater->z;
    const std::size_t piece = std::min(kPieceBytes, inputBytes - fed);
    const bool end = fed + piece == inputBytes;
    z.next_in = lines.data() + primeBytes + fed;
    z.avail_in = static_cast<uInt>(piece);
    const int flush = !end ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
    const int result = deflate(&z, flush);
    fed += piece;
    const bool ok = end ? (last ? result == Z_STREAM_END : result == Z_OK) : result == Z_OK;
    if (!ok || z.avail_in != 0) {
      error = "deflate stopped early";
      return true;
    }
    if (!end) return false;
    deflated.resize(deflated.size() - z.avail_out);
    deflater.reset();
    lines = {};
    return true;
  }
};

void compressStrip(const RowFilter& filter, const PngOptions& options, bool last, Strip& strip) {
  strip.begin(filter, options);
  while (!strip.feed(last)) {
  }
}

int threadCount(const PngOptions& options, std::size_t strips) {
  return static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(workerShareCount(options.threads)), strips));
}

// What an encoding holds between its strips: the rows' filter, the strips cut by the row size alone (never
// by the thread count) and each one's result.
struct EncodingPlan {
  const Image& image;
  PngOptions options;
  RowFilter filter;
  std::vector<Strip> strips;

  EncodingPlan(const Image& picture, const PngOptions& chosen)
      : image(picture), options(chosen), filter(picture, options) {
    checkPngEncoding(image, options);
    if (options.threads < 0)
      throw std::invalid_argument("PNG writer threads " + std::to_string(options.threads) + " is below 0");
    const int rowsPerStrip = static_cast<int>(std::max<std::size_t>(1, kStripBytes / filter.scanlineBytes()));
    for (int y = 0; y < image.height(); y += rowsPerStrip) {
      Strip& strip = strips.emplace_back();
      strip.firstRow = y;
      strip.endRow = std::min(image.height(), y + rowsPerStrip);
    }
  }

  void compress(std::size_t i) { compressStrip(filter, options, i + 1 == strips.size(), strips[i]); }

  // The file from the compressed strips.
  std::vector<std::uint8_t> assemble() const {
    for (const Strip& s : strips)
      if (!s.error.empty()) throw std::runtime_error("PNG encoding failed: " + s.error);
    std::size_t deflatedBytes = 0;
    for (const Strip& s : strips)
      deflatedBytes += s.deflated.size();
    std::vector<std::uint8_t> out;
    out.reserve(deflatedBytes + 12 * strips.size() + 64);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(image.width()));
    put32(header, static_cast<std::uint32_t>(image.height()));
    // 8 bits a channel, colour type 2 (RGB) or 6 (RGBA), deflate, adaptive filtering, no interlace.
    const std::uint8_t rest[5] = {8, static_cast<std::uint8_t>(options.color == PngColor::Rgb ? 2 : 6), 0, 0,
                                  0};
    header.insert(header.end(), rest, rest + 5);
    putChunk(out, "IHDR", header.data(), header.size());

    // The zlib header (32 KB window, no dictionary; the level hint is informative only), then one IDAT per
    // strip, then the Adler-32 of all scanlines: the IDATs' data joined is one zlib stream.
    const int levelHint = options.level <= 1 ? 0 : options.level <= 5 ? 1 : options.level == 6 ? 2 : 3;
    std::uint8_t zlibHeader[2] = {0x78, static_cast<std::uint8_t>(levelHint << 6)};
    zlibHeader[1] = static_cast<std::uint8_t>(zlibHeader[1] + (31 - (0x78 * 256 + zlibHeader[1]) % 31) % 31);
    putChunk(out, "IDAT", zlibHeader, 2);
    uLong adler = 1;
    for (const Strip& s : strips) {
      putChunk(out, "IDAT", s.deflated.data(), s.deflated.size());
      adler = adler32_combine(adler, s.adler, static_cast<z_off_t>(s.inputBytes));
    }
    std::vector<std::uint8_t> trailer;
    put32(trailer, static_cast<std::uint32_t>(adler));
    putChunk(out, "IDAT", trailer.data(), trailer.size());
    putChunk(out, "IEND", nullptr, 0);
    return out;
  }
};

[[noreturn]] void rethrowEncoding(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("PNG encoding failed: out of memory");
  }
}

}  // namespace

std::vector<std::uint8_t> encodePng(const Image& image, const PngOptions& options) {
  EncodingPlan plan(image, options);
  std::vector<std::exception_ptr> failures(plan.strips.size());
  auto work = [&](int share, int shares) {
    for (std::size_t i = static_cast<std::size_t>(share); i < plan.strips.size();
         i += static_cast<std::size_t>(shares)) {
      try {
        plan.compress(i);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  // Every share has ended before anything is read.
  runWorkerShares(threadCount(plan.options, plan.strips.size()), work);
  for (const std::exception_ptr& failure : failures)
    if (failure) rethrowEncoding(failure);
  return plan.assemble();
}

struct PngStepEncoder::State {
  EncodingPlan plan;
  std::size_t next = 0;
  State(const Image& image, const PngOptions& options) : plan(image, options) {}
};

PngStepEncoder::PngStepEncoder(const Image& image, const PngOptions& options)
    : state_(std::make_unique<State>(image, options)) {}

PngStepEncoder::~PngStepEncoder() = default;

bool PngStepEncoder::done() const {
  return state_->next == state_->plan.strips.size();
}

void PngStepEncoder::step() {
  if (done()) return;
  EncodingPlan& plan = state_->plan;
  Strip& strip = plan.strips[state_->next];
  bool finished = false;
  try {
    // Starting a strip filters its rows; each step after deflates a piece of them.
    if (!strip.begun() && strip.error.empty())
      strip.begin(plan.filter, plan.options);
    else
      finished = strip.feed(state_->next + 1 == plan.strips.size());
  } catch (...) {
    rethrowEncoding(std::current_exception());
  }
  if (!strip.error.empty()) throw std::runtime_error("PNG encoding failed: " + strip.error);
  if (finished) ++state_->next;
}

std::vector<std::uint8_t> PngStepEncoder::finish() {
  while (!done())
    step();
  return state_->plan.assemble();
}

}  // namespace engine
