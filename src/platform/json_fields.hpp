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
// What is wrong with `value` as an object holding only the `allowed` fields, "" when nothing is; `what` names
// it: "a clip must be a JSON object, got 3", "unknown field 'x' (expected: name, length)". For a reader that
// works out its place only when it has something to report (a scene's place is built from its path).
std::string objectProblem(const Json& value, std::string_view what,
                          std::span<const std::string_view> allowed);
// Fails "<place>: <objectProblem>" when there is a problem.
void checkObject(const Json& value, const std::string& place, std::string_view what,
                 std::span<const std::string_view> allowed);
inline void checkObject(const Json& value, const std::string& place, std::string_view what,
                        std::initializer_list<std::string_view> allowed) {
  checkObject(value, place, what, std::span<const std::string_view>(allowed.begin(), allowed.size()));
}
// objectProblem's message for the field `key` that is not one of `expected` ("name, length").
std::string unknownField(std::string_view key, const std::string& expected);
// required's message for the field `key` that is absent: "'key' is missing".
std::string missing(std::string_view key);
// The field `key` of `object`, or nullptr when it is absent.
const Json* field(const Json& object, const char* key);
// The field `key` of `object`; fails "<place>: 'key' is missing" when it is absent.
const Json& required(const Json& object, const char* key, const std::string& place);
// A finite number within float range.
float toFloat(const Json& value, const std::string& place, const std::string& what);
std::string toString(const Json& value, const std::string& place, const std::string& what);
bool toBool(const Json& value, const std::string& place, const std::string& what);

}  // namespace engine::json_fields
