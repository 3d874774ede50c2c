// The command line of the nailsalon executable: what each option sets and how bad values are reported.
#include <gtest/gtest.h>

#include "app/options.hpp"

using nail::parseOptions;

// Parses an empty argument list for the defaults, one list that sets many options at once, and
// then single options on their own. Both checks of the error are ASSERTs, so a rejected argument
// stops the test with the parser's message instead of a run of mismatched fields.
TEST(Options, DefaultsAndEveryOption) {
  auto none = parseOptions({});
  ASSERT_EQ(none.error, "");
  EXPECT_FALSE(none.options.headless);
  EXPECT_FALSE(none.options.frames);
  EXPECT_EQ(none.options.seed, 1u);
  EXPECT_EQ(none.options.windowWidth, 1280);
  EXPECT_FALSE(none.options.stage);

  // The list mixes both ways to give a value: "--frames" "120" takes the next argument,
  // "--dt=0.02" carries it after the equals sign. Flags such as --fullscreen take none, so the
  // argument after them is read as the next option.
  auto all = parseOptions({"--headless",
                           "--frames",
                           "120",
                           "--dt=0.02",
                           "--seed",
                           "18446744073709551615",
                           "--scene",
                           "MainGameScene",
                           "--stage",
                           "4",
                           "--input",
                           "in.txt",
                           "--trace",
                           "t.jsonl",
                           "--screenshot",
                           "60:shot.png",
                           "--screenshot=0:dir/first.png",
                           "--log",
                           "run.log",
                           "--lang",
                           "pt_BR",
                           "--window",
                           "1600x900",
                           "--fullscreen",
                           "--draw-every-frame",
                           "--assets",
                           "/opt/assets",
                           "--prefs",
                           "-",
                           "--cache",
                           "/tmp/c",
                           "--pictures=/tmp/p"});
  ASSERT_EQ(all.error, "");
  const nail::Options& o = all.options;
  EXPECT_TRUE(o.headless);
  EXPECT_EQ(o.frames, 120);
  EXPECT_DOUBLE_EQ(*o.dt, 0.02);
  // This is 2^64 - 1, the largest unsigned 64-bit number; reading the seed through a signed,
  // narrower or floating-point type would change it.
  EXPECT_EQ(o.seed, 18446744073709551615ull);
  EXPECT_EQ(o.scene, "MainGameScene");
  EXPECT_EQ(o.stage, 4);
  EXPECT_EQ(o.inputFile, "in.txt");
  EXPECT_EQ(o.traceFile, "t.jsonl");
  // An ASSERT, because the lines below index both entries. Unlike --frames, a repeated
  // --screenshot adds an entry instead of replacing the last one.
  ASSERT_EQ(o.screenshots.size(), 2u);
  EXPECT_EQ(o.screenshots[0].frame, 60);
  EXPECT_EQ(o.screenshots[0].path, "shot.png");
  // Frame 0 is accepted, and the entries keep the order of the command line: 60 stays ahead of 0.
  EXPECT_EQ(o.screenshots[1].frame, 0);
  EXPECT_EQ(o.screenshots[1].path, "dir/first.png");
  EXPECT_EQ(o.logFile, "run.log");
  EXPECT_EQ(o.language, "pt_BR");
  EXPECT_EQ(o.windowWidth, 1600);
  EXPECT_EQ(o.windowHeight, 900);
  EXPECT_TRUE(o.fullscreen);
  EXPECT_TRUE(o.drawEveryFrame);
  EXPECT_FALSE(none.options.drawEveryFrame);
  EXPECT_EQ(o.assetsDir, "/opt/assets");
  // A lone dash is taken as the folder value, not mistaken for the next option.
  EXPECT_EQ(o.prefsDir, "-");
  EXPECT_EQ(o.cacheDir, "/tmp/c");
  EXPECT_EQ(o.picturesDir, "/tmp/p");

  EXPECT_TRUE(parseOptions({"--help"}).options.help);
  EXPECT_TRUE(parseOptions({"--version"}).options.version);
  EXPECT_TRUE(parseOptions({"--check"}).options.check);
  // The last of a repeated single-value option wins, here 7 over 5.
  EXPECT_EQ(parseOptions({"--frames", "5", "--frames", "7"}).options.frames, 7);
  // Only the first colon separates frame from file: "5:C:/odd:name.png" splits into 5 and
  // "C:/odd:name.png", whose own colons stay.
  EXPECT_EQ(parseOptions({"--screenshot", "5:C:/odd:name.png"}).options.screenshots[0].path,
            "C:/odd:name.png");
}

