// What a distribution reads beside the game: the desktop entry and the metainfo speak every language the game
// speaks, name the same app id, version and licences as the build; the manual page lists every option the
// game takes; the LICENSE says which licence covers each folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/run_program.hpp"
#include "support/headless.hpp"

namespace fs = std::filesystem;

namespace {

const fs::path kSource = NAILSALON_SOURCE_DIR;

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The game's locales other than English, spelt as desktop entries and AppStream spell them.
std::vector<std::string> translatedLocales() {
  const nlohmann::json list = nlohmann::json::parse(read(kSource / "content/locale/locales.json"));
  std::vector<std::string> out;
  for (const auto& locale : list.at("locales")) {
    std::string code = locale.at("code");
    if (code == "en") continue;
    if (code == "zh-hant") code = "zh_TW";
    if (code == "zh-hans") code = "zh_CN";
    out.push_back(code);
  }
  return out;
}

int occurrences(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

}  // namespace

TEST(Packaging, TheDesktopEntryAndTheMetainfoSpeakEveryLanguageOfTheGame) {
  const std::string entry = read(kSource / "packaging" / (std::string(NAILSALON_APP_ID) + ".desktop"));
  const std::string meta = read(kSource / "packaging" / (std::string(NAILSALON_APP_ID) + ".metainfo.xml"));
  const int paragraphs = occurrences(meta, "<p>") - occurrences(meta, "<release ");  // the description's
  ASSERT_EQ(translatedLocales().size(), 12u);
  for (const std::string& lang : translatedLocales()) {
    for (const char* key : {"GenericName", "Comment", "Keywords"})
      EXPECT_EQ(occurrences(entry, std::string("\n") + key + "[" + lang + "]="), 1) << key << " " << lang;
    EXPECT_EQ(occurrences(meta, "<summary xml:lang=\"" + lang + "\">"), 1) << lang;
    EXPECT_EQ(occurrences(meta, "<p xml:lang=\"" + lang + "\">"), paragraphs) << lang;
    EXPECT_EQ(occurrences(meta, "<lang>" + lang + "</lang>"), 1) << lang;
  }
}

TEST(Packaging, TheMetainfoNamesTheBuildsVersionLicencesAndStoreLink) {
  const std::string meta = read(kSource / "packaging" / (std::string(NAILSALON_APP_ID) + ".metainfo.xml"));
  EXPECT_NE(meta.find(std::string("<id>") + NAILSALON_APP_ID + "</id>"), std::string::npos);
  EXPECT_NE(meta.find("<project_license>MIT AND CC-BY-4.0</project_license>"), std::string::npos);
  // The newest release comes first and is the version the game reports.
  const std::size_t first = meta.find("<release version=\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(meta.substr(first, 18 + std::string(NAILSALON_VERSION).size() + 1),
            std::string("<release version=\"") + NAILSALON_VERSION + "\"");
  EXPECT_NE(meta.find("<url type=\"homepage\">https://"), std::string::npos);
  EXPECT_GE(occurrences(meta, "<screenshot"), 3 + 1);  // <screenshots> and three or more shots
  // The title screen's store link and promoted games are declared.
  EXPECT_NE(meta.find("<content_attribute id=\"money-advertising\">"), std::string::npos);

  const std::string entry = read(kSource / "packaging" / (std::string(NAILSALON_APP_ID) + ".desktop"));
  EXPECT_NE(entry.find(std::string("\nStartupWMClass=") + NAILSALON_APP_ID + "\n"), std::string::npos);
  EXPECT_NE(entry.find(std::string("\nIcon=") + NAILSALON_APP_ID + "\n"), std::string::npos);
}

TEST(Packaging, TheManualPageListsEveryOptionAndReadsCleanly) {
  const fs::path page = kSource / "packaging/nailsalon.6";
  const std::string text = read(page);
  const std::string help = nail::usage();
  const std::regex option("--[a-z][a-z-]*");
  std::set<std::string> options;
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
    options.insert(it->str());
  ASSERT_GE(options.size(), 20u);
  for (std::string o : options) {
    // roff writes a literal hyphen as \-.
    std::string roff;
    for (char c : o)
      roff += c == '-' ? std::string("\\-") : std::string(1, c);
    // An item of its own: ".B \-\-check", or ".BI \-\-frames " N" with its value.
    const bool item = text.find("\n.B " + roff + "\n") != std::string::npos ||
                      text.find("\n.BI " + roff + " ") != std::string::npos;
    EXPECT_TRUE(item) << o;
  }
  EXPECT_NE(text.find(std::string("\"Nail Salon ") + NAILSALON_VERSION + "\""), std::string::npos);

  const std::string man = fs::exists("/usr/bin/man") ? "/usr/bin/man" : "";
  if (man.empty()) return;
  testing_support::TempDir dir;
  const auto r = testing_support::runProgram(man, {"--warnings", "-l", page.string()}, dir.path());
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("CONTROLS"), std::string::npos);
}

TEST(Packaging, TheLicenceSaysWhatCoversEveryFolder) {
  const std::string licence = read(kSource / "LICENSE");
  EXPECT_NE(licence.find("SPDX: MIT"), std::string::npos);
  EXPECT_NE(licence.find("SPDX: CC-BY-4.0"), std::string::npos);
  EXPECT_NE(licence.find("Permission is hereby granted, free of charge"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(kSource)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_directory() || name == "build" || name[0] == '.') continue;
    EXPECT_NE(licence.find(name + "/"), std::string::npos) << name << "/ is covered by no licence";
  }
}
