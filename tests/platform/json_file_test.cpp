/*
 * Feeds malformed and borderline JSON to the text parser, the file reader and the field checker,
 * and compares whole error messages. The refusal cases are a table run through both parser
 * overloads, one building a document and one sending events, so the two must agree on wording and
 * position. A small helper turns a thrown content error into its text, which the tests then
 * compare.
 */
#include "platform/json_file.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/utf8.hpp"
#include "support/headless.hpp"

namespace engine {
namespace {

// Runs the callable and gives the text of the ContentError it throws. An exception of another type
// passes through and fails the test.
template <class Read>
std::string errorOf(Read read) {
  try {
    read();
  } catch (const ContentError& e) {
    return e.what();
  }
  return "";
}

struct BadText {
  const char* name;
  std::string text;
  std::string message;  // the whole message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in BadText's namespace; a
// failing case is then shown by its name.
void PrintTo(const BadText& c, std::ostream* out) {
  *out << c.name;
}

class JsonTextRefusal : public ::testing::TestWithParam<BadText> {};

// The document reader and the events reader refuse the same text with the same message.
TEST_P(JsonTextRefusal, BothReadersGiveTheSameMessage) {
  const BadText& c = GetParam();
  EXPECT_EQ(errorOf([&] { parseJsonText(c.text, "t.json"); }), c.message);
  IgnoredEvents events;
  EXPECT_EQ(errorOf([&] { parseJsonText(c.text, "t.json", events); }), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, JsonTextRefusal,
    ::testing::Values(
        BadText{"ByteInAString", "{\"a\": 1,\n \"b\": \"x\xff\"}", "t.json:2:9: not UTF-8 text (byte \\xff)"},
        BadText{"ByteOutsideStrings", "[1, \xfe]", "t.json:1:5: not UTF-8 text (byte \\xfe)"},
        BadText{"OverlongSlash", "[\"\xc0\xaf\"]", "t.json:1:3: not UTF-8 text (byte \\xc0)"},
        BadText{"Surrogate", "[\"\xed\xa0\x80\"]", "t.json:1:3: not UTF-8 text (byte \\xed)"},
        BadText{"BeyondTheLastCodePoint", "[\"\xf4\x90\x80\x80\"]",
                "t.json:1:3: not UTF-8 text (byte \\xf4)"},
        BadText{"CutShortAtTheEnd", "[\"\xe4\xbd", "t.json:1:3: not UTF-8 text (byte \\xe4)"},
        // A backslash does not hide the byte after it.
        BadText{"AfterABackslash", "[\"\\\xff\"]", "t.json:1:4: not UTF-8 text (byte \\xff)"},
        // The string ends at its second quote: the backslash before it is escaped itself.
        BadText{"TooDeepAfterAnEscapedBackslash", "[\"x\\\\\", " + std::string(64, '['),
                "t.json:1:72: arrays and objects nest deeper than 64 levels"},
        BadText{"TooDeep", "{\"a\":\n" + std::string(65, '['),
                "t.json:2:64: arrays and objects nest deeper than 64 levels"},
        BadText{"SyntaxError", "{\"a\": 1,\n}",
                "t.json:2:1: syntax error while parsing object key - unexpected '}'; "
                "expected string literal"},
        // The parser quotes the first byte of a character it does not expect; the message stays UTF-8.
        BadText{"CharacterOutsideStrings", "[\xc3\xa9]",
                "t.json:1:2: syntax error while parsing value - invalid "
                "literal; last read: '[\\xc3'"},
        BadText{"NumberOverflow", "{\"a\": [0,\n  -4E451]}",
                "t.json:2:3: number overflow parsing '-4E451'"}));

// The escaped quote does not end the string, so the brackets after it are text. Exactly 64 levels
// pass.
TEST(JsonText, UTF8TextAndBracketsInStringsAreRead) {
  const Json doc = parseJsonText("{\"name\": \"한국어 \\\"[[[\", \"emoji\": \"\xf0\x9f\x92\x85\"}", "t.json");
  EXPECT_EQ(doc.at("name"), "한국어 \"[[[");
  EXPECT_EQ(doc.at("emoji"), "\xf0\x9f\x92\x85");
  EXPECT_NO_THROW(parseJsonText(std::string(64, '[') + std::string(64, ']'), "t.json"));
}

TEST(JsonFile, MessagesNameTheFileAsAsked) {
  testing_support::TempDir dir;
  const std::string path = dir.write("skeletons/Arm.json", "{\"bones\": [}").string();
  EXPECT_EQ(
      errorOf([&] { readJsonFile(path); }),
      path + ":1:12: syntax error while parsing value - unexpected '}'; expected '[', '{', or a literal");
  // The second argument replaces the path in the message; the position stays 1:12, where the stray
  // brace follows the 11 bytes before it.
  EXPECT_EQ(
      errorOf([&] { readJsonFile(path, "skeletons/Arm.json"); }),
      "skeletons/Arm.json:1:12: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
      "literal");
  const std::string absent = (dir.path() / "skeletons/None.json").string();
  EXPECT_EQ(errorOf([&] { readJsonFile(absent, "skeletons/None.json"); }),
            "skeletons/None.json: cannot open JSON file: No such file or directory");
}

TEST(JsonFields, AQuoteIsCutBetweenCharacters) {
  // The quote's 37 bytes would end inside the first character after the a's: it stops before it.
  const Json value = std::string(35, 'a') + "\xf0\x9f\x92\x85\xf0\x9f\x92\x85";
  const std::string message =
      errorOf([&] { json_fields::checkObject(value, "t.json: x", "a clip", {"name"}); });
  // The opening quote and 35 a's make 36 bytes; the next character needs four more, so it is
  // dropped whole and the dots follow without a closing quote.
  EXPECT_EQ(message, "t.json: x: a clip must be a JSON object, got \"" + std::string(35, 'a') + "...");
  EXPECT_TRUE(validUtf8(message));
}

}  // namespace
}  // namespace engine
