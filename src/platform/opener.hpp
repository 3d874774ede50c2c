// Handing links and files to the system: on the desktop the opener program (xdg-open) with one argument,
// never a shell; in the browser a new tab, a download and the Web Share API.
//
//   engine::Opener opener("xdg-open");
//   std::string error;
//   if (!opener.open("/home/me/Pictures", error)) engine::logError("gallery", error);
//   opener.deliver("/home/me/Pictures/NailArtScreenshots/a.png", error);   // the browser downloads it
//
// Desktop (backends/desktop/opener.cpp): openers hand the argument to a program of the desktop and exit;
// they are collected as they end, and any still running when the Opener goes are left to the system.
// Browser (backends/web/web_opener.cpp): http(s) links open in a new tab without a reference back to the
// game (noopener); the page's folders are its own, so a saved file is offered as a download, and sharing
// goes through the Web Share API (a download where the browser cannot share files). The program's name is
// not read there, only whether it is empty. Used by AppServices (links) and the gallery.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace engine {

// Starts programs with one argument, without a shell, and collects them when they end.
class Opener {
 public:
  // `program` looked up on PATH; "" starts nothing.
  explicit Opener(std::string program) : program_(std::move(program)) {}
  ~Opener();
  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;
  // Whether open() can show the user a folder or a file: the program is there and can be found (desktop);
  // never in the browser, whose folders are the page's own.
  bool available() const;
  // Starts the program with `argument`; false with `error` set when it cannot start (nothing for "").
  bool open(const std::string& argument, std::string& error);
  // Hands `file`, just written into the user's folders, to the user: nothing more to do on the desktop, where
  // it is in their folder already; in the browser a download named after it, after which the page empties
  // its own copy (the player has the download; the page's memory does not fill up with photos, and the name
  // stays taken). False with
  // `error` set when it cannot (nothing for "").
  bool deliver(const std::string& file, std::string& error);
  // Whether deliver hands a file over as a download (the browser) rather than leaving it in a folder the user
  // can open (the desktop): the game then says the photo was downloaded, not that it is in the gallery.
  bool deliversDownloads() const;
  // Hands `files` (existing paths) to the share sheet, with a subject and a text where the sheet takes them:
  // the desktop opens each file with the program. `names` are the names the receiver sees, one per file (""
  // or none: the file's own); the browser's share sheet and its downloads take them, the desktop opens the
  // file itself. Appends one message to `errors` for each failure; failures the browser finds later are
  // logged as "share" when they happen.
  void share(const std::vector<std::string>& files, const std::vector<std::string>& names,
             const std::string& subject, const std::string& text, std::vector<std::string>& errors);
  bool recordsOnly() const { return program_.empty(); }

 private:
  void reap();
  std::string program_;
  std::vector<pid_t> running_;
};

}  // namespace engine
