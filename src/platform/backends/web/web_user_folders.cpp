// The browser's side of user_folders.hpp: the data folder is the page's own folder that web_services.js
// mounts from IndexedDB and reads in before main() runs.
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/backends/user_folders.hpp"
#include "platform/backends/web/web_services.hpp"
#include "platform/log.hpp"

namespace engine {

namespace {
// The folder web_services.js mounts (NailsalonStorage.folder), as the desktop's would be under this home.
constexpr const char* kDataFolder = "/home/web_user/.local/share/nailsalon/";
}  // namespace

std::string userDataFolder() {
  if (const std::string problem = webStorageProblem(); !problem.empty())
    logWarning("pref", problem + "; preferences last for this visit only");
  std::error_code ec;
  std::filesystem::create_directories(kDataFolder, ec);
  if (ec) {
    logError("pref", std::string("cannot create the data folder '") + kDataFolder + "': " + ec.message());
    return "";
  }
  return kDataFolder;
}

}  // namespace engine
