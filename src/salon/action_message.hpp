// Action messages: the "|"-separated records of "/"-separated fields that the salon's animation events carry,
// and the number rules and command table that the interpreter and the content linter share.
//
//   for (const std::string& record : splitMessage(msg, "|")) {
//     if (record.empty()) continue;
//     std::vector<std::string> fields = splitMessage(record, "/");
//     const ActionCommand* cmd = findActionCommand(fields[0]);   // nullptr: an unknown keyword does nothing
//   }
//   std::optional<int> idx = parseActionInt("-1");               // whole string, signed 32-bit decimal
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nail {

// Splits `text` at every character of `separators`, keeping empty pieces ("a//b" gives "a", "", "b"; "" gives
// one empty piece).
std::vector<std::string> splitMessage(std::string_view text, std::string_view separators);

// An integer field: optional '-' and decimal digits, the whole text, within signed 32 bits; nullopt
// otherwise.
std::optional<int> parseActionInt(std::string_view text);
// A decimal number field ("5", "2.5", "-0.5"), the whole text, finite; nullopt otherwise.
std::optional<float> parseActionNumber(std::string_view text);

// One command of the salon's action messages.
struct ActionCommand {
  // Field 0 of the record, compared exactly.
  std::string_view keyword;
  // The least number of fields the command reads (field 0 included).
  int needs;
};

// Every command, in the order the interpreter tests them.
std::span<const ActionCommand> actionCommands();
// The command whose keyword is `keyword`, or nullptr.
const ActionCommand* findActionCommand(std::string_view keyword);
// The controller operations a "func" record may name (field 1).
std::span<const std::string_view> funcOperations();

// Object index 30 in a record with a child name looks the child up under the main canvas.
inline constexpr int kCanvasIndex = 30;
// Object index -1 in a record with a child name looks the child up in the whole scene.
inline constexpr int kSceneIndex = -1;

}  // namespace nail
