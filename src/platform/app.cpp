/*
 * Gives an app its links to the system: quitting, opening web links, the device language, a cache
 * folder, file writing and the clock. Two free functions make the decisions on locale and link
 * text, and the methods apply them to the environment and the runtime. Language, cache folder and
 * clock settings in the description take precedence over what the machine reports. A refused or
 * failed link or file write is logged and returned as false, while a successful one is recorded in
 * the runtime's trace.
 */
#include "platform/app.hpp"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "platform/atomic_file.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"

namespace engine {

namespace {
constexpr std::size_t kMaxLinkLength = 2048;

std::string lower(std::string_view s) {
  std::string out(s);
  // The cast matters: tolower is undefined for a negative char.
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True for an empty string, so callers check the length themselves.
bool allLetters(std::string_view s) {
  for (char c : s)
    if (!std::isalpha(static_cast<unsigned char>(c))) return false;
  return true;
}

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}
}  // namespace

// "pt_BR.UTF-8" is cut to "pt_BR", split into "pt" and "br", and gives "pt-br"; "de_AT@euro" gives
// "de". Text that does not look like a language code gives "en".
std::string languageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; a hyphen is accepted as the separator too ("pt-BR").
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
  // The codeset is already cut off, so "C.UTF-8" ends here as well.
  if (name.empty() || name == "C" || name == "POSIX") return "en";
  const std::size_t sep = name.find_first_of("_-");
  const std::string language = lower(name.substr(0, sep));
  const std::string region = sep == std::string_view::npos ? std::string() : lower(name.substr(sep + 1));
  if (language.size() < 2 || language.size() > 3 || !allLetters(language)) return "en";
  if (language == "pt" && region == "br") return "pt-br";
  if (language == "zh") {
    if (region == "cn" || region == "sg" || region == "hans") return "zh-hans";
    if (region == "tw" || region == "hk" || region == "mo" || region == "hant") return "zh-hant";
  }
  return language;
}

bool isOpenableLink(std::string_view url) {
  if (url.empty() || url.size() > kMaxLinkLength) return false;
  // Refuses spaces, control characters and everything beyond ASCII; such characters have to be
  // percent-encoded.
  for (char c : url)
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  std::string head = lower(url.substr(0, 8));
  std::size_t rest;
  if (head.rfind("https://", 0) == 0) {
    rest = 8;
  } else if (head.rfind("http://", 0) == 0) {
    rest = 7;
  } else {
    return false;
  }
  // A host (possibly with user info and port) must follow before the path, query or fragment.
  std::string_view authority = url.substr(rest, url.find_first_of("/?#", rest) - rest);
  std::string_view host =
      authority.substr(authority.rfind('@') == std::string_view::npos ? 0 : authority.rfind('@') + 1);
  return !host.empty() && host[0] != ':';
}

// `linkOpener_` reads the member `desc_`, since the parameter has been moved from; `desc_` must
// therefore stay declared before it.
AppServices::AppServices(Runtime& runtime, AppDesc desc)
    : runtime_(runtime), desc_(std::move(desc)), linkOpener_(desc_.linkOpener) {}

AppServices::~AppServices() = default;

void AppServices::quit() {
  runtime_.requestQuit();
}

bool AppServices::openLink(const std::string& url) {
  if (!isOpenableLink(url)) {
    runtime_.log().error("link", "refusing to open '" + url + "': only http and https links are opened");
    return false;
  }
  // An argument vector, never a shell: the URL reaches the opener as one argument whatever it contains.
  std::string error;
  if (!linkOpener_.open(url, error)) {
    runtime_.log().error("link", error);
    return false;
  }
  runtime_.trace().link(url);
  return true;
}

std::string AppServices::deviceLanguage() const {
  if (!desc_.language.empty()) return languageFromLocale(desc_.language);
  // The first of these that is set decides, as it does for the C library's messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = envOrEmpty(name);
    // An empty variable counts as unset, but "C" decides: LC_ALL=C gives "en" even when LANG is
    // "de_DE".
    if (!value.empty()) return languageFromLocale(value);
  }
  return "en";
}

// Tries the configured folder, then XDG_CACHE_HOME if it is an absolute path, then HOME, and last
// a temporary folder.
std::string AppServices::cacheDir() const {
  std::filesystem::path dir;
  if (!desc_.cacheDir.empty()) {
    dir = desc_.cacheDir;
  } else if (std::string xdg = envOrEmpty("XDG_CACHE_HOME"); !xdg.empty() && xdg[0] == '/') {
    dir = std::filesystem::path(xdg) / "nailsalon";
  } else if (std::string home = envOrEmpty("HOME"); !home.empty()) {
    dir = std::filesystem::path(home) / ".cache" / "nailsalon";
  } else {
    // The user id in the name keeps the folders of different users apart.
    dir = std::filesystem::temp_directory_path() / ("nailsalon-" + std::to_string(::getuid()));
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // The path is returned even when the folder could not be made.
  if (ec) runtime_.log().error("file", "cannot create cache folder '" + dir.string() + "': " + ec.message());
  return dir.string();
}

bool AppServices::writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // insert() reports true the first time a path is seen, so leftovers are searched for once per
  // path, before its first write.
  if (cleaned_.insert(path).second) {
    const std::filesystem::path file(path);
    // A bare file name has no parent; its folder is the current one.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    if (int n = removeStaleTempFiles(folder, file.filename().string()); n > 0)
      runtime_.log().info("file", "removed " + std::to_string(n) +
                                      " temporary file(s) an interrupted write left in " + folder.string());
  }
  std::string error;
  if (!writeFileAtomically(path, bytes, error)) {
    runtime_.log().error("file", error);
    return false;
  }
  runtime_.trace().file(path, bytes.size());
  return true;
}

LocalTime AppServices::localTime() const {
  std::tm tm{};
  if (desc_.fixedClock) {
    // Whole seconds of fixed frames since the first; a date without a time zone, so no machine shifts it.
    const double elapsed = static_cast<double>(std::max<std::int64_t>(0, runtime_.frame())) *
                           static_cast<double>(runtime_.options().frameTime);
    // The fraction is dropped: 5 frames of 0.5 s are 2.5 s and add 2. A negative frame number adds
    // nothing.
    const std::time_t t = static_cast<std::time_t>(*desc_.fixedClock + static_cast<std::int64_t>(elapsed));
    ::gmtime_r(&t, &tm);
  } else {
    const std::time_t t = std::time(nullptr);
    ::localtime_r(&t, &tm);
  }
  // The C library counts years from 1900 and months from 0, so 125 and 0 become 2025 and 1.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace engine
