/*
 * Builds an animated PNG chunk by chunk in one output buffer, and takes such a file apart again
 * into fully composed canvases. For writing, a frame is checked and gets its fcTL chunk first, is
 * then encoded as an ordinary PNG, and has its IDAT data copied into the animation. The output
 * buffer, the running sequence number and the count of added frames carry over between calls, so
 * frames must arrive in playing order, one finished before the next starts, and finish() comes
 * last. Reading goes the opposite way: a frame's data is wrapped as a small PNG, decoded and drawn
 * onto a canvas that persists from frame to frame.
 */
#include "platform/apng.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Most significant byte first, the order PNG uses for its integers: 960 (0x3C0) is stored as 00 00
// 03 C0.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

// Reads four bytes without a bounds check, so the caller must have made sure that at + 4 lies
// within `b`.
std::uint32_t get32(std::span<const std::uint8_t> b, std::size_t at) {
  // Widened before shifting: a byte of 0x80 or more shifted by 24 would not fit a signed int.
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Writes a chunk of `type` holding `head` then `data`.
void chunk(std::vector<std::uint8_t>& out, const char* type, std::span<const std::uint8_t> head,
           std::span<const std::uint8_t> data = {}) {
  // The length counts the data alone, not the type or the CRC. An fdAT chunk with a 4-byte head
  // and 100 bytes of data gets 104.
  put32(out, static_cast<std::uint32_t>(head.size() + data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), head.begin(), head.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data but not the length, which is why `start` is taken after
  // the length was written.
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

// Visits the chunks of a PNG: visit(type, data).
template <class Visit>
void eachChunk(std::span<const std::uint8_t> png, std::string_view name, Visit&& visit) {
  if (png.size() < 8 || std::memcmp(png.data(), kSignature, 8) != 0)
    throw std::runtime_error(std::string(name) + ": not a PNG");
  std::size_t at = 8;
  // 12 bytes surround a chunk's data: length, type and CRC at 4 each. This condition also keeps
  // the unsigned subtraction below from wrapping.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = get32(png, at);
    // Compared with what remains rather than added to `at`, so that a huge length cannot overflow
    // the sum.
    if (length > png.size() - at - 12)
      throw std::runtime_error(std::string(name) + ": a chunk runs past the end");
    const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    visit(type, png.subspan(at + 8, length));
    at += 12 + length;
    // IEND is visited too, and bytes after it are ignored. Running out of chunks without it is an
    // error.
    if (type == "IEND") return;
  }
  throw std::runtime_error(std::string(name) + ": no IEND chunk");
}

}  // namespace

ApngWriter::ApngWriter(int width, int height, int frameCount, int loops, PngOptions options)
    : width_(width), height_(height), frameCount_(frameCount), options_(options) {
  if (frameCount <= 0) throw std::invalid_argument("an animated PNG needs at least one frame");
  if (width <= 0 || height <= 0 || width > Image::kMaxSide || height > Image::kMaxSide)
    throw std::invalid_argument("an animated PNG's canvas must be 1 .. 16384 pixels a side");
  // The one IHDR declares RGBA for the whole file, so whatever colour mode the caller asked for is
  // replaced here before a frame is encoded.
  options_.color = PngColor::Rgba;
  out_.assign(kSignature, kSignature + 8);
  std::vector<std::uint8_t> head;
  put32(head, static_cast<std::uint32_t>(width));
  put32(head, static_cast<std::uint32_t>(height));
  head.insert(head.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, the standard filters, no interlace
  chunk(out_, "IHDR", head);
  head.clear();
  // The count is written before a frame exists, which is why finish() insists on exactly this
  // many.
  put32(head, static_cast<std::uint32_t>(frameCount));
  put32(head, static_cast<std::uint32_t>(std::max(loops, 0)));
  chunk(out_, "acTL", head);
}

// Every check comes before the first write, so a rejected frame leaves the output and the sequence
// number as they were.
void ApngWriter::writeControl(const ApngFrame& f) {
  if (writing()) throw std::logic_error("an animated PNG's frame was begun before the last one was written");
  const int i = added_;
  if (i >= frameCount_)
    throw std::invalid_argument("an animated PNG of " + std::to_string(frameCount_) +
                                " frames was given another");
  // The first frame's data becomes the file's plain IDAT image, whose size is the one in IHDR.
  if (i == 0 && (f.x != 0 || f.y != 0 || f.image.width() != width_ || f.image.height() != height_))
    throw std::invalid_argument("an animated PNG's first frame must cover its whole canvas");
  if (f.image.empty() || f.x < 0 || f.y < 0 || f.x + f.image.width() > width_ ||
      f.y + f.image.height() > height_)
    throw std::invalid_argument("frame " + std::to_string(i) +
                                " of an animated PNG reaches outside its canvas");
  // Both parts of the delay are stored in 16 bits, hence the limit of 65535.
  if (f.delayNum < 0 || f.delayDen <= 0 || f.delayNum > 65535 || f.delayDen > 65535)
    throw std::invalid_argument("frame " + std::to_string(i) + " of an animated PNG has a bad delay");
  std::vector<std::uint8_t> head;
  // fcTL and fdAT chunks share one numbering. With two frames of one IDAT each it runs: fcTL 0,
  // IDAT (unnumbered), fcTL 1, fdAT 2.
  put32(head, sequence_++);
  put32(head, static_cast<std::uint32_t>(f.image.width()));
  put32(head, static_cast<std::uint32_t>(f.image.height()));
  put32(head, static_cast<std::uint32_t>(f.x));
  put32(head, static_cast<std::uint32_t>(f.y));
  put16(head, static_cast<std::uint16_t>(f.delayNum));
  put16(head, static_cast<std::uint16_t>(f.delayDen));
  head.push_back(0);                        // dispose: none, the next frame starts from this one
  head.push_back(f.over && i > 0 ? 1 : 0);  // blend: over, or source
  chunk(out_, "fcTL", head);
}

void ApngWriter::begin(ApngFrame f) {
  writeControl(f);
  // The encoder reads the frame's pixels where the writer keeps them.
  pending_ = std::make_unique<Image>(std::move(f.image));
  // The image sits on the heap, so its address stays the same when the writer itself is moved
  // during encoding.
  encoder_ = std::make_unique<PngStepEncoder>(*pending_, options_);
}

void ApngWriter::step() {
  if (!writing()) return;
  encoder_->step();
  // The step that completes the encoder also copies the data into the file and drops the encoder,
  // which turns writing() false.
  if (encoder_->done()) writeData(encoder_->finish());
}

void ApngWriter::add(const ApngFrame& f) {
  writeControl(f);
  writeData(encodePng(f.image, options_));
}

void ApngWriter::writeData(const std::vector<std::uint8_t>& png) {
  const int i = added_;
  std::vector<std::uint8_t> head;
  // Just the IDAT chunks are taken over. The frame's own IHDR and IEND are left behind, since the
  // animation has its own.
  eachChunk(png, "our PNG writer", [&](std::string_view type, std::span<const std::uint8_t> data) {
    if (type != "IDAT") return;
    // Frame 0 keeps the IDAT type and gets no sequence number, so a viewer that knows nothing of
    // animation finds a normal picture.
    if (i == 0) {
      chunk(out_, "IDAT", data);
      return;
    }
    // Each IDAT turns into one fdAT: the next sequence number, then the same compressed bytes.
    head.clear();
    put32(head, sequence_++);
    chunk(out_, "fdAT", head, data);
  });
  // The encoder goes before the image it reads from. After add() both are already null.
  encoder_.reset();
  pending_.reset();
  ++added_;
}

ApngWriter::~ApngWriter() = default;
ApngWriter::ApngWriter(ApngWriter&&) noexcept = default;
ApngWriter& ApngWriter::operator=(ApngWriter&&) noexcept = default;

std::vector<std::uint8_t> ApngWriter::finish() {
  if (writing()) throw std::logic_error("an animated PNG was finished while a frame was being written");
  if (added_ != frameCount_)
    throw std::invalid_argument("an animated PNG of " + std::to_string(frameCount_) + " frames was given " +
                                std::to_string(added_));
  chunk(out_, "IEND", {});
  // One past the count blocks both ways on: with 3 frames it becomes 4, so another frame fails the
  // check in writeControl and a second finish() fails the comparison above.
  added_ = frameCount_ + 1;  // nothing more
  return std::move(out_);
}

std::vector<std::uint8_t> encodeApng(int width, int height, std::span<const ApngFrame> frames, int loops,
                                     PngOptions options) {
  if (frames.empty()) throw std::invalid_argument("an animated PNG needs at least one frame");
  ApngWriter writer(width, height, static_cast<int>(frames.size()), loops, options);
  for (const ApngFrame& f : frames)
    writer.add(f);
  return writer.finish();
}

ApngPlayback decodeApng(std::span<const std::uint8_t> bytes, std::string_view name) {
  // Each frame is made into a PNG of its own (the file's header with the frame's size, its data) and read
  // by the PNG reader, then composed onto the canvas.
  ApngPlayback playback;
  std::vector<std::uint8_t> ihdr;
  struct Control {
    int w = 0, h = 0, x = 0, y = 0;
    double delay = 0;
    bool over = false;
  };
  Control control;
  bool haveControl = false;
  // Compressed bytes of the current frame, joined from as many chunks as it was split into.
  std::vector<std::uint8_t> data;
  Image canvas;
  auto finishFrame = [&] {
    // The first fcTL has no frame before it to finish.
    if (!haveControl) return;
    std::vector<std::uint8_t> png(kSignature, kSignature + 8);
    // Bit depth, colour type and the other settings stay the file's; the loop overwrites the first
    // eight bytes, width and height, most significant byte first.
    std::vector<std::uint8_t> head(ihdr);
    for (int k = 0; k < 4; ++k) {
      head[static_cast<std::size_t>(k)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(control.w) >> (24 - 8 * k));
      head[static_cast<std::size_t>(4 + k)] =
          static_cast<std::uint8_t>(static_cast<std::uint32_t>(control.h) >> (24 - 8 * k));
    }
    chunk(png, "IHDR", head);
    chunk(png, "IDAT", data);
    chunk(png, "IEND", {});
    const Image frame = decodePng(png, name);
    if (control.x + frame.width() > canvas.width() || control.y + frame.height() > canvas.height())
      throw std::runtime_error(std::string(name) + ": a frame reaches outside the canvas");
    for (int y = 0; y < frame.height(); ++y)
      for (int x = 0; x < frame.width(); ++x) {
        const Rgba8 s = frame.pixel(x, y);
        // An opaque pixel gives the same result blended or copied, so it takes the plain branch.
        if (control.over && s.a != 255) {
          if (s.a == 0) continue;
          const Rgba8 d = canvas.pixel(control.x + x, control.y + y);
          const unsigned a = s.a, keep = 255 - s.a;
          // Example: red 200 at alpha 128 over an opaque red 100 has keep 127, outA 128 + 127 =
          // 255, and red (25600 + 12700) / 255 = 150. Over a fully transparent pixel outA is 128
          // and red stays 200.
          const unsigned outA = a + d.a * keep / 255;
          auto mix = [&](unsigned sc, unsigned dc) {
            return static_cast<std::uint8_t>(outA ? (sc * a + dc * d.a * keep / 255) / outA : 0);
          };
          canvas.setPixel(control.x + x, control.y + y,
                          {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), static_cast<std::uint8_t>(outA)});
        } else {
          canvas.setPixel(control.x + x, control.y + y, s);
        }
      }
    // Stores a copy; the canvas itself is kept, and the next frame is drawn on top of it.
    playback.frames.push_back(canvas);
    playback.delays.push_back(control.delay);
    data.clear();
    haveControl = false;
  };
  eachChunk(bytes, name, [&](std::string_view type, std::span<const std::uint8_t> body) {
    if (type == "IHDR") {
      if (body.size() != 13) throw std::runtime_error(std::string(name) + ": a bad IHDR chunk");
      ihdr.assign(body.begin(), body.end());
      playback.width = static_cast<int>(get32(body, 0));
      playback.height = static_cast<int>(get32(body, 4));
      // The size is checked before a canvas of that size is allocated.
      checkPictureSize(std::string(name), static_cast<std::uint64_t>(playback.width),
                       static_cast<std::uint64_t>(playback.height));
      canvas = Image(playback.width, playback.height);
    } else if (type == "fcTL") {
      if (body.size() != 26 || ihdr.empty())
        throw std::runtime_error(std::string(name) + ": a bad fcTL chunk");
      // Must run before `control` is overwritten, because the frame being closed still needs its
      // old size, place and delay.
      finishFrame();
      control.w = static_cast<int>(get32(body, 4));
      control.h = static_cast<int>(get32(body, 8));
      control.x = static_cast<int>(get32(body, 12));
      control.y = static_cast<int>(get32(body, 16));
      const unsigned num = static_cast<unsigned>(body[20]) << 8 | body[21];
      const unsigned den = static_cast<unsigned>(body[22]) << 8 | body[23];
      // A denominator of 0 stands for hundredths of a second: 5 / 0 gives 0.05.
      control.delay = static_cast<double>(num) / (den ? den : 100);
      control.over = body[25] == 1;
      haveControl = true;
    } else if (type == "IDAT" && haveControl) {
      // An IDAT with no fcTL before it is a still picture outside the animation and is passed
      // over.
      data.insert(data.end(), body.begin(), body.end());
    } else if (type == "fdAT") {
      if (body.size() < 4) throw std::runtime_error(std::string(name) + ": a bad fdAT chunk");
      // The first four bytes are the sequence number, which is not part of the compressed data.
      data.insert(data.end(), body.begin() + 4, body.end());
    }
  });
  // No further fcTL follows the last frame to close it.
  finishFrame();
  if (playback.frames.empty()) throw std::runtime_error(std::string(name) + ": not an animated PNG");
  return playback;
}

}  // namespace engine
