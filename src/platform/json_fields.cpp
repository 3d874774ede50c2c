/*
 * Checks the shape and types of parsed JSON values and turns a mismatch into a ContentError. The
 * throwing helpers end in fail(), while objectProblem(), unknownField() and missing() only build
 * the text, so a caller can add the place later.
 */
#include "platform/json_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/content_limits.hpp"
#include "platform/errors.hpp"

namespace engine::json_fields {

void fail(const std::string& place, const std::string& what) {
  throw ContentError(place + ": " + what);
}

std::string quote(const Json& value) {
  std::string text = value.dump();
  if (text.size() <= 40) return text;
  // Cut before a character's continuation bytes, so that the quote stays UTF-8.
  std::size_t cut = 37;
  // The limit of 40 bytes is 37 plus the three dots. If a two-byte character fills bytes 36 and
  // 37, byte 37 is a continuation byte, so the cut moves back to 36 and drops the whole character.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return text.substr(0, cut) + "...";
}

std::string objectProblem(const Json& value, std::string_view what,
                          std::span<const std::string_view> allowed) {
  if (!value.is_object()) return std::string(what) + " must be a JSON object, got " + quote(value);
  // Stops at the first unknown key, so one message names one field, followed by the full list of
  // allowed names.
  for (auto it = value.begin(); it != value.end(); ++it)
    if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end()) {
      std::string names;
      for (std::string_view name : allowed)
        names += (names.empty() ? "" : ", ") + std::string(name);
      return unknownField(it.key(), names);
    }
  return {};
}

void checkObject(const Json& value, const std::string& place, std::string_view what,
                 std::span<const std::string_view> allowed) {
  if (std::string problem = objectProblem(value, what, allowed); !problem.empty()) fail(place, problem);
}

std::string unknownField(std::string_view key, const std::string& expected) {
  return "unknown field '" + std::string(key) + "' (expected: " + expected + ")";
}

std::string missing(std::string_view key) {
  return "'" + std::string(key) + "' is missing";
}

// A field holding JSON null is present and gives a non-null pointer. The pointer leads into
// `object`, so it must not outlive it.
const Json* field(const Json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const Json& required(const Json& object, const char* key, const std::string& place) {
  const Json* value = field(object, key);
  if (!value) fail(place, missing(key));
  return *value;
}

float toFloat(const Json& value, const std::string& place, const std::string& what) {
  if (!value.is_number()) fail(place, what + " must be a number, got " + quote(value));
  const double number = value.get<double>();
  // The range is checked before narrowing, because converting a double beyond float's range is
  // undefined behaviour: 1e39 is a valid double but fails here.
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
    fail(place, what + " is out of range: " + quote(value));
  return static_cast<float>(number);
}

std::string toString(const Json& value, const std::string& place, const std::string& what) {
  if (!value.is_string()) fail(place, what + " must be a string, got " + quote(value));
  return value.get<std::string>();
}

// Nothing is coerced: 1 and "true" both fail.
bool toBool(const Json& value, const std::string& place, const std::string& what) {
  if (!value.is_boolean()) fail(place, what + " must be true or false, got " + quote(value));
  return value.get<bool>();
}

}  // namespace engine::json_fields
