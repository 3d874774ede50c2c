// The engine's log: one line per message, stamped with the frame number, to stderr and optionally a file.
//
//   engine::logInfo("audio", "no output device; running silently");
//   engine::logError("MainGameScript.onUpdate", "index 12 outside mainObjects (size 11)");
//
// Tests read what was logged through Log::lines() instead of scraping stderr.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// One logged message as kept in memory.
struct LogLine {
  std::int64_t frame = 0;
  LogLevel level = LogLevel::Info;
  std::string source;  // who wrote it: a subsystem or a handler's name
  std::string message;
};

class Log {
 public:
  // The process-wide log.
  static Log& instance();

  // Also write every line to `path` (appended); returns false with `error` set when it cannot be opened.
  bool openFile(const std::string& path, std::string& error);
  // Stops writing to the file (lines go on to stderr and memory).
  void closeFile();
  // Lines go to stderr unless quiet (tests keep stderr readable).
  void setQuiet(bool quiet) { quiet_ = quiet; }
  // Frame number stamped on the following lines.
  void setFrame(std::int64_t frame) { frame_ = frame; }

  void write(LogLevel level, std::string_view source, std::string_view message);
  // Why the log file stopped being written ("" while every line reached it); the first failure closes it.
  const std::string& fileError() const { return fileError_; }

  // Lines kept in memory (the most recent 4096), oldest first.
  const std::vector<LogLine>& lines() const { return lines_; }
  void clear() { lines_.clear(); }
  // Number of lines of the given level.
  int count(LogLevel level) const;
  // Number of lines of the given level written by exactly `source` with exactly `message`.
  int count(LogLevel level, std::string_view source, std::string_view message) const;

 private:
  std::vector<LogLine> lines_;
  std::ofstream file_;
  std::string path_;
  std::string fileError_;
  std::int64_t frame_ = 0;
  bool quiet_ = false;
};

inline void logInfo(std::string_view source, std::string_view message) {
  Log::instance().write(LogLevel::Info, source, message);
}
inline void logWarning(std::string_view source, std::string_view message) {
  Log::instance().write(LogLevel::Warning, source, message);
}
inline void logError(std::string_view source, std::string_view message) {
  Log::instance().write(LogLevel::Error, source, message);
}

}  // namespace engine
