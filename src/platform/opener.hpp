// Starting the desktop's opener (xdg-open) on a link, a folder or a file: one argument, never a shell.
//
//   engine::Opener opener("xdg-open");
//   std::string error;
//   if (!opener.open("/home/me/Pictures", error)) engine::logError("gallery", error);
//
// Openers hand the argument to a program of the desktop and exit; they are collected as they end, and any
// still running when the Opener goes are left to the system. Used by AppServices (links) and the gallery.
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
  // Whether there is a program and it can be found.
  bool available() const;
  // Starts the program with `argument`; false with `error` set when it cannot start (nothing for "").
  bool open(const std::string& argument, std::string& error);
  bool recordsOnly() const { return program_.empty(); }

 private:
  void reap();
  std::string program_;
  std::vector<pid_t> running_;
};

}  // namespace engine
