// Action messages: the "|"-separated records of "/"-separated fields that animation events carry, and the one
// parser that turns a record into a typed record of its command. The salon's interpreter runs the typed
// records, the content linter checks them, and the stage selection reads the same format with its own,
// smaller command table.
//
//   for (const std::string& text : splitMessage(msg, "|")) {
//     if (text.empty()) continue;
//     ParsedRecord<SalonRecord> r = parseSalonRecord(text);
//     if (!r.error.empty()) ...;                      // "too few fields: 'nextani' needs 3, the record has
//     2" if (auto* play = std::get_if<PlayRecord>(&r.record)) ...;
//   }
//   std::optional<int> idx = parseActionInt("-1");   // whole string, signed 32-bit decimal
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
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

// --- Typed records shared by both command tables ---

// Any keyword that its table does not have: it does nothing.
struct UnknownRecord {
  std::string keyword;
};
// "delay/T/...": waits T tenths of a second, then runs the deferred action written in the same record.
struct DelayRecord {
  // The whole record, field 0 included; kept as the controller's listDelay.
  std::vector<std::string> fields;
  // The wait, in tenths of a second; nullopt when the record failed before it.
  std::optional<float> tenths;
};
// "aniend": the running intro or pause is over.
struct AniEndRecord {};

// --- The salon's commands ---

// The object index that, with a child name, looks the child up under the main canvas.
inline constexpr int kCanvasIndex = 30;
// The object index that, with a child name, looks the child up in the whole scene.
inline constexpr int kSceneIndex = -1;

// Where an object index O and a child name C look for their node.
enum class NodeScope {
  Entry,        // mainObjects[O] itself (C empty)
  UnderEntry,   // the first node named C in mainObjects[O]'s subtree
  UnderCanvas,  // the first node named C under the main canvas (O 30)
  Scene,        // the first active node named C in the scene (O -1)
};
// Where a child name is looked up for the object index O: under the canvas (30), in the scene (-1), else
// under mainObjects[O].
NodeScope childScope(int index);
// The scope of (O, C) in an immediate record: mainObjects[O] itself for an empty C, else childScope(O).
NodeScope nodeScope(int index, const std::string& child);
// The scope of (O, C) in a deferred action: C is always looked up and 30 is a plain index.
NodeScope deferredNodeScope(int index);

// "nextani/O/C/S" and "exeani/O/C/S": plays S from its start on the node (O, C).
struct PlayRecord {
  int object = 0;
  std::string child;
  // Read only when the node is found with an animator: a three-field record may name one without.
  std::optional<std::string> state;
  // The error when the state is needed and missing.
  std::string stateMissing;
};
// "guide/step/kind/target/hint/nextani/O//S": waits for the touch on the target. Every field but the step
// takes effect in reading order, so a record that fails keeps what it read before (the step is read last).
struct GuideRecord {
  std::optional<int> kind;
  std::optional<std::string> target;
  std::optional<std::string> hint;
  // Set when field 5 is "nextani": the object and state played when the guide completes.
  std::optional<int> nextObject;
  std::optional<std::string> nextState;
  std::optional<int> step;
};
// "show/O/C" and "hide/O/C": activates or deactivates the node (O, C).
struct VisibilityRecord {
  bool show = true;
  int object = 0;
  std::string child;
};
// "show/O/-/-/-/-/S" (exactly seven fields): brings mainObjects[O] in from its parking place and plays S.
struct BringInRecord {
  int object = 0;
  std::string state;
};
// "paint": the polish tray takes over.
struct PaintRecord {};
// The controller operations a "func" record may name, with their authored names.
enum class FuncOp {
  showObject,
  hideObject,
  showPopup,
  hidePopup,
  PopupAni,
  FingerEnd,
  dryerHideObject,
  dryerShowObject,
  unknown,  // any other name: nothing
};
// "func/name/argument".
struct FuncRecord {
  FuncOp op = FuncOp::unknown;
  std::string name;
  // Field 2; read for "PopupAni" only.
  std::string argument;
};
// "changeBG/n".
struct ChangeBGRecord {
  int background = 0;
};
// "snd/clip/channel/switch/loop".
struct SoundRecord {
  std::string clip;
  int channel = 0;
  int on = 0;
  // Field 4, the loop flag, is read only so that a bad one is reported: music always loops and effects never
  // do.
};
// "result": the stage is over.
struct ResultRecord {};

using SalonRecord =
    std::variant<UnknownRecord, DelayRecord, AniEndRecord, PlayRecord, GuideRecord, VisibilityRecord,
                 BringInRecord, PaintRecord, FuncRecord, ChangeBGRecord, SoundRecord, ResultRecord>;

// The action a salon "delay" record defers: "delay/T/nextani/O/C/S".
struct DeferredPlay {
  int object = 0;
  std::string child;
  std::string state;
};

// --- The stage selection's commands ---

// "nextani/-/name/S": plays S on the node of that name anywhere in the scene.
struct ScenePlayRecord {
  std::string name;
  std::string state;
};

using MenuRecord = std::variant<UnknownRecord, DelayRecord, AniEndRecord, ScenePlayRecord>;

// The action a stage-selection "delay" record defers: "delay/T/nextani/-/name/S".
struct DeferredScenePlay {
  std::string name;
  std::string state;
};

// --- The parser ---

// The kind of text a field must hold.
enum class FieldKind { Text, Integer, Number };

// One field a command reads.
struct FieldSpec {
  int index;
  std::string_view name;
  FieldKind kind;
};

// What parsing one record gives: the typed record and, when it failed, why (without the place; the reader
// adds it). A failed "guide" or "delay" record holds what was read before the failure, which takes effect;
// any other failed record is an UnknownRecord, which does nothing.
template <class Record>
struct ParsedRecord {
  Record record;
  // "" when the whole record parsed.
  std::string error;
};

class FieldReader;

// One command of a table: its keyword, the least number of fields it reads (field 0 included), the fields it
// reads, and its parser.
template <class Record>
struct CommandSpec {
  std::string_view keyword;
  int needs;
  std::span<const FieldSpec> fields;
  void (*parse)(FieldReader&, Record&);
};

// The salon's commands, in the order the interpreter tests them.
std::span<const CommandSpec<SalonRecord>> salonCommands();
// The stage selection's commands.
std::span<const CommandSpec<MenuRecord>> menuCommands();

// Parses one non-empty record with the salon's table; an unknown keyword gives UnknownRecord.
ParsedRecord<SalonRecord> parseSalonRecord(std::string_view text);
// Parses one non-empty record with the stage selection's table.
ParsedRecord<MenuRecord> parseMenuRecord(std::string_view text);

// The salon's deferred action of a "delay" record's fields: nullopt when field 2 is not "nextani" (which does
// nothing); an error when a field it reads is missing or bad.
ParsedRecord<std::optional<DeferredPlay>> parseDeferredPlay(const std::vector<std::string>& fields);
// The stage selection's deferred action, likewise.
ParsedRecord<std::optional<DeferredScenePlay>> parseDeferredScenePlay(const std::vector<std::string>& fields);

// The error of a record with `has` fields whose command needs `needs`.
std::string tooFewFields(std::string_view keyword, int needs, int has);

}  // namespace nail
