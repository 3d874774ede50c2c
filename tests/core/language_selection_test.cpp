// Language selection on the headless host: initLangauge's device-language table with the game's own locale
// list, and the locale dropdown over a list of three.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/game_manager.hpp"
#include "core/locale_dropdown.hpp"
#include "core/singleton.hpp"
#include "platform/dropdown.hpp"
#include "platform/host.hpp"
#include "platform/localization.hpp"
#include "platform/log.hpp"
#include "platform/preferences.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using testing_support::TempDir;

namespace {

// The language goes in exactly as given, region and encoding included, so taking "en_US.UTF-8"
// apart is left to the code under test.
engine::HostDesc hostDesc(const std::string& contentDir, const std::string& language) {
  engine::HostDesc desc;
  desc.runtime.contentDir = contentDir;
  desc.prefsDir = "-";
  desc.app.linkOpener.clear();
  desc.app.language = language;
  return desc;
}

// The "pref" events of the trace as key=value.
std::vector<std::string> prefEvents(const engine::Trace& trace) {
  // Trace order is kept, so comparing the whole vector checks how many preferences were written as
  // well as their values. at() throws on a missing key and get<int>() on a text value, so such an
  // event fails the test instead of being skipped.
  std::vector<std::string> out;
  for (const nlohmann::json& j : testing_support::TraceQuery(trace).named("pref"))
    out.push_back(j.at("key").get<std::string>() + "=" + std::to_string(j.at("value").get<int>()));
  return out;
}

}  // namespace

TEST(InitLanguage, TheDeviceLanguagePicksTheLocaleByTheTable) {
  engine::Log::instance().setQuiet(true);
  struct Case {
    const char* language;  // as --lang gives it
    int index;
    const char* locale;
  };
  // The index is a position in the locale list, so reordering that list breaks these rows. Chinese
  // depends on the region: TW and HK give 5, CN gives 6, and a bare "zh" falls to English like the
  // languages without a row of their own, such as "de" or "C".
  const std::vector<Case> cases = {
      {"ko", 0, "ko"},          {"zh_TW", 5, "zh-hant"}, {"zh", 1, "en"},    {"de", 1, "en"},
      {"en_US.UTF-8", 1, "en"}, {"id_ID", 2, "id"},      {"vi", 3, "vi"},    {"th_TH", 4, "th"},
      {"zh_CN", 6, "zh-hans"},  {"zh_HK", 5, "zh-hant"}, {"es_MX", 7, "es"}, {"pt_BR", 8, "pt"},
      {"pt_PT", 8, "pt"},       {"ja_JP", 9, "ja"},      {"nl", 10, "nl"},   {"fr_CA", 11, "fr"},
      {"it", 1, "en"},          {"ru", 1, "en"},         {"C", 1, "en"},
  };
  // The game's own locale list, with a scene that holds only the game manager.
  TempDir dir;
  // Linking the real locale folder checks the table's indices against the list the game uses,
  // while the scene stays a minimal one in the temporary folder.
  std::filesystem::create_directory_symlink(std::filesystem::path(testing_support::assetsDir()) / "locale",
                                            dir.path() / "locale");
  dir.write("scenes/S.json",
            R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})");
  for (const Case& c : cases) {
    // A new host for each case starts LanguageIdx at -1 again and gives prefEvents a trace with
    // this case's writes alone.
    engine::Host host(testing_support::fullRegistry(), hostDesc(dir.path().string(), c.language));
    host.runtime().trace().setKeepLines(true);
    host.runtime().loadSceneNow("S");
    host.runFrames(2);  // the localization system is initialised by the game manager's start-up
    nail::GameManager& gm = nail::Singleton<nail::GameManager>::Instance(host.runtime());
    // Start-up by itself picks no language, so the values checked below come from the initLangauge
    // call.
    EXPECT_EQ(gm.LanguageIdx, -1);
    gm.initLangauge();
    EXPECT_EQ(gm.LanguageIdx, c.index) << c.language;
    EXPECT_EQ(host.localization().selectedIndex(), c.index) << c.language;
    EXPECT_EQ(host.localization().selectedCode(), c.locale) << c.language;
    EXPECT_EQ(host.preferences().getInt("LanguageIdx", -1), c.index) << c.language;
    // Exactly one write is expected, from load to here: a second save of the index, or a
    // preference written during start-up, would fail this.
    EXPECT_EQ(prefEvents(host.runtime().trace()),
              (std::vector<std::string>{"LanguageIdx=" + std::to_string(c.index)}))
        << c.language;
  }
}

