// Application services against the real system: locale names from the environment, links handed to a real
// program as one argument, files written atomically, the cache folder made on demand.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/app.hpp"
#include "platform/log.hpp"
#include "support/fifo_reader.hpp"
#include "support/headless.hpp"
#include "support/trace_query.hpp"

using engine::AppDesc;
using engine::AppServices;
using engine::LogLevel;
using testing_support::Headless;
using testing_support::TempDir;

namespace {

// Binary mode keeps the bytes as they are, so contents can be compared exactly. A file that cannot
// be opened gives an empty string, not an error.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    // Only the first call for a name saves the old value; a later one would save what the test
    // itself had set. An empty optional means the variable was not set, which differs from being
    // set to an empty string.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // Null removes the variable, while "" sets it to an empty text. The language test needs both.
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~ScopedEnv() {
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// The events of `h`'s trace that hold `match`.
int traced(Headless& h, const nlohmann::json& match) {
  return testing_support::TraceQuery(h.runtime.trace()).count(match);
}

// Services that open no program: links are only recorded.
AppDesc recordOnly() {
  AppDesc desc;
  desc.linkOpener.clear();
  return desc;
}

// Services that start the program `opener` for an accepted link.
AppDesc withOpener(std::string opener) {
  AppDesc desc;
  desc.linkOpener = std::move(opener);
  return desc;
}

}  // namespace

TEST(DeviceLanguage, LocaleNamesBecomeLanguageCodes) {
  // The encoding after '.' and the modifier after '@' are dropped, '-' works like '_', and case
  // does not matter. The region is dropped too, except where it changes the language code: Brazil
  // gives "pt-br", CN and SG give "zh-hans", TW and HK give "zh-hant". Names without a usable
  // language, such as "C", "x" or "12_34", become "en".
  const std::pair<const char*, const char*> cases[] = {
      {"ko_KR.UTF-8", "ko"},
      {"pt_BR", "pt-br"},
      {"pt_PT.UTF-8", "pt"},
      {"pt-BR", "pt-br"},
      {"C", "en"},
      {"POSIX", "en"},
      {"C.UTF-8", "en"},
      {"en_US.UTF-8", "en"},
      {"ja_JP.eucJP", "ja"},
      {"de_DE@euro", "de"},
      {"zh_CN.GB18030", "zh-hans"},
      {"zh_SG", "zh-hans"},
      {"zh_TW.UTF-8", "zh-hant"},
      {"zh_HK", "zh-hant"},
      {"zh", "zh"},
      {"FR_fr", "fr"},
      {"", "en"},
      {"x", "en"},
      {"12_34", "en"},
      {"sr_RS@latin", "sr"},
  };
  for (const auto& [locale, code] : cases)
    EXPECT_EQ(engine::languageFromLocale(locale), code) << locale;
}

TEST(DeviceLanguage, TheFirstSetVariableDecidesAndTheOverrideWins) {
  Headless h;
  // The variables are listed in order of precedence, and an empty one counts as not set: in the
  // third case LC_ALL is "", so LC_MESSAGES decides and gives "fr" although LANG is Korean. The
  // override is converted like a locale name, "pt_BR" to "pt-br".
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* override;
    const char* expected;
  } cases[] = {
      {nullptr, nullptr, "ko_KR.UTF-8", "", "ko"}, {"ja_JP.UTF-8", "fr_FR", "ko_KR", "", "ja"},
      {"", "fr_FR.UTF-8", "ko_KR", "", "fr"},      {nullptr, nullptr, nullptr, "", "en"},
      {nullptr, nullptr, "C", "", "en"},           {"ja_JP", nullptr, nullptr, "pt_BR", "pt-br"},
      {nullptr, nullptr, nullptr, "ko", "ko"},
  };
  for (const auto& c : cases) {
    // Made anew for each case, so nothing set for one case leaks into the next. It is declared
    // before the services and so restores the environment after they are gone.
    ScopedEnv env;
    env.set("LC_ALL", c.lcAll);
    env.set("LC_MESSAGES", c.lcMessages);
    env.set("LANG", c.lang);
    AppDesc desc = recordOnly();
    desc.language = c.override;
    AppServices app(h.runtime, desc);
    EXPECT_EQ(app.deviceLanguage(), c.expected) << (c.lang ? c.lang : "-") << " / " << c.override;
  }
}

