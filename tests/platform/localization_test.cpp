// The localization system with the game's own locale list and with broken ones: what is available, which
// locale starts, and when the initialisation a routine waits on completes.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/errors.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using engine::Localization;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Records the frame in which a routine waiting for the initialisation resumed.
class InitWaiter : public engine::Component {
 public:
  // -1 stands for "not resumed yet"; it cannot be mistaken for the frame number the test expects.
  std::int64_t resumedAt = -1;
  // The coroutine keeps a reference, not a copy, so the Localization has to outlive the wait.
  engine::TimedRoutine wait(engine::Localization& loc) {
    co_await loc.initialization();
    resumedAt = runtime().frame();
  }
};

const engine::ComponentRegistry& waiterRegistry() {
  // The lambda runs once, on the first call, so InitWaiter is defined a single time however many
  // tests ask for the registry. Both objects are static, which keeps the returned reference valid
  // for the runtimes built on it.
  static const engine::ComponentRegistry& registry = []() -> const engine::ComponentRegistry& {
    static engine::ComponentRegistry r;
    r.define<InitWaiter>("InitWaiter");
    return r;
  }();
  return registry;
}

// A bare runtime for the lists loaded at once (they never run a frame).
engine::Runtime& bareRuntime() {
  static engine::Runtime rt(waiterRegistry(), {});
  return rt;
}

// The warnings that `id` has no text in `locale` (nor in English).
int missingTextWarnings(const std::string& id, const std::string& locale) {
  // The fallback 'en' is written into the text looked for, so this helper fits only lists whose
  // fallback is English.
  return engine::Log::instance().count(engine::LogLevel::Warning, "localization",
                                       "no text '" + id + "' in locale/strings.json for '" + locale +
                                           "' or the fallback 'en'; showing the id");
}

}  // namespace

TEST(Localization, TheGameListHasItsLanguagesInTheOrderTheLanguageTableUses) {
  Localization loc(bareRuntime(), testing_support::assetsDir(), "en");
  loc.initializeNow();
  // The order is part of the contract, because select and displayName take a position in this
  // list: 0 is "ko", 11 is "fr" and the last, 12, is "de".
  const std::vector<std::string> expected = {"ko", "en", "id", "vi", "th", "zh-hant", "zh-hans",
                                             "es", "pt", "ja", "nl", "fr", "de"};
  EXPECT_EQ(loc.availableLocales(), expected);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i)
    EXPECT_FALSE(loc.displayName(i).empty());
  EXPECT_EQ(loc.displayName(0), "한국어");
  EXPECT_EQ(loc.selectedCode(), "en");
}

TEST(Localization, TheStartLocaleFollowsTheDeviceLanguage) {
  // Pairs of device language and the locale expected to start. "pt-br" is not in the list, so it
  // falls back to its language "pt"; "sv" has no entry at all and gets the fallback "en".
  const std::pair<const char*, const char*> cases[] = {
      {"ko", "ko"},
      {"pt-br", "pt"},
      {"zh-hant", "zh-hant"},
      {"zh-hans", "zh-hans"},
      // Chinese without a script names neither written form: the fallback, as the language table has it.
      {"zh", "en"},
      {"sv", "en"},
      {"de", "de"},
  };
  for (const auto& [device, selected] : cases) {
    // The device language is a constructor argument and the start locale is chosen during
    // initialisation, so each case needs an object of its own.
    Localization loc(bareRuntime(), testing_support::assetsDir(), device);
    loc.initializeNow();
    EXPECT_EQ(loc.selectedCode(), selected) << device;
  }
}

