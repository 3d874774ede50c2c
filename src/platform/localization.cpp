/*
 * Loads the list of locales, chooses the starting one and answers text and picture-path lookups
 * for whichever locale is selected. read() parses and checks the file into a Loaded, and load()
 * moves that into the members, reached either from a one-shot FrameEnd system or from
 * initializeNow(). The texts wait until strings() is first called after that, because they are
 * checked against the loaded codes. locales_, names_ and pictureCodes_ run parallel, and selected_
 * indexes them or is -1.
 */
#include "platform/localization.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/errors.hpp"
#include "platform/json_fields.hpp"
#include "platform/json_file.hpp"
#include "platform/log.hpp"
#include "platform/resources.hpp"
#include "platform/runtime.hpp"
#include "platform/trace.hpp"

namespace engine {

namespace {
constexpr const char* kLocaleFile = "locale/locales.json";

// Refuses an empty value, which leaves "" free to mean "none" in selectedCode() and scriptPart().
std::string stringField(const Json& object, const char* key, const std::string& where) {
  std::string text =
      json_fields::toString(json_fields::required(object, key, where), where, std::string("'") + key + "'");
  if (text.empty()) json_fields::fail(where, std::string("'") + key + "' is empty");
  return text;
}

// Without a dash find() gives npos and substr() keeps the whole code: "zh-hant" gives "zh", "ko"
// stays "ko".
std::string languagePart(const std::string& code) {
  return code.substr(0, code.find('-'));
}

// The script a code names ("hant" of "zh-hant"), "" when it names none: four letters after the language.
std::string scriptPart(const std::string& code) {
  const std::size_t dash = code.find('-');
  if (dash == std::string::npos) return {};
  // Only the length tells a script from a region: "zh-hant" leaves "hant" (4), "en-us" leaves "us"
  // (2) and so names no script.
  const std::string rest = code.substr(dash + 1);
  return rest.size() == 4 ? rest : std::string();
}

// Whether a device language without an exact match takes `locale`: the same language, and a locale written in
// a script of its own only when the device names that script (plain Chinese does not pick a script for the
// player; the language table gives it the fallback).
bool sameLanguage(const std::string& locale, const std::string& device) {
  if (languagePart(locale) != languagePart(device)) return false;
  // Locale "en" has no script, so device "en-us" takes it. Locale "zh-hant" against device "zh"
  // compares "hant" with "" and is refused.
  const std::string script = scriptPart(locale);
  return script.empty() || script == scriptPart(device);
}
}  // namespace

Localization::Localization(Runtime& runtime, std::string contentDir, std::string deviceLanguage)
    : contentDir_(std::move(contentDir)), deviceLanguage_(std::move(deviceLanguage)), runtime_(&runtime) {}

Localization::~Localization() {
  // The id is non-zero only while the system is still waiting. Its lambda holds `this`, so it must
  // not outlive the object.
  if (systemId_) runtime_->removeSystem(systemId_);
}

std::shared_ptr<AsyncOperation> Localization::initialization() {
  if (init_) return init_;
  init_ = std::make_shared<AsyncOperation>();
  // Done even when the table fails to load (the error is logged): a routine waiting on it must go on.
  systemId_ = runtime_->addSystem(Phase::FrameEnd, "localization init", [this] {
    // Removed before anything else so that it runs once, even if load() throws; the zeroed id
    // keeps the destructor from removing it again.
    runtime_->removeSystem(systemId_);
    systemId_ = 0;
    // initializeNow() may have run since the system was added; a second load would reset the
    // selection.
    if (init_->isDone()) return;
    init_->markDone();
    load();
  });
  return init_;
}

void Localization::initializeNow() {
  if (!init_) init_ = std::make_shared<AsyncOperation>();
  // Done with an empty list means an earlier load threw, so this call tries the file again. With a
  // list present, the current selection is kept.
  if (init_->isDone() && !locales_.empty()) return;
  init_->markDone();
  load();
}

// The result of one read, held apart from the members so that a file that throws leaves them as
// they were. read() fills it by position, so the order of the fields matters. The three lists have
// equal length, and `chosen` is a valid index whenever read() returns.
struct Localization::Loaded {
  std::vector<std::string> codes, names, pictures;
  std::string fallback;
  int chosen = -1;
};

Localization::LocaleList Localization::checkFiles(const std::string& contentDir) {
  // The device language only affects `chosen`, which is dropped here, so any code would do.
  Loaded loaded = read(contentDir, "en");
  StringTable::load(contentDir, loaded.codes);
  return {std::move(loaded.codes), std::move(loaded.pictures)};
}

void Localization::load() {
  Loaded loaded = read(contentDir_, deviceLanguage_);
  locales_ = std::move(loaded.codes);
  names_ = std::move(loaded.names);
  pictureCodes_ = std::move(loaded.pictures);
  fallback_ = std::move(loaded.fallback);
  // Set directly, not through select(): the starting locale is neither traced nor told to the
  // listeners.
  selected_ = loaded.chosen;
  // The texts are checked against this list: read them again when they are next asked for.
  strings_ = StringTable();
  stringsRead_ = false;
}

const StringTable& Localization::strings() {
  // Before the list there is nothing to check the file's locales against.
  if (stringsRead_ || locales_.empty()) return strings_;
  // Set before the attempt, so a file that fails is not read again at each lookup; only load()
  // resets it.
  stringsRead_ = true;
  try {
    strings_ = StringTable::load(contentDir_, locales_);
  } catch (const ContentError& e) {
    // Once, here; the lookups go on without texts, each missing id warned about once.
    runtime_->reportError("localization texts", e.what());
  }
  return strings_;
}

namespace {

// A locale's code or picture code: letters, digits, '-' and '_' ("en", "zh-Hans").
void checkCodeName(const std::string& code, const std::string& where) {
  // all_of() is true for an empty string, hence the separate test. The cast is needed because
  // isalnum() is undefined for negative values, which bytes of non-ASCII text can be.
  const bool plain = !code.empty() && std::all_of(code.begin(), code.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
  });
  if (!plain)
    throw ContentError(where + ": '" + code + "' is not a code (letters, digits, '-' and '_' only)");
}

}  // namespace

