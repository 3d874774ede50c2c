#include "platform/app.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.hpp"
#include "platform/errors.hpp"
#include "platform/log.hpp"
#include "platform/runtime.hpp"

extern char** environ;

namespace engine {

namespace {
constexpr std::size_t kMaxLinkLength = 2048;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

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

std::string languageFromLocale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]; a hyphen is accepted as the separator too ("pt-BR").
  std::string_view name = locale.substr(0, locale.find_first_of(".@"));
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

AppServices::AppServices(Runtime& runtime, AppDesc desc) : runtime_(runtime), desc_(std::move(desc)) {}

AppServices::~AppServices() {
  reapOpeners();
}

void AppServices::quit() {
  runtime_.requestQuit();
}

void AppServices::reapOpeners() {
  // Openers finish on their own (xdg-open hands the link to the browser and exits); collect those that did so
  // they do not linger as zombies. Any still running are left to the system when the game exits.
  std::erase_if(openers_, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
}

bool AppServices::openLink(const std::string& url) {
  reapOpeners();
  if (!isOpenableLink(url)) {
    logError("link", "refusing to open '" + url + "': only http and https links are opened");
    return false;
  }
  if (!desc_.linkOpener.empty()) {
    // An argument vector, never a shell: the URL reaches the opener as one argument whatever it contains.
    std::string program = desc_.linkOpener;
    std::string argument = url;
    char* argv[] = {program.data(), argument.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
      logError("link", "cannot start '" + program + "' to open '" + url + "': " + std::strerror(error));
      return false;
    }
    openers_.push_back(pid);
  }
  runtime_.trace().link(url);
  return true;
}

std::string AppServices::deviceLanguage() const {
  if (!desc_.language.empty()) return languageFromLocale(desc_.language);
  // The first of these that is set decides, as it does for the C library's messages.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = envOrEmpty(name);
    if (!value.empty()) return languageFromLocale(value);
  }
  return "en";
}

std::string AppServices::cacheDir() const {
  std::filesystem::path dir;
  if (!desc_.cacheDir.empty()) {
    dir = desc_.cacheDir;
  } else if (std::string xdg = envOrEmpty("XDG_CACHE_HOME"); !xdg.empty() && xdg[0] == '/') {
    dir = std::filesystem::path(xdg) / "nailsalon";
  } else if (std::string home = envOrEmpty("HOME"); !home.empty()) {
    dir = std::filesystem::path(home) / ".cache" / "nailsalon";
  } else {
    dir = std::filesystem::temp_directory_path() / ("nailsalon-" + std::to_string(::getuid()));
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) logError("file", "cannot create cache folder '" + dir.string() + "': " + ec.message());
  return dir.string();
}

bool AppServices::writeFileAtomic(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::string error;
  if (!writeFileAtomically(path, bytes, error)) {
    logError("file", error);
    return false;
  }
  runtime_.trace().file(path);
  return true;
}

}  // namespace engine