// "fr" maps to index 11, but this list has two entries, so selecting the locale throws. The checks
// after the throw pin the order of steps: LanguageIdx is already set by then, while the preference
// has not been saved.
TEST(InitLanguage, AListTooShortKeepsTheIndexInMemoryOnly) {
  engine::Log::instance().setQuiet(true);
  TempDir dir;
  dir.write("locale/locales.json",
            R"({"locales": [{"code": "ko", "name": "한국어"}, {"code": "en", "name": "English"}]})");
  dir.write("scenes/S.json",
            R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})");
  engine::Host host(testing_support::fullRegistry(), hostDesc(dir.path().string(), "fr"));
  // Initialising directly makes the list ready without running frames, so initLangauge can be
  // called straight after the load.
  host.localization().initializeNow();
  host.runtime().loadSceneNow("S");
  nail::GameManager& gm = nail::Singleton<nail::GameManager>::Instance(host.runtime());
  EXPECT_THROW(gm.initLangauge(), engine::AccessError);
  EXPECT_EQ(gm.LanguageIdx, 11);
  EXPECT_EQ(host.localization().selectedCode(), "ko");  // the start locale: the list's first, its fallback
  EXPECT_FALSE(host.preferences().has("LanguageIdx"));
}

TEST(LocaleDropdown, ListsTheLocalesShowsTheSelectedOneAndSelectsThePickedOne) {
  engine::Log::instance().setQuiet(true);
  TempDir dir;
  dir.write("locale/locales.json", R"({"startLocale": "en", "locales": [{"code": "ko", "name": "한국어"},
      {"code": "en", "name": "English"}, {"code": "th", "name": "ไทย"}]})");
  dir.write("scenes/S.json", R"({"objects": [{"name": "UI", "components": [{"type": "Canvas"}], "children": [
      {"name": "List", "components": [{"type": "UIRect", "size": [360, 72]}, {"type": "Image"}, {"type": "Dropdown"}]},
      {"name": "Chooser", "components": [{"type": "LocaleDropdown", "dropdown": "UI/List"}]}]}]})");
  // The device language is "ko" while the list names "en" as its start locale. The expected value
  // of 1 below shows that the start locale wins.
  engine::Host host(testing_support::fullRegistry(), hostDesc(dir.path().string(), "ko"));
  host.runtime().trace().setKeepLines(true);
  host.localization().initializeNow();
  std::vector<int> selections;
  // Added after initialisation and before the scene loads, so it would catch a selection made
  // while the dropdown is being filled.
  host.localization().addSelectionListener([&](int index) { selections.push_back(index); });
  host.runtime().loadSceneNow("S");
  host.runFrames(1);
  auto* list = host.runtime().find("List")->getComponent<engine::Dropdown>();
  EXPECT_EQ(list->options, (std::vector<std::string>{"한국어", "English", "ไทย"}));
  EXPECT_EQ(list->value, 1);
  EXPECT_TRUE(selections.empty());  // setting it up selects nothing
  // Setting the value from code acts like a pick by the player: it selects the third locale and
  // notifies listeners once, with index 2.
  list->setValue(2);
  EXPECT_EQ(host.localization().selectedCode(), "th");
  EXPECT_EQ(selections, (std::vector<int>{2}));
  // No frame runs between the pick and this check, so the event still carries frame 0. A single
  // event also shows that filling the list traced no selection.
  EXPECT_EQ(testing_support::TraceQuery(host.runtime().trace()).named("locale"),
            (std::vector<nlohmann::json>{{{"frame", 0}, {"event", "locale"}, {"code", "th"}}}));
}
