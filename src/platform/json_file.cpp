#include "platform/json_file.hpp"

#include <cstring>

#include "platform/errors.hpp"
#include "platform/utf8.hpp"

namespace engine {

namespace {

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
    const std::size_t length = utf8SequenceAt(text, i);
    if (length == 0) {
      // Written as the log and the trace write such a byte.
      std::string what = "not UTF-8 text (byte ";
      appendByteEscape(what, static_cast<unsigned char>(text[i]));
      return textError(name, text, i, what + ")");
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
  return textError(name, text, offset, printableText(what));
}

}  // namespace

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
    // The same text read again as events, which are told the place of every error.
    IgnoredEvents place;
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
