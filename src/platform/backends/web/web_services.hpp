// The JavaScript functions of web_services.js, as the web backends call them. Browser build only.
#pragma once

#include <string>

extern "C" {

// Opens `url` in a new tab (noopener).
void nailsalon_web_open_link(const char* url);
// Writes the user's data folder back to the browser storage when `folder` is in it (later, asynchronously).
void nailsalon_web_persist(const char* folder);
// Copies the problem met reading the browser storage at start-up ("" when none) into `out`; returns its
// length in bytes.
int nailsalon_web_storage_problem(char* out, int size);
// Offers the file at `path` as a download, then empties the page's copy when `release` is 1; 1 when the
// download started, 0 when the file could not be read.
int nailsalon_web_download(const char* path, int release);
// Hands the files (`paths`, one a line) to the Web Share API, else downloads them; the outcome is logged.
void nailsalon_web_share(const char* paths, const char* subject, const char* text);

// Called by web_services.js: logs `message` from `source` at `level` (0 info, 1 warning, 2 error).
void nailsalon_web_report(int level, const char* source, const char* message);
}

namespace engine {
// The problem met reading the browser storage before the run ("" when none; web_services.cpp).
std::string webStorageProblem();
}  // namespace engine
