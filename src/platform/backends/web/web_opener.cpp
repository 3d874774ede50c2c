// The browser's side of opener.hpp: links in a new tab, files as downloads, sharing through the Web Share
// API. The page's folders are its own and cannot be shown to the player, so only links are opened.
#include <cctype>
#include <string>

#include "platform/backends/web/web_services.hpp"
#include "platform/opener.hpp"

namespace engine {

namespace {
bool isWebLink(const std::string& text) {
  std::string head = text.substr(0, 8);
  for (char& c : head)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head.rfind("https://", 0) == 0 || head.rfind("http://", 0) == 0;
}
}  // namespace

Opener::~Opener() = default;

void Opener::reap() {}

bool Opener::available() const {
  // Links open in a new tab, but the page's folders cannot be shown to the player.
  return false;
}

bool Opener::open(const std::string& argument, std::string& error) {
  if (program_.empty()) return true;
  if (!isWebLink(argument)) {
    error = "cannot show '" + argument + "': the browser opens only http and https links";
    return false;
  }
  nailsalon_web_open_link(argument.c_str());
  return true;
}

bool Opener::deliver(const std::string& file, std::string& error) {
  if (program_.empty()) return true;
  if (nailsalon_web_download(file.c_str(), 1) == 0) {
    error = "cannot offer '" + file + "' as a download: the file cannot be read";
    return false;
  }
  return true;
}

void Opener::share(const std::vector<std::string>& files, const std::string& subject, const std::string& text,
                   std::vector<std::string>& errors) {
  if (program_.empty()) return;
  std::string paths;
  for (const std::string& file : files) {
    if (file.find('\n') != std::string::npos) {
      errors.push_back("cannot share '" + file + "': the name holds a line break");
      continue;
    }
    paths += file + "\n";
  }
  if (!paths.empty()) nailsalon_web_share(paths.c_str(), subject.c_str(), text.c_str());
}

}  // namespace engine
