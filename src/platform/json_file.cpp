#include "platform/json_file.hpp"

#include <cstdio>
#include <cstring>

#include "platform/errors.hpp"

namespace engine {

namespace {

// The length of the valid UTF-8 sequence that starts at `i` (1 to 4), or 0 when the bytes there are not one:
// a stray continuation byte, a sequence cut short, an overlong form, a surrogate or a code point beyond
// U+10FFFF.
std::size_t utf8Length(std::string_view text, std::size_t i) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (at(i + 1) < low || at(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
  return length;
}

ContentError textError(const std::string& name, std::string_view text, std::size_t offset,
                       const std::string& what) {
  return ContentError(name + ":" + lineAndColumn(text, offset) + ": " + what);
}

// The message of a text that does not parse. The parser refuses every byte that is not UTF-8 (inside strings
// it checks each character; outside them no such byte is valid JSON), so the text is only looked at for one
// when it has failed, up to where the parser stopped: a start that reads every text (the texts of every
// locale) pays nothing for it. Otherwise nlohmann's message, which names its own line and column and its
// error number ("[json.exception.parse_error.101] parse error at line 1, column 5: syntax error ..."), is
// given with them in front as every other content message is. `position` is one past the byte where the
// parser stopped; a number too large for a double ("4E451") is as bad as a syntax error.
ContentError parseFailure(const std::string& name, std::string_view text, std::size_t position,
                          std::string what) {
  for (std::size_t i = 0; i < position && i < text.size();) {
    const std::size_t length = utf8Length(text, i);
    if (length == 0) {
      char byte[8];
      std::snprintf(byte, sizeof byte, "0x%02x", static_cast<unsigned char>(text[i]));
      return textError(name, text, i, std::string("not UTF-8 text (byte ") + byte + ")");
    }
    i += length;
  }
  std::size_t offset = position == 0 ? 0 : position - 1;
  if (const std::size_t syntax = what.find("syntax error"); syntax != std::string::npos) {
    what = what.substr(syntax);
  } else if (const std::size_t tag = what.find("] ");
             what.rfind("[json.", 0) == 0 && tag != std::string::npos) {
    what = what.substr(tag + 2);
    // An overflow is found past the number and the character after it: point at the number itself.
    const std::size_t open = what.find('\''), close = what.rfind('\'');
    if (open != std::string::npos && close > open) {
      const std::size_t start = text.rfind(what.substr(open + 1, close - open - 1), position);
      if (start != std::string_view::npos) offset = start;
    }
  }
  // The parser quotes what it last read, which may stop inside a character.
  return textError(name, text, offset, printableUtf8(what));
}

// Finds where a document parse failed with an error that does not carry its place (a number overflow): the
// same text read again as events, which are told the place of every error.
class ErrorPlace final : public JsonEvents {
 public:
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool key(string_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_object() override { return true; }
  bool end_array() override { return true; }
};

}  // namespace

std::string printableUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = utf8Length(text, i)) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[i]));
    out += escaped;
    ++i;
  }
  return out;
}

bool JsonEvents::parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& e) {
  failed_ = true;
  position_ = position;
  what_ = e.what();
  return false;
}

Json parseJsonText(const std::string& text, const std::string& name) {
  checkJsonNesting(text, name);
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw parseFailure(name, text, e.byte, e.what());
  } catch (const Json::exception& e) {
    // The events meet the same error and report it with its place.
    ErrorPlace place;
    parseJsonText(text, name, place);
    throw parseFailure(name, text, 0, e.what());
  }
}

void parseJsonText(const std::string& text, const std::string& name, JsonEvents& events) {
  checkJsonNesting(text, name);
  events.failed_ = false;
  Json::sax_parse(text, &events);
  if (events.failed_) throw parseFailure(name, text, events.position_, events.what_);
}

namespace {

// The file's text, its messages naming it `name`.
std::string readJsonText(const std::string& path, const std::string& name) {
  try {
    return readBoundedFile(path, kMaxJsonFileBytes, "JSON file");
  } catch (const ContentError& e) {
    if (name == path) throw;
    std::string what = e.what();
    if (what.rfind(path, 0) == 0) what = name + what.substr(path.size());
    throw ContentError(what);
  }
}

}  // namespace

Json readJsonFile(const std::string& path) {
  return readJsonFile(path, path);
}

Json readJsonFile(const std::string& path, const std::string& name) {
  return parseJsonText(readJsonText(path, name), name);
}

void readJsonFile(const std::string& path, JsonEvents& events) {
  parseJsonText(readJsonText(path, path), path, events);
}

}  // namespace engine