Localization::Loaded Localization::read(const std::string& contentDir, const std::string& deviceLanguage) {
  const std::string shown = "locale/locales.json";
  Json doc = readJsonFile(contentDir + "/" + kLocaleFile);
  // The non-empty list checked here is what lets codes[0] serve as the default fallback below.
  if (!doc.is_object() || !doc.contains("locales") || !doc["locales"].is_array() || doc["locales"].empty())
    throw ContentError(shown + ": expected an object with a non-empty \"locales\" list");
  json_fields::checkObject(doc, shown, "a locale list", {"comment", "startLocale", "fallback", "locales"});
  std::vector<std::string> codes, names, pictures;
  std::set<std::string> seen;
  const Json& list = doc["locales"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string where = shown + ": locales[" + std::to_string(i) + "]";
    json_fields::checkObject(list[i], where, "a locale", {"code", "name", "picture"});
    const std::string code = stringField(list[i], "code", where);
    // indexOf() returns the first match, so a second entry with the same code could not be found
    // by it.
    if (!seen.insert(code).second) throw ContentError(where + ": duplicate code '" + code + "'");
    names.push_back(stringField(list[i], "name", where));
    std::string picture = list[i].contains("picture") ? stringField(list[i], "picture", where) : code;
    // Both name folders of pictures (Text/CODE/..., Title/PICTURE/...): one name each, never a path.
    checkCodeName(code, where + ".code");
    checkCodeName(picture, where + ".picture");
    codes.push_back(code);
    pictures.push_back(std::move(picture));
  }
  // Captures `codes` by reference, so it may only be used before the return statement moves the
  // list away.
  auto index = [&codes](const std::string& code) {
    for (std::size_t i = 0; i < codes.size(); ++i)
      if (codes[i] == code) return static_cast<int>(i);
    return -1;
  };
  const std::string fallback = doc.contains("fallback") ? stringField(doc, "fallback", shown) : codes[0];
  // Checked even when the start locale is named outright, since text() falls back to it whatever
  // is selected.
  if (index(fallback) < 0) throw ContentError(shown + ": fallback '" + fallback + "' is not in the list");
  const std::string start = doc.contains("startLocale") ? stringField(doc, "startLocale", shown) : "device";
  int chosen = -1;
  if (start == "device") {
    // An exact code wins, then the first locale in list order that sameLanguage() accepts, then
    // the fallback. With "ko", "en", "zh-hant" and device "en-us" there is no exact match, "ko" is
    // refused and "en" gives 1. Device "zh" matches none of them and gets the fallback.
    chosen = index(deviceLanguage);
    for (std::size_t i = 0; chosen < 0 && i < codes.size(); ++i)
      if (sameLanguage(codes[i], deviceLanguage)) chosen = static_cast<int>(i);
    if (chosen < 0) chosen = index(fallback);
  } else {
    chosen = index(start);
    if (chosen < 0) throw ContentError(shown + ": startLocale '" + start + "' is not in the list");
  }
  return {std::move(codes), std::move(names), std::move(pictures), fallback, chosen};
}