TEST(Localization, InitialisationCompletesAtTheEndOfTheFrameAfterTheRequest) {
  TempDir dir;
  dir.write("locale/locales.json",
            R"({"locales":[{"code":"en","name":"English"},{"code":"ko","name":"Korean"}]})");
  dir.write("scenes/S.json", R"({"objects":[{"name":"W","components":[{"type":"InitWaiter"}]}]})");
  Headless h(dir.path().string(), waiterRegistry());
  h.runtime.loadSceneNow("S");
  // Frames 0 and 1 pass before the request, so the expected numbers are counted from the request
  // and not from the start of the run.
  h.frames(2);
  Localization loc(h.runtime, dir.path().string(), "ko");
  auto* waiter = h.runtime.find("W")->getComponent<InitWaiter>();
  // The routine and the test below ask for the same initialisation; the routine shows when a
  // waiter goes on, the test when the operation is done.
  waiter->startRoutine("wait", waiter->wait(loc));
  auto op = loc.initialization();
  EXPECT_EQ(loc.initialization(), op);  // one operation however often it is asked for
  EXPECT_FALSE(op->isDone());
  // Before the list is read there are no locales and the selected index is -1, so code running
  // this early must not use the index to look up a name.
  EXPECT_TRUE(loc.availableLocales().empty());
  EXPECT_EQ(loc.selectedIndex(), -1);
  h.frames(1);  // frame 2: the list is read at its end
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(loc.availableLocales(), (std::vector<std::string>{"en", "ko"}));
  // The device language "ko" is the second entry of the list written above, hence index 1.
  EXPECT_EQ(loc.selectedIndex(), 1);
  // The operation completes at the end of frame 2, after the routines had their turn, so the
  // waiter is still suspended here. It resumes in the next frame, which is frame 3.
  EXPECT_EQ(waiter->resumedAt, -1);
  h.frames(1);
  EXPECT_EQ(waiter->resumedAt, 3);
}

TEST(Localization, SelectingOutsideTheListFailsAndKeepsTheSelection) {
  Localization loc(bareRuntime(), testing_support::assetsDir(), "ja");
  loc.initializeNow();
  // Thirteen locales give valid indices 0 to 12. Index 11 is "fr", which differs from the start
  // locale "ja", so the later check can tell a kept selection from a reset one.
  loc.select(11);
  EXPECT_EQ(loc.selectedCode(), "fr");
  // 13 is one past the last index and -1 is the "nothing selected" value; both are refused before
  // the selection changes, so index 11 survives.
  EXPECT_THROW(loc.select(13), engine::AccessError);
  EXPECT_THROW(loc.select(-1), engine::AccessError);
  EXPECT_EQ(loc.selectedIndex(), 11);
  EXPECT_THROW(loc.displayName(40), engine::AccessError);
}

TEST(Localization, BadListsAreContentErrorsNamingTheFile) {
  // Each pair holds the content of locales.json and a fragment its error must contain. A null text
  // stands for a file that does not exist. Both the fallback and the start locale have to name a
  // code of the list, and a code may appear only once.
  const std::pair<const char*, const char*> cases[] = {
      {nullptr, "cannot open"},
      {"{\"locales\": [", "locales.json:1:"},
      {"{\"locales\": []}", "non-empty \"locales\" list"},
      {"[]", "non-empty \"locales\" list"},
      {"{\"locales\": [\"en\"]}", "locales[0]: a locale must be a JSON object"},
      {"{\"locales\": [{\"code\": \"en\"}]}", "locales[0]: 'name' is missing"},
      {"{\"locales\": [{\"code\": \"en\", \"name\": \"E\"}, {\"code\": \"en\", \"name\": \"F\"}]}",
       "locales[1]: duplicate code 'en'"},
      {"{\"fallback\": \"xx\", \"locales\": [{\"code\": \"en\", \"name\": \"E\"}]}", "fallback 'xx'"},
      {"{\"startLocale\": \"ko\", \"locales\": [{\"code\": \"en\", \"name\": \"E\"}]}", "startLocale 'ko'"},
  };
  for (const auto& [text, expected] : cases) {
    TempDir dir;
    // For the null case nothing is written, so even the locale folder is absent.
    if (text) dir.write("locale/locales.json", text);
    Localization loc(bareRuntime(), dir.path().string(), "en");
    try {
      loc.initializeNow();
      // ADD_FAILURE records the failure without leaving the loop, so the remaining cases still
      // run. The null text needs its own wording because it cannot be streamed as a string.
      ADD_FAILURE() << "no error for " << (text ? text : "a missing file");
    } catch (const engine::ContentError& e) {
      const std::string message = e.what();
      // The file name is checked apart from the fragment, since most fragments do not contain it.
      EXPECT_NE(message.find("locales.json"), std::string::npos) << message;
      EXPECT_NE(message.find(expected), std::string::npos) << message;
    }
  }
}

