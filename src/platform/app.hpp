// Application services: quit, open a link, the device language, the cache folder, atomic file writes.
//
//   engine::app().openLink("https://example.org/");    // http and https only; spawned, never through a shell
//   std::string lang = engine::app().deviceLanguage();    // "en", "ko", ... from the locale
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Runtime;

// How links are opened: by spawning a program with the URL as its one argument, or only recorded (headless).
struct AppDesc {
  // Program spawned for links ("xdg-open"); empty records the link in the trace only.
  std::string linkOpener = "xdg-open";
  // Overrides the device language ("" reads LC_ALL / LC_MESSAGES / LANG).
  std::string language;
  // Cache folder; "" uses $XDG_CACHE_HOME/nailsalon or ~/.cache/nailsalon.
  std::string cacheDir;
};

class AppServices {
 public:
  AppServices(Runtime& runtime, AppDesc desc);
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;
  static AppServices* currentOrNull();

  // Ends the run after this frame.
  void quit();
  // Opens `url` with the desktop's opener; returns false (and logs) for anything but an http(s) URL or when the
  // opener cannot be started. Written to the trace as "link".
  bool openLink(const std::string& url);
  // The device language as a lower-case code ("en", "pt-br"), "en" when unknown.
  std::string deviceLanguage() const;
  // The per-user cache folder, created on demand.
  std::string cacheDir() const;
  // Writes all of `bytes` to `path` through a temporary file and a rename; on failure the old file stays, the
  // error is logged and false returned. Written to the trace as "file".
  bool writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes);

 private:
  Runtime& runtime_;
  AppDesc desc_;
  AppServices* previous_;
};

// The current services; throws AccessError when there are none.
AppServices& app();

}  // namespace engine
