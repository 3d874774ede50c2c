// The checked reading of JSON objects every content loader uses (scenes and their components, animations,
// animator controllers, skeletons, the sound table, the locale list, the texts): an object's shape with its
// unknown fields refused, its fields looked up and their values converted. Every failure is a ContentError
// "<place>: <what>", the place naming the file and the field path ("scenes/A.json: objects[0].components[1]",
// "anim/hand.json: clip 'wave': tracks[0]"), the message quoting the value; json_file.hpp reads the file.
//
// clang-format off
//   using namespace engine::json_fields;
//   checkObject(value, "hand.json: clips[0]", "a clip", {"name", "length"});
//   float length = toFloat(required(value, "length", place), place, "'length'");
//   if (const Json* loop = field(value, "loop")) clip.loop = toBool(*loop, place, "'loop'");
// clang-format on
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/json_file.hpp"

namespace engine::json_fields {

// Throws ContentError(place + ": " + what).
[[noreturn]] void fail(const std::string& place, const std::string& what);
// A JSON value as a short quote for messages (at most 40 bytes, cut between characters).
std::string quote(const Json& value);
// Checks that `value` is an object holding only the `allowed` fields; `what` names it in the message:
// "<place>: a clip must be a JSON object, got 3", "<place>: unknown field 'x' (expected: name, length)".
void checkObject(const Json& value, const std::string& place, std::string_view what,
                 std::span<const std::string_view> allowed);
inline void checkObject(const Json& value, const std::string& place, std::string_view what,
                        std::initializer_list<std::string_view> allowed) {
  checkObject(value, place, what, std::span<const std::string_view>(allowed.begin(), allowed.size()));
}
// Fails with checkObject's message for the field `key` that is not one of `expected` ("name, length").
[[noreturn]] void unknownField(const std::string& place, std::string_view key, const std::string& expected);
// The field `key` of `object`, or nullptr when it is absent.
const Json* field(const Json& object, const char* key);
// The field `key` of `object`; fails "<place>: 'key' is missing" when it is absent.
const Json& required(const Json& object, const char* key, const std::string& place);
// A finite number within float range.
float toFloat(const Json& value, const std::string& place, const std::string& what);
std::string toString(const Json& value, const std::string& place, const std::string& what);
bool toBool(const Json& value, const std::string& place, const std::string& what);

}  // namespace engine::json_fields