TEST(Localization, ABadListFoundDuringAFrameIsLoggedAndTheWaitEnds) {
  TempDir dir;
  Headless h(dir.path().string(), waiterRegistry());
  Localization loc(h.runtime, dir.path().string(), "en");
  auto op = loc.initialization();
  // The folder is empty, so the read at the end of this frame fails. The error does not escape
  // from the frame: it goes to the trace under the handler "localization init".
  h.frames(1);
  // A failed read still completes the operation; otherwise a routine waiting on it would hang for
  // good.
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(
      testing_support::TraceQuery(h.runtime.trace())
          .count({{"event", "error"},
                  {"message", dir.path().string() +
                                  "/locale/locales.json: cannot open JSON file: No such file or directory"},
                  {"handler", "localization init"}}),
      1);
  EXPECT_TRUE(loc.availableLocales().empty());
}

namespace {

// A content folder with three locales and the given strings.json (none when empty).
std::unique_ptr<Localization> withStrings(const TempDir& dir, const std::string& strings) {
  // Indices used by the tests below: 0 is "ko", 1 is "en", 2 is "zh-hant". The list's startLocale
  // wins over the device language "en" passed to the constructor, so these tests begin in Korean.
  // Only "zh-hant" has a picture code that differs from its locale code.
  dir.write("locale/locales.json", R"({"fallback": "en", "startLocale": "ko", "locales": [
      {"code": "ko", "name": "한국어"}, {"code": "en", "name": "English"},
      {"code": "zh-hant", "name": "繁體中文", "picture": "tw"}]})");
  if (!strings.empty()) dir.write("locale/strings.json", strings);
  // The object is returned before its list is loaded. The caller decides when to call
  // initializeNow, which lets a test look at the state before it or use just the files.
  auto loc = std::make_unique<Localization>(bareRuntime(), dir.path().string(), "en");
  return loc;
}

}  // namespace

TEST(LocalizationStrings, TextsComeFromTheSelectedLocaleThenTheFallbackThenTheId) {
  engine::Log::instance().setQuiet(true);
  // The log is one object shared by the whole process, so it is emptied before warnings are
  // counted; lines left by an earlier test would be included otherwise.
  engine::Log::instance().clear();
  TempDir dir;
  auto loc = withStrings(dir, R"({"comment": "menus", "strings": {"ko": {"menu.start": "시작"},
      "en": {"menu.start": "Start", "menu.exit": "Exit"}}})");
  loc->initializeNow();
  // The size counts the locale's own texts, not those it borrows from the fallback: Korean has one
  // although two ids can be shown.
  EXPECT_EQ(loc->strings().size("ko"), 1u);
  EXPECT_EQ(loc->text("menu.start"), "시작");
  // Korean lacks this id, so the English text is used. That is no reason for a warning, as the
  // total of 1 further down shows.
  EXPECT_EQ(loc->text("menu.exit"), "Exit");
  EXPECT_EQ(loc->text("menu.none"), "menu.none");
  // Asking again gives the id again but adds no second warning, so a label that asks in every
  // frame does not fill the log.
  EXPECT_EQ(loc->text("menu.none"), "menu.none");
  EXPECT_EQ(missingTextWarnings("menu.none", "ko"), 1);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Warning), 1);
  // "zh-hant" has no entry in the strings at all, which is treated like a locale lacking the id:
  // the English text is shown.
  loc->select(2);
  EXPECT_EQ(loc->text("menu.start"), "Start");
}

TEST(LocalizationStrings, WithoutAFileEveryTextIsItsId) {
  TempDir dir;
  auto loc = withStrings(dir, "");
  // Loading the list succeeds without strings.json, so the table of texts is optional here.
  loc->initializeNow();
  EXPECT_EQ(loc->text("menu.start"), "menu.start");
}

