// Localization: the available locales, the selected one, and an initialisation that routines can wait on.
//
//   co_await engine::localization().initialization();    // a TimedRoutine waits until the tables are loaded
//   auto& locales = engine::localization().availableLocales();   // codes in table order: "en", "ko", ...
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/routine.hpp"

namespace engine {

class Localization {
 public:
  // Reads the locale list from `contentDir`/locale/locales.json when initialised.
  explicit Localization(std::string contentDir);
  ~Localization();
  Localization(const Localization&) = delete;
  Localization& operator=(const Localization&) = delete;
  static Localization* currentOrNull();

  // Completes once the locale list has been read (at the end of the first frame after it was first asked for).
  std::shared_ptr<AsyncOperation> initialization();
  // Loads the list now and completes the initialisation (tools and tests).
  void initializeNow();
  const std::vector<std::string>& availableLocales() const { return locales_; }
  // Index into availableLocales() of the selected locale, -1 before one is selected.
  int selectedIndex() const { return selected_; }
  void select(int index);

 private:
  std::string contentDir_;
  std::vector<std::string> locales_;
  int selected_ = -1;
  std::shared_ptr<AsyncOperation> init_;
  Localization* previous_;
};

// The current localization system; throws AccessError when there is none.
Localization& localization();

}  // namespace engine
