// Checked reading of authored JSON fields, shared by the content loaders (animation clips, skeletons). Every
// failure is a ContentError "<place>: <what>" naming the field and quoting the value.
//
// clang-format off
//   using namespace engine::json_fields;
//   checkObject(value, "clips[0]", "a clip", {"name", "length"});
//   float length = toFloat(required(value, "length", "clips[0]"), "clips[0]", "'length'");
//   if (const nlohmann::json* loop = field(value, "loop")) clip.loop = toBool(*loop, "clips[0]", "'loop'");
// clang-format on
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::json_fields {

// Throws ContentError(place + ": " + what).
[[noreturn]] void fail(const std::string& place, const std::string& what);
// A JSON value as a short quote for messages (at most 40 characters).
std::string quote(const nlohmann::json& value);
// Checks that `value` is an object holding only the `allowed` fields; `what` names it in the message.
void checkObject(const nlohmann::json& value, const std::string& place, std::string_view what,
                 std::initializer_list<std::string_view> allowed);
// The field `key` of `object`, or nullptr when it is absent.
const nlohmann::json* field(const nlohmann::json& object, const char* key);
// The field `key` of `object`; fails when it is absent.
const nlohmann::json& required(const nlohmann::json& object, const char* key, const std::string& place);
// A finite number within float range.
float toFloat(const nlohmann::json& value, const std::string& place, const std::string& what);
std::string toString(const nlohmann::json& value, const std::string& place, const std::string& what);
bool toBool(const nlohmann::json& value, const std::string& place, const std::string& what);

// The JSON document in the file at `path` (at most kMaxJsonFileBytes, nesting at most kMaxJsonDepth); `what`
// names the file in messages ("stage catalogue"). Throws ContentError naming the file, and for a syntax error
// the place and why.
nlohmann::json readJsonFile(const std::string& path, std::string_view what);

}  // namespace engine::json_fields