TEST(OpenLink, OnlyWellFormedHttpLinksAreAccepted) {
  const std::pair<const char*, bool> cases[] = {
      {"https://example.org/", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/a?b=c#d", true},
      {"https://user@example.org:8080/path", true},
      {"https://example.org/?q=$(touch%20x);rm", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org/", false},
      {"mailto:someone@example.org", false},
      {"https://", false},
      {"https:///path", false},
      {"https://:80/", false},
      {"https://exa mple.org/", false},
      {"https://example.org/\nrm -rf /", false},
      {"-https://example.org/", false},
      {"", false},
      {"https://example.org/\xc3\xa9", false},
  };
  for (const auto& [url, ok] : cases)
    EXPECT_EQ(engine::isOpenableLink(url), ok) << url;
  // Well formed in every other way, this link of 3020 characters is refused for its length alone.
  EXPECT_FALSE(engine::isOpenableLink("https://example.org/" + std::string(3000, 'a')));
}

TEST(OpenLink, RejectsOtherSchemesAndRecordsHttpsLinks) {
  Headless h;
  AppServices app(h.runtime, recordOnly());
  EXPECT_FALSE(app.openLink("file:///etc/passwd"));
  EXPECT_EQ(
      engine::Log::instance().count(LogLevel::Error, "link",
                                    "refusing to open 'file:///etc/passwd': only http and https links are "
                                    "opened"),
      1);
  EXPECT_EQ(traced(h, {{"event", "link"}}), 0);
  // With no opener set, recording the link already counts as success.
  EXPECT_TRUE(app.openLink("https://example.org/store"));
  // Comparing the whole line also fixes the order of its fields. The frame is 0 because none has
  // run yet.
  EXPECT_EQ(h.runtime.trace().lines().back(),
            R"({"frame":0,"event":"link","url":"https://example.org/store"})");
}

TEST(OpenLink, TheOpenerGetsTheUrlAsOneArgumentWithoutAShell) {
  Headless h;
  TempDir dir;
  // The script writes the number of its arguments and then the first one, each on its own line, to
  // its own path plus ".out".
  const auto opener = dir.write("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.out\"\n");
  // The file is started directly as a program, so it needs the execute permission.
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  // Set up before the link is opened, because the script writes to this path as soon as it runs.
  // It is a process of its own and may still be running when openLink returns.
  testing_support::FifoReader out(opener.string() + ".out");
  const auto marker = dir.path() / "pwned";
  const std::string url = "https://example.org/?q=$(touch%20" + marker.string() + ")&x='a;b'|`id`";
  AppServices app(h.runtime, withOpener(opener.string()));
  ASSERT_TRUE(app.openLink(url));
  // The count of 1 shows that the link was not split, and the second line that quotes, backquotes,
  // '&' and '|' arrived unchanged.
  EXPECT_EQ(out.readLines(2), "1\n" + url + "\n");
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(OpenLink, AMissingOpenerIsLoggedAndNotRecorded) {
  Headless h;
  AppServices app(h.runtime, withOpener("/nonexistent/link-opener"));
  // The failure to start comes back to openLink itself, with the system's reason, so the call can
  // return false and leave the link out of the trace.
  EXPECT_FALSE(app.openLink("https://example.org/"));
  EXPECT_EQ(engine::Log::instance().count(LogLevel::Error, "link",
                                          "cannot start '/nonexistent/link-opener' to open "
                                          "'https://example.org/': No such file or directory"),
            1);
  EXPECT_EQ(traced(h, {{"event", "link"}}), 0);
}

TEST(AppFiles, WritesReplaceWholeFilesAndAreTraced) {
  Headless h;
  TempDir dir;
  AppServices app(h.runtime, recordOnly());
  const auto path = dir.path() / "album" / "NailTempImage.png";
  // The folder "album" does not exist yet; the write creates it.
  ASSERT_TRUE(app.writeFileAtomic(path.string(), {1, 2, 3}));
  ASSERT_TRUE(app.writeFileAtomic(path.string(), {9, 8}));
  // The second content is shorter than the first, so a third byte here would mean the old file was
  // written over and not replaced.
  EXPECT_EQ(readFile(path), std::string("\x09\x08", 2));
  EXPECT_EQ(traced(h, {{"event", "file"}, {"path", path.string()}, {"bytes", 3}}), 1);
  EXPECT_EQ(traced(h, {{"event", "file"}, {"path", path.string()}, {"bytes", 2}}), 1);
  // Exactly one entry in the folder: no temporary file stays behind beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);

  // A folder that cannot be made: false, logged, nothing traced.
  dir.write("plain", "x");
  // "plain" is a regular file, so no folder of that name can be made for the photo.
  EXPECT_FALSE(app.writeFileAtomic((dir.path() / "plain" / "photo.png").string(), {1}));
  EXPECT_EQ(engine::Log::instance().count(LogLevel::Error, "file",
                                          "cannot write '" + (dir.path() / "plain" / "photo.png").string() +
                                              "': cannot create folder '" + (dir.path() / "plain").string() +
                                              "': Not a directory"),
            1);
  // Still the two lines of the successful writes.
  EXPECT_EQ(traced(h, {{"event", "file"}}), 2);
}

TEST(AppFiles, CacheFolderIsMadeOnDemand) {
  Headless h;
  TempDir dir;
  {
    AppDesc desc = recordOnly();
    // Two missing levels, both of which get made. A folder given here is used as it is, with no
    // name added.
    desc.cacheDir = (dir.path() / "given" / "cache").string();
    AppServices app(h.runtime, desc);
    EXPECT_EQ(app.cacheDir(), (dir.path() / "given" / "cache").string());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "given" / "cache"));
  }
  ScopedEnv env;
  // Without a given folder, this variable supplies the base and "nailsalon" is added below it.
  env.set("XDG_CACHE_HOME", (dir.path() / "xdg").c_str());
  AppServices app(h.runtime, recordOnly());
  EXPECT_EQ(app.cacheDir(), (dir.path() / "xdg" / "nailsalon").string());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "xdg" / "nailsalon"));
}

TEST(AppQuit, QuitEndsTheRunAfterThisFrame) {
  Headless h;
  AppServices app(h.runtime, recordOnly());
  h.frames(1);
  app.quit();
  // No frame has run since quit(), so the request can be seen at once, and the trace line comes
  // from the call itself.
  EXPECT_TRUE(h.runtime.quitRequested());
  EXPECT_EQ(traced(h, {{"event", "quit"}}), 1);
}