namespace {

// Bad tables with the message each gives: checked at once by the content check, and in a run reported when
// the first text is asked for. Where a file has several problems the one named is, as always, the first of: a
// syntax error anywhere, the shape, an unknown key, then the locales and their ids in sorted order.
const std::vector<std::pair<std::string, std::string>>& badTables() {
  // One message serves each wrong outer shape: a root that is not an object, a root without
  // "strings", and a "strings" that is not an object.
  static const std::string top =
      "locale/strings.json: expected an object with an object \"strings\" (locale code to texts)";
  // Sorted order decides which problem is named. With "xx", "ko" and "en" all wrong, "en" comes
  // first, and within it "c" comes before "d", so the message is about strings.en.c although the
  // file starts with "xx". These messages begin at "locale/", without the content folder.
  static const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1])", top},
      {R"("strings")", top},
      {R"({"en": {"menu.start": "Start"}})", top},
      {R"({"strings": [{"en": {}}]})", top},
      {R"({"strings": {}, "extra": 1})",
       "locale/strings.json: unknown field 'extra' (expected: comment, strings)"},
      {R"({"strings": {"xx": {}}})", "locale/strings.json: strings.xx: not a locale of locale/locales.json"},
      {R"({"strings": {"en": ["Start"]}})",
       "locale/strings.json: strings.en: expected an object of {\"id\": \"text\"}"},
      {R"({"strings": {"en": {"menu.start": 3}}})",
       "locale/strings.json: strings.en.menu.start: expected a string, got the number 3"},
      {R"({"strings": {"en": {"a": 1.5}}})",
       "locale/strings.json: strings.en.a: expected a string, got the number 1.5"},
      {R"({"strings": {"en": {"a": null}}})",
       "locale/strings.json: strings.en.a: expected a string, got null"},
      {R"({"strings": {"en": {"a": false}}})",
       "locale/strings.json: strings.en.a: expected a string, got a boolean"},
      {R"({"strings": {"en": {"a": {"b": ["c"]}}}})",
       "locale/strings.json: strings.en.a: expected a string, got an object"},
      {R"({"strings": {"en": {"a": ["b"]}}})",
       "locale/strings.json: strings.en.a: expected a string, got a list"},
      // Several problems: sorted order, not the file's.
      {R"({"zz": 1, "strings": {"ko": {"b": 1}, "en": {"d": 2, "c": true}}, "extra": 1})",
       "locale/strings.json: unknown field 'extra' (expected: comment, strings)"},
      {R"({"strings": {"xx": {}, "ko": {"b": 1}, "en": {"d": 2, "c": true}}})",
       "locale/strings.json: strings.en.c: expected a string, got a boolean"},
      {R"({"strings": {"ko": [], "en": {"a": 1}}})",
       "locale/strings.json: strings.en.a: expected a string, got the number 1"},
      // A key given twice counts with its last value.
      {R"({"strings": {"en": {"a": "A", "a": 2}}})",
       "locale/strings.json: strings.en.a: expected a string, got the number 2"},
      {R"({"strings": {"en": {}}, "strings": 4})", top},
  };
  return cases;
}

}  // namespace

TEST(LocalizationStrings, TheContentCheckReadsTheTextsAtOnceAndNamesThePlace) {
  for (const auto& [text, message] : badTables()) {
    TempDir dir;
    // Only the files matter here: the returned object is dropped, and checkFiles is a static call
    // that takes the folder.
    withStrings(dir, text);
    try {
      Localization::checkFiles(dir.path().string());
      ADD_FAILURE() << text << " accepted";
    } catch (const engine::ContentError& e) {
      // The whole message is compared, so a change of wording or of the order of checks shows up
      // here.
      EXPECT_EQ(std::string(e.what()), message) << text;
    }
  }
}

