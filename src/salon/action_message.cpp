/*
 * Cuts action messages into fields, reads numbers from them under strict rules, and holds the
 * fixed tables of command keywords and func operations. A number field either parses as a whole or
 * gives nullopt, so a caller never gets a partial value. The tables are constants, so pointers and
 * spans into them stay valid for the whole run.
 */
#include "salon/action_message.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace nail {

std::vector<std::string> splitMessage(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (separators.find(text[i]) == std::string_view::npos) continue;
    pieces.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  // The last piece has no separator after it; when the text ends in one, start equals text.size()
  // and this piece is empty.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::optional<int> parseActionInt(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // from_chars stops at the first character it cannot use, so "12a" leaves ptr at the 'a' and is
  // refused; a value beyond 32 bits sets ec.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<float> parseActionNumber(std::string_view text) {
  // Only plain decimal text: from_chars would also take "inf", "nan" and hexadecimal-looking forms.
  for (char ch : text)
    if (!(ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'))) return std::nullopt;
  // The character test lets a second '.' through; "1.2.3" then parses as 1.2 and fails because ptr
  // is not at the end.
  float value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

namespace {

constexpr std::array<ActionCommand, 12> kCommands = {{
    {"delay", 2},
    {"aniend", 1},
    {"nextani", 3},
    {"exeani", 3},
    {"guide", 6},
    {"show", 3},
    {"hide", 3},
    {"paint", 1},
    {"func", 2},
    {"changeBG", 2},
    {"snd", 5},
    {"result", 1},
}};

constexpr std::array<std::string_view, 8> kFuncs = {
    "showObject", "hideObject", "showPopup",       "hidePopup",
    "PopupAni",   "FingerEnd",  "dryerHideObject", "dryerShowObject",
};

}  // namespace

std::span<const ActionCommand> actionCommands() {
  return kCommands;
}

const ActionCommand* findActionCommand(std::string_view keyword) {
  for (const ActionCommand& c : kCommands)
    if (c.keyword == keyword) return &c;
  return nullptr;
}

std::span<const std::string_view> funcOperations() {
  return kFuncs;
}

}  // namespace nail
