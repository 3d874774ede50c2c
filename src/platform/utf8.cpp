/*
 * Measures UTF-8 sequences and uses that one test both to check whole texts and to make them
 * printable. utf8SequenceAt does the decoding; validUtf8 and printableText walk a text by the
 * lengths it returns.
 */
#include "platform/utf8.hpp"

#include <cstdint>

namespace engine {

// Reads text[i] unchecked, so i must be below text.size().
std::size_t utf8SequenceAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  std::size_t extra = 0;
  std::uint32_t min = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3, min = 0x10000;
  } else {
    return 0;
  }
  if (i + extra >= text.size()) return 0;
  // The lead byte carries 5, 4 or 3 bits of the code for 1, 2 or 3 further bytes: 0xC3 0xA9 gives
  // 3, then (3 << 6) | 0x29 = 0xE9.
  std::uint32_t code = c & (0x3Fu >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return extra + 1;
}

bool validUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = utf8SequenceAt(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void appendByteEscape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  const char escaped[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  out.append(escaped, sizeof escaped);
}

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8SequenceAt(text, i);
    if (n == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
      appendByteEscape(out, c);
      // Moves on by one byte only, so a valid sequence right after a bad byte is still found.
      ++i;
    } else {
      out.append(text.substr(i, n));
      i += n;
    }
  }
  return out;
}

}  // namespace engine
