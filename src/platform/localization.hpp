// Localization: the available locales, the selected one, and an initialisation that routines can wait on.
//
// clang-format off
//   co_await runtime().localization().initialization();    // a TimedRoutine waits until the list is loaded
//   auto& locales = runtime().localization().availableLocales();   // codes in list order: "ko", "en", ...
//   runtime().localization().select(1);                     // throws AccessError outside the list
// clang-format on
//
// The list is content: `contentDir`/locale/locales.json holds
//   {"startLocale": "device", "fallback": "en", "locales": [{"code": "ko", "name": "한국어"}, ...]}
// "startLocale" is "device" (the locale whose code matches the device language, else the one whose language
// part does, else "fallback") or a locale code. Codes are the device language codes of app.hpp.
// A missing or malformed file is a ContentError naming it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/routine.hpp"

namespace engine {

class Runtime;

class Localization {
 public:
  // Reads the locale list from `contentDir`/locale/locales.json when initialised. `deviceLanguage` is the
  // code a "device" start locale is matched against.
  // `runtime` runs the initialisation and must outlive this object.
  Localization(Runtime& runtime, std::string contentDir, std::string deviceLanguage = "en");
  ~Localization();
  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;

  // Completes once the locale list has been read: at the end of the first frame of the runtime after it was
  // first asked for. A file that cannot be read is logged as an
  // error of that frame and the operation still completes, with no locales.
  std::shared_ptr<AsyncOperation> initialization();
  // Loads the list now and completes the initialisation (tools and tests). Throws ContentError.
  void initializeNow();
  bool initialized() const { return init_ && init_->isDone(); }

  // Locale codes in list order (empty before initialisation).
  const std::vector<std::string>& availableLocales() const { return locales_; }
  // The display name of the locale at `index` ("한국어"); throws AccessError outside the list.
  const std::string& displayName(int index) const;
  // Index of the locale with code `code`, or -1.
  int indexOf(const std::string& code) const;
  // Index into availableLocales() of the selected locale, -1 before one is selected.
  int selectedIndex() const { return selected_; }
  // The selected locale's code, "" before one is selected.
  std::string selectedCode() const;
  // Selects the locale at `index`; throws AccessError outside the list (the selection stays as it was).
  void select(int index);

 private:
  void load();

  std::string contentDir_;
  std::string deviceLanguage_;
  std::vector<std::string> locales_;
  std::vector<std::string> names_;
  int selected_ = -1;
  std::shared_ptr<AsyncOperation> init_;
  Runtime* runtime_;  // where the initialisation system runs
  int systemId_ = 0;
};

}  // namespace engine
