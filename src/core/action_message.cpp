/*
 * Turns one "/"-separated record into a typed value by looking up its first field in a keyword
 * table and running that entry's parser. Parsers draw their fields through FieldReader, which
 * throws on a missing or malformed one; parseWith catches that and hands back an error string next
 * to the record. What the record holds after a failure depends on when its parser assigned it:
 * most build the value first and assign last, while delay and guide assign early and fill in
 * place. The action inside a delay record is parsed by a separate call, from the fields that
 * record kept.
 */
#include "core/action_message.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>

#include "platform/decimal.hpp"

namespace nail {

// N separators give N + 1 pieces, so the result holds at least one and parseWith can read
// fields[0] unchecked. Split at "/", the text "show/4/" is cut at positions 4 and 6 and ends with
// an empty third piece.
std::vector<std::string> splitMessage(std::string_view text, std::string_view separators) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (separators.find(text[i]) == std::string_view::npos) continue;
    pieces.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  // No separator closes the last piece, so it is added after the loop. When the text ends in a
  // separator, start equals the size, which substr accepts and answers with an empty piece.
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::optional<int> parseActionInt(std::string_view text) {
  std::int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  // from_chars reports success once it has read some digits, so "12x" is caught only by ptr
  // stopping short of end. A value such as 2147483648 sets ec instead. A leading '+' or blank is
  // refused too.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<float> parseActionNumber(std::string_view text) {
  // Only plain decimal text: from_chars would also take "inf", "nan" and hexadecimal-looking forms.
  for (char ch : text)
    if (!(ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'))) return std::nullopt;
  float value = 0;
  // The loop above checks characters, not their arrangement, so the shape of the number is left to
  // parseDecimal. Exponents never get this far, since 'e' fails the loop.
  if (!engine::parseDecimal(text, value, engine::DecimalForm::Fixed) || !std::isfinite(value))
    return std::nullopt;
  return value;
}

namespace {

// Takes the subject ready to print, so a quoted keyword and a phrase such as "the deferred action"
// fit the same sentence.
std::string tooFew(std::string_view subject, int needs, int has) {
  return "too few fields: " + std::string(subject) + " needs " + std::to_string(needs) + ", the record has " +
         std::to_string(has);
}

}  // namespace

std::string tooFewFields(std::string_view keyword, int needs, int has) {
  return tooFew("'" + std::string(keyword) + "'", needs, has);
}

// Reads the fields of one record for its command's parser; a missing or bad field throws RecordError, which
// the parse turns into the record's error.
class FieldReader {
 public:
  // Carries the finished message. parseWith and both deferred parsers catch it, so it does not
  // leave the public parse functions.
  struct RecordError {
    std::string what;
  };

  // `subject` names the command in the too-few-fields error ("'nextani'").
  FieldReader(const std::vector<std::string>& fields, std::string subject, int needs)
      : fields_(fields), subject_(std::move(subject)), needs_(needs) {}

  int count() const { return static_cast<int>(fields_.size()); }
  const std::vector<std::string>& all() const { return fields_; }
  bool has(int i) const { return i < count(); }

  // The count reported is the larger of the command's minimum and what this read needs. A
  // six-field guide record whose field 5 is "nextani" fails at field 6 with max(6, 7) = 7,
  // although the minimum of 6 was met.
  const std::string& text(int i) const {
    if (!has(i)) throw RecordError{tooFew(subject_, std::max(needs_, i + 1), count())};
    return fields_[static_cast<std::size_t>(i)];
  }
  int integer(int i) const {
    const std::string& t = text(i);
    std::optional<int> v = parseActionInt(t);
    if (!v) throw RecordError{"field " + std::to_string(i) + " '" + t + "' is not a whole number"};
    return *v;
  }
  // The caller's name for the field opens the message, where integer() gives the field's index.
  float number(int i, std::string_view what) const {
    const std::string& t = text(i);
    std::optional<float> v = parseActionNumber(t);
    if (!v) throw RecordError{std::string(what) + " '" + t + "' is not a number"};
    return *v;
  }

 private:
  // A reference, not a copy: the vector must outlive the reader. The parse functions hold it for
  // the whole call, and records copy the strings they keep.
  const std::vector<std::string>& fields_;
  std::string subject_;
  int needs_;
};

namespace {

using K = FieldKind;

// --- Parsers shared by both tables ---

template <class Record>
void parseDelay(FieldReader& in, Record& out) {
  // The buffer is written before the time is read: a record with a bad time still replaces it.
  DelayRecord d{in.all(), std::nullopt};
  out = d;
  // The assignment above made DelayRecord the active alternative, so std::get cannot throw here.
  // If number() throws, tenths stays empty and the fields remain.
  std::get<DelayRecord>(out).tenths = in.number(1, "delay time");
}

template <class Record>
void parseAniEnd(FieldReader&, Record& out) {
  out = AniEndRecord{};
}

// --- The salon's parsers ---

void parsePlay(FieldReader& in, SalonRecord& out) {
  // Built aside and assigned last, so a bad object index leaves the UnknownRecord in place. A
  // missing state is no failure here: "nextani/3/hand" parses, with stateMissing saying that four
  // fields are needed and three are there.
  PlayRecord p;
  p.object = in.integer(1);
  p.child = in.text(2);
  if (in.has(3))
    p.state = in.text(3);
  else
    p.stateMissing = tooFewFields(in.all()[0], 4, in.count());
  out = p;
}

void parseGuide(FieldReader& in, SalonRecord& out) {
  // Made the active alternative before any read, so each field lands in the caller's record as
  // soon as it parses. The order of the lines below therefore decides what survives a failure.
  out = GuideRecord{};
  auto& g = std::get<GuideRecord>(out);
  g.kind = in.integer(2);
  g.target = in.text(3);
  g.hint = in.text(4);
  // Fields 6 and 8 are read only behind this keyword, which raises the need from six fields to
  // nine. Field 7 is skipped without a check.
  if (in.text(5) == "nextani") {
    g.nextObject = in.integer(6);
    g.nextState = in.text(8);
  }
  // Read last on purpose of order: a bad step still reports an error, but kind, target, hint and
  // the follow-up play are already stored.
  g.step = in.integer(1);
}

void parseShow(FieldReader& in, SalonRecord& out) {
  // Only a count of exactly seven selects the long form; six or eight fields fall through to the
  // plain one, which ignores everything after field 2.
  if (in.count() == 7) {
    out = BringInRecord{in.integer(1), in.text(6)};
    return;
  }
  const int object = in.integer(1);
  out = VisibilityRecord{true, object, in.text(2)};
}

void parseHide(FieldReader& in, SalonRecord& out) {
  const int object = in.integer(1);
  out = VisibilityRecord{false, object, in.text(2)};
}

void parsePaint(FieldReader&, SalonRecord& out) {
  out = PaintRecord{};
}

// Each func operation with its authored name.
constexpr std::pair<FuncOp, std::string_view> kFuncOps[] = {
    {FuncOp::showObject, "showObject"},
    {FuncOp::hideObject, "hideObject"},
    {FuncOp::showPopup, "showPopup"},
    {FuncOp::hidePopup, "hidePopup"},
    {FuncOp::PopupAni, "PopupAni"},
    {FuncOp::FingerEnd, "FingerEnd"},
    {FuncOp::dryerHideObject, "dryerHideObject"},
    {FuncOp::dryerShowObject, "dryerShowObject"},
};

void parseFunc(FieldReader& in, SalonRecord& out) {
  FuncRecord f;
  f.name = in.text(1);
  // A name that matches no entry leaves op at unknown, and the record still parses without an
  // error.
  for (const auto& [op, name] : kFuncOps)
    if (name == f.name) f.op = op;
  if (f.op == FuncOp::PopupAni) {
    if (!in.has(2)) throw FieldReader::RecordError{tooFewFields("func", 3, in.count())};
    f.argument = in.text(2);
  }
  out = f;
}

void parseChangeBG(FieldReader& in, SalonRecord& out) {
  out = ChangeBGRecord{in.integer(1)};
}

void parseSound(FieldReader& in, SalonRecord& out) {
  SoundRecord s;
  s.clip = in.text(1);
  s.channel = in.integer(2);
  s.on = in.integer(3);
  // The value is dropped, but the call must stay before the assignment: a bad loop field then
  // throws and the record remains an UnknownRecord.
  in.integer(4);
  out = s;
}

void parseResult(FieldReader&, SalonRecord& out) {
  out = ResultRecord{};
}

// These tables describe the fields the parsers read and do not drive them, so a change to a parser
// has to be repeated here by hand. Field 0, the keyword, is not listed.
constexpr FieldSpec kDelayFields[] = {{1, "T", K::Number}, {2, "deferred keyword", K::Text}};
constexpr FieldSpec kPlayFields[] = {{1, "O", K::Integer}, {2, "C", K::Text}, {3, "S", K::Text}};
constexpr FieldSpec kGuideFields[] = {
    {1, "step", K::Integer}, {2, "kind", K::Integer}, {3, "target", K::Text}, {4, "hint", K::Text},
    {5, "nextani", K::Text}, {6, "O", K::Integer},    {8, "S", K::Text}};
constexpr FieldSpec kShowFields[] = {
    {1, "O", K::Integer}, {2, "C", K::Text}, {6, "S (seven fields)", K::Text}};
constexpr FieldSpec kHideFields[] = {{1, "O", K::Integer}, {2, "C", K::Text}};
constexpr FieldSpec kFuncFields[] = {{1, "operation", K::Text}, {2, "argument (PopupAni)", K::Text}};
constexpr FieldSpec kChangeBGFields[] = {{1, "n", K::Integer}};
constexpr FieldSpec kSoundFields[] = {
    {1, "clip", K::Text}, {2, "channel", K::Integer}, {3, "switch", K::Integer}, {4, "loop", K::Integer}};

// The second value is the least field count for the shortest form and feeds the too-few-fields
// message; parseWith does not test it up front. A new command needs a keyword, a parser and a
// larger array size.
constexpr std::array<CommandSpec<SalonRecord>, 12> kSalonCommands = {{
    {"delay", 2, kDelayFields, parseDelay<SalonRecord>},
    {"aniend", 1, {}, parseAniEnd<SalonRecord>},
    {"nextani", 3, kPlayFields, parsePlay},
    {"exeani", 3, kPlayFields, parsePlay},
    // Nine when field 5 is "nextani".
    {"guide", 6, kGuideFields, parseGuide},
    // Seven for the long form.
    {"show", 3, kShowFields, parseShow},
    {"hide", 3, kHideFields, parseHide},
    {"paint", 1, {}, parsePaint},
    // Three for "PopupAni".
    {"func", 2, kFuncFields, parseFunc},
    {"changeBG", 2, kChangeBGFields, parseChangeBG},
    {"snd", 5, kSoundFields, parseSound},
    {"result", 1, {}, parseResult},
}};

// --- The stage selection's parsers ---

void parseScenePlay(FieldReader& in, MenuRecord& out) {
  // Field 1 is not read: the node is found by its name alone.
  const std::string& name = in.text(2);
  out = ScenePlayRecord{name, in.text(3)};
}

constexpr FieldSpec kScenePlayFields[] = {{2, "name", K::Text}, {3, "S", K::Text}};

constexpr std::array<CommandSpec<MenuRecord>, 3> kMenuCommands = {{
    {"delay", 2, kDelayFields, parseDelay<MenuRecord>},
    {"aniend", 1, {}, parseAniEnd<MenuRecord>},
    {"nextani", 4, kScenePlayFields, parseScenePlay},
}};

template <class Record>
ParsedRecord<Record> parseWith(std::string_view text, std::span<const CommandSpec<Record>> table) {
  const std::vector<std::string> fields = splitMessage(text, "/");
  // Starts as unknown, so a keyword without an entry, or a parser that throws before assigning,
  // returns this value.
  ParsedRecord<Record> parsed{UnknownRecord{fields[0]}, ""};
  for (const CommandSpec<Record>& command : table) {
    if (command.keyword != fields[0]) continue;
    FieldReader in(fields, "'" + std::string(command.keyword) + "'", command.needs);
    try {
      // The parser writes straight into the result, so whatever it assigned before throwing is
      // returned together with the error.
      command.parse(in, parsed.record);
    } catch (const FieldReader::RecordError& e) {
      parsed.error = e.what;
    }
    break;
  }
  return parsed;
}

// A deferred action reads "delay", T, "nextani" and three more fields.
constexpr int kDeferredNeeds = 6;

// The deferred action's error names the action, not the "delay" keyword.
FieldReader deferredReader(const std::vector<std::string>& fields) {
  // The reader keeps a reference to the caller's fields, which must stay alive while it is used.
  return FieldReader(fields, "the deferred action", kDeferredNeeds);
}

}  // namespace

std::span<const CommandSpec<SalonRecord>> salonCommands() {
  return kSalonCommands;
}

std::span<const CommandSpec<MenuRecord>> menuCommands() {
  return kMenuCommands;
}

ParsedRecord<SalonRecord> parseSalonRecord(std::string_view text) {
  return parseWith<SalonRecord>(text, kSalonCommands);
}

ParsedRecord<MenuRecord> parseMenuRecord(std::string_view text) {
  return parseWith<MenuRecord>(text, kMenuCommands);
}

ParsedRecord<std::optional<DeferredPlay>> parseDeferredPlay(const std::vector<std::string>& fields) {
  ParsedRecord<std::optional<DeferredPlay>> parsed{std::nullopt, ""};
  FieldReader in = deferredReader(fields);
  try {
    // A record too short to have field 2 is an error, not an empty result: "delay/5" reports that
    // the deferred action needs 6 fields and the record has 2. Another word in field 2 gives
    // neither action nor error.
    if (in.text(2) != "nextani") return parsed;
    const int object = in.integer(3);
    const std::string& child = in.text(4);
    parsed.record = DeferredPlay{object, child, in.text(5)};
  } catch (const FieldReader::RecordError& e) {
    parsed.error = e.what;
  }
  return parsed;
}

ParsedRecord<std::optional<DeferredScenePlay>> parseDeferredScenePlay(
    const std::vector<std::string>& fields) {
  ParsedRecord<std::optional<DeferredScenePlay>> parsed{std::nullopt, ""};
  FieldReader in = deferredReader(fields);
  try {
    if (in.text(2) != "nextani") return parsed;
    // Field 3 is passed over unread, so any text there is accepted, unlike in parseDeferredPlay,
    // where it must be a whole number.
    const std::string& name = in.text(4);
    parsed.record = DeferredScenePlay{name, in.text(5)};
  } catch (const FieldReader::RecordError& e) {
    parsed.error = e.what;
  }
  return parsed;
}

NodeScope childScope(int index) {
  if (index == kCanvasIndex) return NodeScope::UnderCanvas;
  if (index == kSceneIndex) return NodeScope::Scene;
  return NodeScope::UnderEntry;
}

NodeScope nodeScope(int index, const std::string& child) {
  // The empty child is tested first, so index 30 without a child means entry 30 and not the
  // canvas.
  return child.empty() ? NodeScope::Entry : childScope(index);
}

NodeScope deferredNodeScope(int index) {
  return index == kSceneIndex ? NodeScope::Scene : NodeScope::UnderEntry;
}

}  // namespace nail