TEST(LocalizationStrings, ARunReportsABadTableOnceWhenTheFirstTextIsAskedFor) {
  for (const auto& [text, message] : badTables()) {
    engine::Log::instance().setQuiet(true);
    // Cleared for each case, because the counts below are per table. The Localization is new each
    // time too, since it remembers that it has already tried to read the texts.
    engine::Log::instance().clear();
    TempDir dir;
    auto loc = withStrings(dir, text);
    loc->initializeNow();  // the list alone: no error yet
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0) << text;
    // This first call reads strings.json, meets the error, logs it and still returns the id. The
    // calls after it find the attempt already made and log no further error.
    EXPECT_EQ(loc->text("menu.start"), "menu.start") << text;
    EXPECT_EQ(loc->text("menu.start"), "menu.start") << text;
    EXPECT_EQ(loc->text("menu.exit"), "menu.exit") << text;
    const auto& lines = engine::Log::instance().lines();
    std::vector<std::string> errors;
    for (const engine::LogLine& line : lines)
      if (line.level == engine::LogLevel::Error) errors.push_back(line.source + ": " + line.message);
    // Comparing the whole list proves both the text and that there is exactly one error.
    EXPECT_EQ(errors, std::vector<std::string>{"localization texts: " + message}) << text;
    EXPECT_EQ(missingTextWarnings("menu.start", "ko"), 1) << text;
    EXPECT_EQ(missingTextWarnings("menu.exit", "ko"), 1) << text;
    // Three calls with two different ids give two warnings, one per id.
    EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Warning), 2) << text;
  }
}

TEST(LocalizationStrings, ASyntaxErrorGivesTheFileLineAndColumnWhereverElseTheFileIsWrong) {
  TempDir dir;
  // A locale outside the list first, the syntax error after it: the syntax error is the one named.
  withStrings(dir, "{\"strings\": {\"xx\": {},\n  \"en\": {\"menu.start\": \"Start\",\n}}}");
  const std::string expected = dir.path().string() +
                               "/locale/strings.json:3:1: syntax error while parsing object key - unexpected "
                               "'}'; expected string literal";
  try {
    Localization::checkFiles(dir.path().string());
    ADD_FAILURE() << "accepted";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()), expected);
  }
  // This overwrites the file from the first half. The number is too large to parse, so it is
  // refused with its position, column 35 being its first digit, before the check that a text must
  // be a string is reached.
  withStrings(dir, R"({"strings": {"en": {"menu.start": 1E999}}})");
  try {
    Localization::checkFiles(dir.path().string());
    ADD_FAILURE() << "accepted";
  } catch (const engine::ContentError& e) {
    EXPECT_EQ(std::string(e.what()),
              dir.path().string() + "/locale/strings.json:1:35: number overflow parsing '1E999'");
  }
}

TEST(LocalizationStrings, AKeyGivenTwiceKeepsItsLastValue) {
  TempDir dir;
  // A repeated key replaces the earlier value as a whole and does not merge with it. The first
  // "en" goes with its number and "Out"; the first "ko" goes with its menu.start; within the
  // second "en" the last menu.start, "Go", stays.
  auto loc = withStrings(dir, R"({"strings": {"en": {"menu.start": 1, "menu.exit": "Out"},
      "ko": {"menu.start": "처음"}, "ko": {"menu.exit": "나가기"},
      "en": {"menu.start": "Start", "menu.start": "Go"}}})");
  // The number 1 belongs to the replaced "en" object, so it is not reported.
  EXPECT_NO_THROW(Localization::checkFiles(dir.path().string()));
  loc->initializeNow();
  EXPECT_EQ(loc->strings().size("ko"), 1u);
  EXPECT_EQ(loc->strings().size("en"), 1u);
  EXPECT_EQ(loc->text("menu.exit"), "나가기");
  // Korean kept only menu.exit, so this text comes from the English fallback.
  EXPECT_EQ(loc->text("menu.start"), "Go");
}

TEST(LocalizationStrings, TheGamesOwnTableNamesOnlyItsLocales) {
  // checkFiles returns the locale list it read, which allows the count to be compared without
  // creating a Localization.
  EXPECT_EQ(Localization::checkFiles(testing_support::assetsDir()).codes.size(), 13u);
  Localization loc(bareRuntime(), testing_support::assetsDir(), "en");
  EXPECT_NO_THROW(loc.initializeNow());
  // Every locale must have as many texts as English. This compares numbers only, not the ids
  // themselves.
  for (int i = 0; i < 13; ++i)
    EXPECT_EQ(loc.strings().size(loc.availableLocales()[static_cast<std::size_t>(i)]),
              loc.strings().size("en"));
}

