// Application services: quit, open a link, the device language, the cache folder, atomic file writes.
//
// clang-format off
//   engine::AppServices& app = runtime().app();        // the host's, handed to its runtime
//   app.openLink("https://example.org/");              // http(s) only; xdg-open without a shell, or a new tab
//   std::string lang = app.deviceLanguage();           // "en", "ko", "pt-br", "zh-hant" ... from the locale
//   app.writeFileAtomic(app.cacheDir() + "/NailTempImage.png", bytes);
// clang-format on
//
// Device languages are lower-case ISO 639 codes. The region is kept only where it changes the written
// language: "pt-br" for Brazilian Portuguese, and Chinese by script: "zh-hans" (zh_CN, zh_SG), "zh-hant"
// (zh_TW, zh_HK, zh_MO), plain "zh" when the locale names no region. "C", "POSIX", unset and unreadable
// locales read as "en".
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include "platform/opener.hpp"

namespace engine {

class Runtime;

// How links are opened: by spawning a program with the URL as its one argument, or only recorded (headless).
struct AppDesc {
  // Program spawned for links, looked up on PATH ("xdg-open"); empty records the link in the trace only.
  std::string linkOpener = "xdg-open";
  // Overrides the device language ("" reads LC_ALL / LC_MESSAGES / LANG); "ko_KR.UTF-8" and "ko" both work.
  std::string language;
  // Cache folder; "" uses $XDG_CACHE_HOME/nailsalon or ~/.cache/nailsalon.
  std::string cacheDir;
  // When set (headless runs), the local clock reads this time at the first frame, in seconds since 1970
  // taken as a local date, and advances with the fixed frame time, so that the names the game gives files
  // repeat from run to run. Unset reads the system's local time.
  std::optional<std::int64_t> fixedClock;
};

// A local date and time: year, month 1-12, day 1-31, hour 0-23, minute, second.
struct LocalTime {
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

class AppServices {
 public:
  // `runtime` must outlive the services.
  AppServices(Runtime& runtime, AppDesc desc);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  // Ends the run after this frame (the runtime's requestQuit; traced as "quit").
  void quit();
  // Opens `url` with the desktop's opener (in a new tab in the browser); returns false (and logs) for
  // anything but an http(s) URL or when the opener cannot be started. An accepted link is written to the
  // trace as "link".
  bool openLink(const std::string& url);
  // The device language code (see the top of this file).
  std::string deviceLanguage() const;
  // The per-user cache folder, created on demand (a folder that cannot be made is logged; the path is
  // returned).
  std::string cacheDir() const;
  // Writes all of `bytes` to `path` (its folder created when missing) through a temporary file and a rename;
  // on failure the old file stays, the error is logged and false returned. A written file is traced as
  // "file". The first write into a folder removes the stale temporary files an interrupted write of the
  // same name left there.
  bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);
  // The local date and time now (see AppDesc::fixedClock).
  LocalTime localTime() const;

 private:
  Runtime& runtime_;
  AppDesc desc_;
  Opener linkOpener_;
  // The files whose stale temporaries have been looked for this run.
  std::set<std::string> cleaned_;
};

// The language code of a POSIX locale name ("ko_KR.UTF-8" -> "ko", "pt_BR" -> "pt-br", "C" -> "en").
std::string languageFromLocale(std::string_view locale);
// Whether `url` is a link openLink accepts: "http://" or "https://" (any case), a host, and only printable
// ASCII without spaces, at most 2048 characters.
bool isOpenableLink(std::string_view url);

}  // namespace engine
