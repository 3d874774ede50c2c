// Text whose bytes came from outside (a file's contents quoted in an error, a path): UTF-8 checked byte by
// byte, so the trace and the log can write it whatever it holds.
//
//   std::size_t n = engine::utf8SequenceAt(text, i);   // 0: the byte at i starts no valid sequence
//   std::string shown = engine::printableText(message);  // "locales.json: last read: '\xff'"
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

// The length (1 to 4) of the valid UTF-8 sequence starting at byte `i` of `text`; 0 when the byte there
// starts none (a stray continuation byte, an overlong form, a surrogate, a cut-off sequence).
std::size_t utf8SequenceAt(std::string_view text, std::size_t i);

// Whether all of `text` is valid UTF-8.
bool validUtf8(std::string_view text);

// `text` with each byte that is not valid UTF-8 and each control character other than a tab written as
// "\xNN" (lower-case hex), so a log line is one line of readable text.
std::string printableText(std::string_view text);

// Appends "\xNN" for `byte` to `out`.
void appendByteEscape(std::string& out, unsigned char byte);

}  // namespace engine