TEST(LocalizationStrings, SwitchingLocaleAfterTheFirstTextShowsTheNewLocalesTextsAtOnce) {
  engine::Log::instance().setQuiet(true);
  engine::Log::instance().clear();
  Headless h;
  Localization& loc = h.host->localization();
  loc.initializeNow();
  // This first call loads the table; the selections that follow must take effect without another
  // initialisation.
  EXPECT_EQ(loc.text("menu.start"), "Start");
  const std::pair<const char*, const char*> cases[] = {
      {"ko", "시작"}, {"de", "Starten"}, {"fr", "Commencer"}, {"en", "Start"}};
  for (const auto& [code, text] : cases) {
    loc.select(loc.indexOf(code));
    EXPECT_EQ(loc.text("menu.start"), text) << code;
  }
  std::vector<std::string> selected;
  for (const nlohmann::json& e : testing_support::TraceQuery(h.runtime.trace()).named("locale"))
    selected.push_back(e.at("code"));
  // Each select adds one "locale" event to the trace. The start locale does not, so the list
  // begins with "ko", and the "en" at its end is the explicit return to English.
  EXPECT_EQ(selected, (std::vector<std::string>{"ko", "de", "fr", "en"}));
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Warning), 0);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);
}

namespace {

namespace fs = std::filesystem;

// The game's content with a strings.json that does not parse: everything else is the build's.
class BrokenTexts {
 public:
  BrokenTexts() {
    const fs::path assets = testing_support::assetsDir();
    // Links everything but the locale folder. Were that linked too, writing strings.json below
    // would go through the link into the real assets.
    for (const auto& entry : fs::directory_iterator(assets))
      if (entry.path().filename() != "locale")
        fs::create_directory_symlink(entry.path(), dir_.path() / entry.path().filename());
    fs::create_directories(dir_.path() / "locale");
    fs::create_symlink(assets / "locale" / "locales.json", dir_.path() / "locale" / "locales.json");
    dir_.write("locale/strings.json",
               "{\"strings\": {\"en\": {\n  \"menu.start\": \"Start\"\n  \"menu.exit\"");
  }
  std::string path() const { return dir_.path().string(); }

 private:
  // Holds the folder the links live in, so a BrokenTexts must be declared before the Headless that
  // reads from it and so be destroyed after it.
  TempDir dir_;
};

}  // namespace

TEST(LocalizationStrings, TheSplashNeverReadsTheTextsAndTheFirstTextAskedForReportsABadFileOnce) {
  BrokenTexts content;
  Headless h(content.path());
  h.runtime.loadSceneNow("SplashScene");
  h.frames(90);
  Localization& loc = h.host->localization();
  ASSERT_NE(h.runtime.find("Splash"), nullptr);  // still the splash
  EXPECT_TRUE(loc.initialized());                // the services waited for the list
  EXPECT_EQ(loc.selectedCode(), "en");
  // The strings file is broken from the start, so the absence of errors after 90 frames shows that
  // nothing has read it yet.
  EXPECT_EQ(testing_support::TraceQuery(h.runtime.trace()).count({{"event", "error"}}), 0);
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error), 0);

  // Kept before the first request, because the error must be traced in the frame that asked and
  // not in the one run afterwards.
  const std::int64_t askedAt = h.runtime.frame();
  EXPECT_EQ(loc.text("menu.start"), "menu.start");
  h.frames(1);
  EXPECT_EQ(loc.text("menu.start"), "menu.start");
  EXPECT_EQ(loc.text("menu.exit"), "menu.exit");
  // Changing the locale does not make it read the file again, so no second error appears.
  loc.select(loc.indexOf("ko"));
  EXPECT_EQ(loc.text("menu.exit"), "menu.exit");
  // The column is where the unexpected string ends: two spaces and the 11 bytes of the quoted
  // "menu.exit" make 13.
  const std::string message = content.path() +
                              "/locale/strings.json:3:13: syntax error while parsing object - unexpected "
                              "string literal; expected '}'";
  const std::vector<nlohmann::json> traced = testing_support::TraceQuery(h.runtime.trace()).named("error");
  // An assertion rather than an expectation, since the next lines use the first element.
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0]["frame"], askedAt);
  EXPECT_EQ(traced[0]["handler"], "localization texts");
  EXPECT_EQ(traced[0]["message"], message);
  std::vector<std::string> errors;
  for (const engine::LogLine& line : engine::Log::instance().lines())
    if (line.level == engine::LogLevel::Error) errors.push_back(line.source + ": " + line.message);
  EXPECT_EQ(errors, std::vector<std::string>{"localization texts: " + message});
  EXPECT_EQ(missingTextWarnings("menu.start", "en"), 1);
  EXPECT_EQ(missingTextWarnings("menu.exit", "en"), 1);
  // menu.exit was also asked for in Korean, yet the total stays at two: the warning is given once
  // per id, not again for another locale.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Warning), 2);

  h.frames(1);
  EXPECT_NE(h.runtime.find("Splash"), nullptr);  // the run goes on
}