TEST(Options, BadValuesNameTheOption) {
  // Each row pairs arguments with text the error must contain. "--frames" alone has no value,
  // while "--frames=" has an empty one and so fails the number check with ''. "12x" shows that the
  // whole text must be a number, and 99999999999 does not fit in 32 bits. "nan" needs its own row
  // because it compares false with every bound.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--bogus"}, "--bogus: unknown option"},
      {{"-x"}, "-x: unknown option"},
      {{"scene"}, "scene: unknown option"},
      {{"--frames"}, "--frames: needs a value"},
      {{"--frames", "abc"}, "--frames: expected a whole number of frames, got 'abc'"},
      {{"--frames", "-5"}, "--frames: expected a whole number"},
      {{"--frames", "12x"}, "--frames: expected a whole number"},
      {{"--frames", "99999999999"}, "--frames: expected a whole number"},
      {{"--frames="}, "--frames: expected a whole number of frames, got ''"},
      {{"--dt", "0"}, "--dt: expected seconds per frame"},
      {{"--dt", "-0.1"}, "--dt: expected seconds per frame"},
      {{"--dt", "nan"}, "--dt: expected seconds per frame"},
      {{"--dt", "2"}, "--dt: expected seconds per frame"},
      {{"--seed", "-1"}, "--seed: expected a whole number"},
      {{"--scene", "../etc/passwd"}, "--scene: expected a scene name"},
      {{"--screenshot", "60"}, "--screenshot: expected FRAME:FILE"},
      {{"--screenshot", "60:"}, "--screenshot: expected FRAME:FILE"},
      {{"--screenshot", "x:shot.png"}, "--screenshot: expected a frame number in FRAME:FILE, got 'x'"},
      {{"--screenshot", "-3:shot.png"}, "--screenshot: expected a frame number"},
      {{"--window", "big"}, "--window: expected WIDTHxHEIGHT"},
      {{"--window", "0x600"}, "--window: expected WIDTHxHEIGHT"},
      {{"--lang", "k"}, "--lang: expected a language code"},
      {{"--lang", "ko;rm"}, "--lang: expected a language code"},
      {{"--stage", "-1"}, "--stage: expected a stage number (0 or more), got '-1'"},
      {{"--stage", "one"}, "--stage: expected a stage number (0 or more), got 'one'"},
      {{"--input", ""}, "--input: expected an input file, got nothing"},
      {{"--cache"}, "--cache: needs a value"},
      {{"--cache", ""}, "--cache: expected a folder, got nothing"},
      {{"--pictures="}, "--pictures: expected a folder, got nothing"},
      {{"--headless=yes"}, "--headless: takes no value"},
      {{"--draw-every-frame=1"}, "--draw-every-frame: takes no value"},
  };
  for (const auto& [args, expected] : cases) {
    auto parsed = parseOptions(args);
    // A substring search lets a row give just the start of a message, but "nailsalon: " must stand
    // directly before the option's name.
    EXPECT_NE(parsed.error.find(std::string("nailsalon: ") + expected), std::string::npos)
        << args[0] << " -> " << parsed.error;
    EXPECT_NE(parsed.error.find("--help"), std::string::npos);
  }
}

// The names are listed by hand, so a new option has to be added here too. None is the beginning of
// another, so a hit for one cannot come from a longer name.
TEST(Options, HelpListsEveryOption) {
  const std::string text = nail::usage();
  for (const char* option : {"--headless",   "--frames",
                             "--dt",         "--seed",
                             "--scene",      "--stage",
                             "--input",      "--trace",
                             "--screenshot", "--log",
                             "--lang",       "--window",
                             "--fullscreen", "--draw-every-frame",
                             "--assets",     "--prefs",
                             "--cache",      "--pictures",
                             "--check",      "--help",
                             "--version"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
}

// A size is two whole numbers joined by one "x", with nothing before, between or after them. The
// bounds are tried at their edges: 1 and 16384 pass, 0 and 16385 do not.
TEST(WindowSize, ParsesWidthByHeight) {
  // The parentheses around the expected value keep the macro from splitting its arguments at the
  // comma inside the braces.
  EXPECT_EQ(nail::parseWindowSize("1600x900"), (nail::WindowSize{1600, 900}));
  EXPECT_EQ(nail::parseWindowSize("1x16384"), (nail::WindowSize{1, 16384}));
  for (const char* bad :
       {"", "1600", "1600x", "x900", "0x900", "1600x900x2", "-5x9", "16385x10", "12 x 9", "axb"})
    EXPECT_EQ(nail::parseWindowSize(bad), std::nullopt) << bad;
}
