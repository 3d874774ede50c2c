#include "platform/decimal.hpp"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether `text` is all one number of `form` (see the header).
bool wellFormed(std::string_view text, DecimalForm form) {
  std::size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  std::size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) {
    ++i;
    ++digits;
  }
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++digits;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E') && form == DecimalForm::General) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t exponent = 0;
    while (i < text.size() && isDigit(text[i])) {
      ++i;
      ++exponent;
    }
    if (exponent == 0) return false;
  }
  return i == text.size();
}

// The C library reads the decimal point of the C locale; a program that set another would see ',' there, so
// the '.' is given as that locale's point.
std::string inCLocaleForm(std::string_view text) {
  std::string s(text);
  const char* point = std::localeconv()->decimal_point;
  if (point && point[0] != '.' && point[0] != '\0' && point[1] == '\0')
    for (char& c : s)
      if (c == '.') c = point[0];
  return s;
}

template <class T, class Convert>
bool parse(std::string_view text, T& out, DecimalForm form, Convert convert) {
  if (!wellFormed(text, form)) return false;
  const std::string s = inCLocaleForm(text);
  char* end = nullptr;
  errno = 0;
  const T value = convert(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return false;
  // Out of range: too large (infinite), or so small it came out as zero. A tiny value that still reads as
  // itself (subnormal) is kept.
  if (errno == ERANGE && (std::isinf(value) || value == T(0))) return false;
  if (!std::isfinite(value)) return false;
  out = value;
  return true;
}

}  // namespace

bool parseDecimal(std::string_view text, float& out, DecimalForm form) {
  return parse(text, out, form, [](const char* s, char** end) { return std::strtof(s, end); });
}

bool parseDecimal(std::string_view text, double& out, DecimalForm form) {
  return parse(text, out, form, [](const char* s, char** end) { return std::strtod(s, end); });
}

}  // namespace engine
