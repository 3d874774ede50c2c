// A picture file of a few bytes cannot make the decoder take memory it does not hold: a chunk that claims
// more bytes than the file has left is refused before the PNG library allocates (and clears) a buffer of the
// claimed size.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/image.hpp"

namespace {

std::vector<std::uint8_t> be32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
          static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// A chunk of `kind` holding `data` whose length field says `claimed`, with the checksum of what it holds.
std::vector<std::uint8_t> chunk(const std::string& kind, const std::vector<std::uint8_t>& data,
                                std::uint32_t claimed) {
  std::vector<std::uint8_t> out = be32(claimed);
  out.insert(out.end(), kind.begin(), kind.end());
  out.insert(out.end(), data.begin(), data.end());
  std::vector<std::uint8_t> summed(kind.begin(), kind.end());
  summed.insert(summed.end(), data.begin(), data.end());
  const std::vector<std::uint8_t> crc =
      be32(static_cast<std::uint32_t>(crc32(0, summed.data(), summed.size())));
  out.insert(out.end(), crc.begin(), crc.end());
  return out;
}

// The process's largest resident size so far, in KiB.
long peakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST(PngChunks, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeItsBufferIsTaken) {
  const std::vector<std::uint8_t> picture = engine::encodePng(engine::Image(3, 2));
  // Where the chunk goes: after IHDR (8 bytes of signature, 25 of IHDR).
  const std::size_t afterHeader = 33;
  struct Case {
    const char* name;
    std::vector<std::uint8_t> inserted;  // after IHDR
    std::vector<std::uint8_t> appended;  // after IEND
    bool decodes;
  };
  const std::vector<Case> cases = {
      {"the picture as written", {}, {}, true},
      {"bytes after its end", {}, {'j', 'u', 'n', 'k'}, true},
      {"a text chunk as long as it says", chunk("tEXt", {'k', 0, 'v'}, 3), {}, true},
      {"a text chunk claiming 1 GiB", chunk("tEXt", {'k', 0, 'v'}, 1u << 30), {}, false},
      {"an unknown chunk claiming 2 GiB", chunk("prVt", {1, 2, 3}, 0x7FFFFFFFu), {}, false},
      {"a text chunk claiming one byte more than the file holds", chunk("tEXt", {'k', 0, 'v'}, 4), {}, false},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> file(picture.begin(), picture.begin() + afterHeader);
    file.insert(file.end(), c.inserted.begin(), c.inserted.end());
    // A chunk claiming more than it holds swallows the rest of the file.
    if (c.decodes || c.inserted.empty())
      file.insert(file.end(), picture.begin() + afterHeader, picture.end());
    file.insert(file.end(), c.appended.begin(), c.appended.end());
    const long before = peakKiB();
    try {
      const engine::Image image = engine::decodePng(file, "claims.png");
      EXPECT_TRUE(c.decodes) << c.name;
      EXPECT_EQ(image.width(), 3) << c.name;
    } catch (const std::runtime_error& e) {
      EXPECT_FALSE(c.decodes) << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), "PNG 'claims.png' is damaged: read beyond end of data") << c.name;
    }
    // Nothing near the claimed size was taken.
    EXPECT_LT(peakKiB() - before, 64 * 1024) << c.name;
  }
}