TEST(LocalizationSelection, ListenersHearEachChangeInOrderAndAFailingOneIsLogged) {
  engine::Log::instance().setQuiet(true);
  engine::Log::instance().clear();
  TempDir dir;
  auto loc = withStrings(dir, "");
  // Done before the listeners are added, so the start selection, index 0, is not among the calls
  // they record.
  loc->initializeNow();
  std::vector<std::string> heard;
  loc->addSelectionListener([&](int index) { heard.push_back("a" + std::to_string(index)); });
  // The returned number identifies the listener and is what removeSelectionListener takes.
  const int failing = loc->addSelectionListener([](int) { throw engine::AccessError("broken listener"); });
  loc->addSelectionListener([&](int index) { heard.push_back("c" + std::to_string(index)); });
  // The second listener throws, but the third is still called: "a2" is followed by "c2".
  loc->select(2);
  loc->select(2);  // no change, no call
  // An index outside the list throws before a listener is told.
  EXPECT_THROW(loc->select(3), engine::AccessError);
  loc->removeSelectionListener(failing);
  loc->select(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"a2", "c2", "a1", "c1"}));
  // Logged once, because the failing listener was removed before the selection changed again.
  EXPECT_EQ(engine::Log::instance().count(engine::LogLevel::Error, "localization",
                                          "a locale selection listener failed: broken listener"),
            1);
}

TEST(LocalizationSelection, LocalizedPicturesUseTheLocalesPictureCode) {
  TempDir dir;
  auto loc = withStrings(dir, "");
  EXPECT_EQ(loc->localizedPath("Title/{code}/T_1"), "Title//T_1");  // nothing selected yet
  loc->initializeNow();
  // Korean gives no picture code of its own, so its locale code fills the placeholder.
  EXPECT_EQ(loc->localizedPath("Title/{code}/T_1"), "Title/ko/T_1");
  loc->select(2);
  EXPECT_EQ(loc->pictureCode(), "tw");
  // Every occurrence of the placeholder is replaced, not just the first.
  EXPECT_EQ(loc->localizedPath("{code}/{code}"), "tw/tw");
  Localization game(bareRuntime(), testing_support::assetsDir(), "en");
  game.initializeNow();
  // In the same order as the locale list. Locales without pictures of their own, such as "id" or
  // "es", point to "en"; the two written forms of Chinese use "tw" and "cn".
  const std::vector<std::string> pictures = {"ko", "en", "en", "vi", "th", "tw", "cn",
                                             "en", "en", "ja", "en", "en", "en"};
  // Stops here if the lengths differ, because the loop uses one index for both lists.
  ASSERT_EQ(game.availableLocales().size(), pictures.size());
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    game.select(static_cast<int>(i));
    EXPECT_EQ(game.pictureCode(), pictures[i]) << game.availableLocales()[i];
  }
}
