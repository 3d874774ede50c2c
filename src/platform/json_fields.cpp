#include "platform/json_fields.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/content_limits.hpp"
#include "platform/errors.hpp"

namespace engine::json_fields {

using json = nlohmann::json;

void fail(const std::string& place, const std::string& what) {
  throw ContentError(place + ": " + what);
}

std::string quote(const json& value) {
  std::string text = value.dump();
  return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

void checkObject(const json& value, const std::string& place, std::string_view what,
                 std::initializer_list<std::string_view> allowed) {
  if (!value.is_object()) fail(place, std::string(what) + " must be a JSON object, got " + quote(value));
  for (const auto& item : value.items())
    if (std::find(allowed.begin(), allowed.end(), item.key()) == allowed.end()) {
      std::string names;
      for (std::string_view name : allowed)
        names += (names.empty() ? "" : ", ") + std::string(name);
      fail(place, "unknown field '" + item.key() + "' (expected: " + names + ")");
    }
}

const json* field(const json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const json& required(const json& object, const char* key, const std::string& place) {
  const json* value = field(object, key);
  if (!value) fail(place, std::string("'") + key + "' is missing");
  return *value;
}

float toFloat(const json& value, const std::string& place, const std::string& what) {
  if (!value.is_number()) fail(place, what + " must be a number, got " + quote(value));
  const double number = value.get<double>();
  if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max())
    fail(place, what + " is out of range: " + quote(value));
  return static_cast<float>(number);
}

std::string toString(const json& value, const std::string& place, const std::string& what) {
  if (!value.is_string()) fail(place, what + " must be a string, got " + quote(value));
  return value.get<std::string>();
}

bool toBool(const json& value, const std::string& place, const std::string& what) {
  if (!value.is_boolean()) fail(place, what + " must be true or false, got " + quote(value));
  return value.get<bool>();
}

namespace {

// The library's message without its "[json.exception.parse_error.101] " tag.
std::string withoutTag(std::string why) {
  if (std::size_t tag = why.find("] "); why.rfind("[json.", 0) == 0 && tag != std::string::npos)
    why = why.substr(tag + 2);
  return why;
}

}  // namespace

json readJsonFile(const std::string& path, std::string_view what) {
  const std::string text = readBoundedFile(path, kMaxJsonFileBytes, what);
  checkJsonNesting(text, path);
  try {
    return json::parse(text.begin(), text.end());
  } catch (const json::parse_error& e) {
    throw ContentError(path + ": not valid JSON: " + withoutTag(e.what()));
  } catch (const json::exception& e) {
    // A number too large for a double ("4E451") is not a syntax error but is as bad.
    throw ContentError(path + ": not valid JSON: " + withoutTag(e.what()));
  }
}

}  // namespace engine::json_fields
