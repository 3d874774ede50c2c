// The trace writes its lines itself; they must read exactly as the JSON library writes the same values, since
// tools and the golden traces compare them byte for byte.
#include "platform/trace.hpp"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// The line the JSON library writes for the same keys in the same order.
std::string libraryLine(std::int64_t frame, const char* event, const nlohmann::ordered_json& fields) {
  // The ordered type keeps keys in the order they are inserted, where plain nlohmann::json would
  // sort them by name. Since whole lines are compared as strings, the order of the keys is checked
  // along with their values.
  nlohmann::ordered_json line;
  line["frame"] = frame;
  line["event"] = event;
  for (const auto& [k, v] : fields.items())
    line[k] = v;
  return line.dump();
}

TEST(Trace, NumbersReadAsTheJsonLibraryWritesThem) {
  // The library stores a float as a double, so the trace has to widen it the same way: 0.1f reads
  // 0.10000000149011612, not 0.1. The large and small cases cross the points where the library
  // changes to exponent form: 1e15f is still 999999986991104.0, 1e16f is not written out. JSON has
  // no infinity or NaN, and the library writes null for both.
  const float cases[] = {0.0f,
                         -0.0f,
                         1.0f,
                         3.0f,
                         0.5f,
                         0.1f,
                         1.0f / 3,
                         -2.25f,
                         1e-5f,
                         1e-4f,
                         123456.f,
                         1e15f,
                         1e16f,
                         3.4e38f,
                         1e-38f,
                         7.0e-45f,
                         std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  engine::Trace trace;
  trace.setKeepLines(true);
  trace.setFrame(42);
  for (float speed : cases) {
    // Drops the line of the last round, so index 0 is the current case. The frame number survives
    // clearing, which is why 42 is set once before the loop.
    trace.clear();
    trace.anim("Hand", "ani1", speed);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0],
              libraryLine(42, "anim", {{"object", "Hand"}, {"state", "ani1"}, {"speed", speed}}))
        << "speed " << speed;
  }
}

TEST(Trace, TextIsEscapedAsTheJsonLibraryEscapesIt) {
  // The string with a NUL inside needs its length given, or the constructor would stop at the NUL
  // and lose the rest. The cases mix characters the library escapes (quotes, backslashes, control
  // characters below 0x20) with ones it copies unchanged: 0x7f, the slash and multi-byte UTF-8.
  const std::string cases[] = {"",
                               "plain",
                               "quote \" and backslash \\",
                               "tab\tnew line\nreturn\r",
                               std::string("\b\f\x01\x1f\x7f", 5),
                               std::string("nul \0 inside", 12),
                               "caf\xc3\xa9 \xe6\x8c\x87\xe7\x94\xb2 \xf0\x9f\x92\x85",
                               "/slash/"};
  engine::Trace trace;
  trace.setKeepLines(true);
  for (const std::string& name : cases) {
    trace.clear();
    trace.event("state", {{"object", name}, {"name", "STAY"}});
    ASSERT_EQ(trace.lines().size(), 1u);
    // Frame 0 is expected because this trace never had a frame set.
    EXPECT_EQ(trace.lines()[0], libraryLine(0, "state", {{"object", name}, {"name", "STAY"}}));
  }
}

TEST(Trace, TextThatIsNotUtf8IsWrittenWithItsBytesEscaped) {
  // Overlong, a lone continuation byte, a surrogate, cut short, beyond U+10FFFF: each byte that is not UTF-8
  // becomes the text \xNN, valid text around it stays as it was.
  const std::pair<std::string, std::string> cases[] = {
      {"\xc0\xaf", R"(\\xc0\\xaf)"},
      {"\x80", R"(\\x80)"},
      {"\xed\xa0\x80", R"(\\xed\\xa0\\x80)"},
      {"ab\xe6\x8c", R"(ab\\xe6\\x8c)"},
      {"\xf4\x90\x80\x80", R"(\\xf4\\x90\\x80\\x80)"},
      {"caf\xc3\xa9 \xff\"", "caf\xc3\xa9 " R"(\\xff\")"},
  };
  // The expected lines are written by hand here: with its default settings the library's dump
  // throws on text that is not UTF-8, so libraryLine cannot supply them.
  engine::Trace trace;
  trace.setKeepLines(true);
  for (const auto& [bad, shown] : cases) {
    trace.clear();
    // The shown text is what stands in the JSON line, so its backslash is doubled: the byte 0xff
    // appears as \\xff there, and a reader that parses the line gets the four characters \xff.
    trace.link(bad);
    ASSERT_EQ(trace.lines().size(), 1u);
    EXPECT_EQ(trace.lines()[0], R"({"frame":0,"event":"link","url":")" + shown + R"("})") << bad.size();
    EXPECT_TRUE(nlohmann::json::accept(trace.lines()[0])) << trace.lines()[0];
  }
}

