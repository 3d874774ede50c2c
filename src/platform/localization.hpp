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
// part does, except that a locale of a script, "zh-hant", needs a device naming that script: plain "zh" gets
// the fallback; else "fallback") or a locale code. Codes are the device language codes of app.hpp. A locale
// may name the code its pictures use ("picture": "tw"; default: its own code). A missing or malformed file is
// a ContentError naming it.
//
// Texts come from locale/strings.json (string_table.hpp), read when a text is first asked for, so that a
// scene showing none (the splash) never pays for it:
//   label = runtime().localization().text("menu.start");        // the selected locale's, else the fallback's
//   picture = runtime().localization().localizedPath("Title/{code}/T_1");   // "Title/tw/T_1"
//   int id = loc.addSelectionListener([](int index) { ... });    // after each change of the selection
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/routine.hpp"
#include "platform/string_table.hpp"

namespace engine {

class Runtime;
class Trace;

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
  // The picture code of each locale, in the same order ("tw" for "zh-hant"; the locale's own code when the
  // list names none).
  const std::vector<std::string>& availablePictureCodes() const { return pictureCodes_; }
  // The display name of the locale at `index` ("한국어"); throws AccessError outside the list.
  const std::string& displayName(int index) const;
  // Index of the locale with code `code`, or -1.
  int indexOf(const std::string& code) const;
  // Index into availableLocales() of the selected locale, -1 before one is selected.
  int selectedIndex() const { return selected_; }
  // The selected locale's code, "" before one is selected.
  std::string selectedCode() const;
  // The code of the locale shown for a text the selected one lacks ("en"; "" before initialisation).
  const std::string& fallbackCode() const { return fallback_; }
  // Selects the locale at `index`; throws AccessError outside the list (the selection stays as it was).
  // A change of the selection calls the selection listeners, in the order they were added.
  void select(int index);

  // Calls `listener` with the new index after every change of the selection; returns an id for
  // removeSelectionListener. A listener that throws is logged and the others still run.
  int addSelectionListener(std::function<void(int)> listener);
  // Where changes of the selection are traced as "locale" (not owned; nullptr: nowhere).
  void setTrace(Trace* trace) { trace_ = trace; }
  void removeSelectionListener(int id);

  // The text `id` in the selected locale, else in the fallback locale, else `id` itself (logged once per id).
  // The first call after the initialisation reads the texts (see strings()).
  std::string text(const std::string& id);
  // The code the selected locale's pictures use ("" before one is selected).
  std::string pictureCode() const;
  // The pictures of locale `pictureCode` have arrived (the browser fetches a language's texts when it is
  // chosen): what was found missing of them is looked for again and every localized picture shown anew.
  void picturesArrived(const std::string& pictureCode);
  // Counts picturesArrived() calls: a localized picture shown at an older count is shown again.
  int picturesVersion() const { return picturesVersion_; }
  // `pattern` with "{code}" replaced by pictureCode(): the path of a localized picture.
  std::string localizedPath(std::string_view pattern) const;
  // The texts, read on the first call after the initialisation. A file that cannot be read is reported once
  // then, as an error of "localization texts" (log and trace), and leaves the table empty, so every text
  // shows its id. Empty before the initialisation.
  const StringTable& strings();

  // What the content check keeps of the locale list: the codes in order (what availableLocales() would give)
  // and each one's picture code.
  struct LocaleList {
    std::vector<std::string> codes;
    std::vector<std::string> pictureCodes;
  };
  // Reads locale/locales.json and then locale/strings.json of `contentDir` at once, checking both as a run
  // would, for the content check. Throws ContentError naming the file and the place.
  static LocaleList checkFiles(const std::string& contentDir);

 private:
  struct Loaded;
  static Loaded read(const std::string& contentDir, const std::string& deviceLanguage);
  void load();

  std::string contentDir_;
  std::string deviceLanguage_;
  std::vector<std::string> locales_;
  std::vector<std::string> names_;
  std::vector<std::string> pictureCodes_;
  std::string fallback_;
  StringTable strings_;
  bool stringsRead_ = false;  // strings_ holds the texts of the current list, or their file failed once
  std::set<std::string> missingLogged_;
  std::vector<std::pair<int, std::function<void(int)>>> listeners_;
  int nextListener_ = 1;
  Trace* trace_ = nullptr;
  int selected_ = -1;
  int picturesVersion_ = 0;
  std::shared_ptr<AsyncOperation> init_;
  Runtime* runtime_;  // where the initialisation system runs
  int systemId_ = 0;
};

}  // namespace engine
