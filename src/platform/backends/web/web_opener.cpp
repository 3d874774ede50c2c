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

bool Opener::deliversDownloads() const {
  // A saved file reaches the player as a download; with no program (a recording run) nothing is offered.
  return !program_.empty();
}

void Opener::share(const std::vector<std::string>& files, const std::vector<std::string>& names,
                   const std::string& subject, const std::string& text, std::vector<std::string>& errors) {
  if (program_.empty()) return;
  // One file a line: its path, then a tab and the name the receiver sees when it has one.
  const auto plain = [](const std::string& s) { return s.find_first_of("\t\n") == std::string::npos; };
  std::string lines;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (!plain(file)) {
      errors.push_back("cannot share '" + file + "': the name holds a tab or a line break");
      continue;
    }
    lines += file;
    if (i < names.size() && !names[i].empty()) {
      if (plain(names[i]) && names[i].find('/') == std::string::npos) {
        lines += "\t" + names[i];
      } else {
        errors.push_back("cannot give '" + file + "' the name '" + names[i] +
                         "' (not a plain file name): it is shared under its own");
      }
    }
    lines += "\n";
  }
  if (!lines.empty()) nailsalon_web_share(lines.c_str(), subject.c_str(), text.c_str());
}

}  // namespace engine