TEST(Trace, EveryKindOfValueInOneRunMatchesTheLibrary) {
  engine::Trace trace;
  trace.setKeepLines(true);
  // This is 2^53 + 1, the first whole number a double cannot hold. A frame that passed through a
  // double would come out as 9007199254740992.
  trace.setFrame(9007199254740993LL);
  // The largest unsigned 64-bit number: treated as signed it would read -1.
  trace.file("out/a b.png", 18446744073709551615ULL);
  // The quote inside the second name checks that list elements are escaped too, and the empty text
  // checks that its key is still written.
  trace.share({"x.png", "y\".png"}, "subject", "");
  trace.skeleton("Guest", "s", "idle", true);
  trace.paint("Nail_3", "erase", -7);
  trace.quit();
  ASSERT_EQ(trace.lines().size(), 5u);
  const std::int64_t f = 9007199254740993LL;
  EXPECT_EQ(trace.lines()[0],
            libraryLine(f, "file", {{"path", "out/a b.png"}, {"bytes", 18446744073709551615ULL}}));
  EXPECT_EQ(trace.lines()[1],
            libraryLine(f, "share", {{"files", {"x.png", "y\".png"}}, {"subject", "subject"}, {"text", ""}}));
  EXPECT_EQ(trace.lines()[2],
            libraryLine(f, "skeleton",
                        {{"object", "Guest"}, {"skin", "s"}, {"animation", "idle"}, {"loop", true}}));
  EXPECT_EQ(trace.lines()[3],
            libraryLine(f, "paint", {{"object", "Nail_3"}, {"tool", "erase"}, {"stamps", -7}}));
  // An event without fields still carries its frame and its name, and no trailing comma.
  EXPECT_EQ(trace.lines()[4], libraryLine(f, "quit", nlohmann::ordered_json::object()));
}

TEST(Trace, TheGameEventsFieldsKeepTheirOrderAndKind) {
  engine::Trace trace;
  trace.setKeepLines(true);
  trace.setFrame(4);
  const std::string owned = "Nail\t1";
  // Each value must keep its JSON kind. A string literal is a pointer, which C++ converts to bool
  // more readily than to std::string, so a careless overload would write true for the text.
  // Likewise the bools must not turn into 1 and 0, nor the wide number lose its last digit.
  trace.event("mix", {{"text", "a\"b"},
                      {"owned", owned},
                      {"number", 0.1f},
                      {"whole", -3},
                      {"wide", 9007199254740993LL},
                      {"yes", true},
                      {"no", false}});
  trace.event("bare", {});
  ASSERT_EQ(trace.lines().size(), 2u);
  EXPECT_EQ(trace.lines()[0], libraryLine(4, "mix",
                                          {{"text", "a\"b"},
                                           {"owned", owned},
                                           {"number", 0.1f},
                                           {"whole", -3},
                                           {"wide", 9007199254740993LL},
                                           {"yes", true},
                                           {"no", false}}));
  EXPECT_EQ(trace.lines()[1], libraryLine(4, "bare", nlohmann::ordered_json::object()));
  // Nothing reads it: nothing is formatted.
  engine::Trace quiet;
  quiet.event("stage", {{"value", 2}});
  EXPECT_TRUE(quiet.lines().empty());
}

TEST(Trace, WritesTheSameLinesToItsFileAndNothingWhenNoOneReads) {
  // The process id keeps test processes that run at the same time from writing to one file.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("nailsalon_trace_test_" + std::to_string(::getpid()) + ".jsonl");
  {
    engine::Trace quiet;
    EXPECT_FALSE(quiet.enabled());
    quiet.sound("button", "effect", 1.0f);
    EXPECT_TRUE(quiet.lines().empty());

    engine::Trace trace;
    std::string error;
    ASSERT_TRUE(trace.openFile(path.string(), error)) << error;
    trace.setKeepLines(true);
    trace.setFrame(3);
    trace.sound("button", "effect", 1.5f);
    trace.active("Bubbles", false);
    ASSERT_EQ(trace.lines().size(), 2u);
    // The file is read while the trace still has it open, so a line has to reach the file when its
    // event is recorded, not when the trace is closed.
    std::ifstream in(path);
    std::string first, second, rest;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first, trace.lines()[0]);
    EXPECT_EQ(second, trace.lines()[1]);
    // A literal line pins the format without help from the library; 1.5 is exact in binary, so it
    // has no long tail of digits.
    EXPECT_EQ(first, R"({"frame":3,"event":"sound","clip":"button","kind":"effect","speed":1.5})");
    // A third read must fail: two events give exactly two lines.
    EXPECT_FALSE(std::getline(in, rest));
  }
  std::filesystem::remove(path);
}

}  // namespace