const std::string& Localization::displayName(int index) const {
  // The negative test comes first because the cast to size_t below would turn -1 into a huge
  // index.
  if (index < 0 || index >= static_cast<int>(names_.size()))
    throw AccessError("locale index " + std::to_string(index) + " outside the " +
                      std::to_string(names_.size()) + " available locales");
  return names_[static_cast<std::size_t>(index)];
}

int Localization::indexOf(const std::string& code) const {
  for (std::size_t i = 0; i < locales_.size(); ++i)
    if (locales_[i] == code) return static_cast<int>(i);
  return -1;
}

std::string Localization::selectedCode() const {
  return selected_ < 0 ? std::string() : locales_[static_cast<std::size_t>(selected_)];
}

void Localization::select(int index) {
  if (index < 0 || index >= static_cast<int>(locales_.size()))
    throw AccessError("cannot select locale " + std::to_string(index) + ": there are " +
                      std::to_string(locales_.size()) + " available locales");
  if (index == selected_) return;
  // Stored before the trace and the listeners run, so a listener asking for selectedCode() gets
  // the new locale.
  selected_ = index;
  if (trace_) trace_->locale(locales_[static_cast<std::size_t>(index)]);
  // A copy: a listener may add or remove listeners.
  const auto listeners = listeners_;
  // Since the copy is walked, a listener removed during this round is still called in it, and one
  // added waits for the next change.
  for (const auto& [id, listener] : listeners) {
    try {
      listener(index);
    } catch (const std::exception& e) {
      runtime_->log().error("localization", std::string("a locale selection listener failed: ") + e.what());
    }
  }
}

int Localization::addSelectionListener(std::function<void(int)> listener) {
  const int id = nextListener_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void Localization::removeSelectionListener(int id) {
  // An unknown id removes nothing; the others keep their calling order.
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

std::string Localization::text(const std::string& id) {
  const StringTable& table = strings();
  if (const std::string* found = table.find(selectedCode(), id)) return *found;
  if (const std::string* found = table.find(fallback_, id)) return *found;
  // Keyed by the id alone, so an id already warned about stays silent after a change of locale.
  if (missingLogged_.insert(id).second)
    runtime_->log().warning("localization", "no text '" + id + "' in " + StringTable::kFile + " for '" +
                                                selectedCode() + "' or the fallback '" + fallback_ +
                                                "'; showing the id");
  return id;
}

void Localization::picturesArrived(const std::string& pictureCode) {
  runtime_->resources().forgetMissing("Text/" + pictureCode + "/");
  // LocalizedImage::onUpdate() compares this count and looks its picture up again, so the store
  // has to forget the misses first.
  ++picturesVersion_;
}

std::string Localization::pictureCode() const {
  return selected_ < 0 ? std::string() : pictureCodes_[static_cast<std::size_t>(selected_)];
}

std::string Localization::localizedPath(std::string_view pattern) const {
  std::string path(pattern);
  const std::string code = pictureCode();
  // The search resumes behind the inserted code, so inserted text is not scanned. In
  // "Title/{code}/T_1" the mark is at 6; "tw" replaces its 6 characters and the search goes on at
  // 8. With no locale selected the mark is simply removed, leaving "Title//T_1".
  for (std::size_t at = path.find("{code}"); at != std::string::npos;
       at = path.find("{code}", at + code.size()))
    path.replace(at, 6, code);
  return path;
}

}  // namespace engine
