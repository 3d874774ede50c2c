// The engine's log: one line per message, to stderr and optionally a file.
//
//   runtime().log().error("MainGameScript.onUpdate", "index 12 outside mainObjects (size 11)");  // [frame 7]
//   engine::logInfo("audio", "no output device; running silently");   // no run of its own: no frame
//
// A line written for a run goes through that runtime's log (Runtime::log()), which stamps it with the
// runtime's own frame; two runs side by side each stamp their own. Code that belongs to no run (a device, the
// start-up) writes with the free functions, and its lines carry no frame. Every line ends up in the process's
// log (Log::instance()): stderr, the log file, and the lines kept for tests, which read them through
// Log::lines() instead of scraping stderr.
#pragma once

#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// One logged message as kept in memory.
struct LogLine {
  // The frame of the run that wrote it; kNoFrame when no run did.
  static constexpr std::int64_t kNoFrame = -1;
  std::int64_t frame = kNoFrame;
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

  // Writes one line; `frame` is the writing run's frame (LogLine::kNoFrame: no run wrote it).
  void write(LogLevel level, std::string_view source, std::string_view message,
             std::int64_t frame = LogLine::kNoFrame);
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
  // Writers hold it: the launcher's content check may write from beside the start.
  std::mutex mutex_;
  std::vector<LogLine> lines_;
  std::ofstream file_;
  std::string path_;
  std::string fileError_;
  bool quiet_ = false;
};

class Runtime;

// The log of one run: each line carries the frame of the runtime it belongs to and goes on to the process's
// log. Made by its runtime (Runtime::log()).
class RunLog {
 public:
  explicit RunLog(const Runtime& runtime) : runtime_(runtime) {}
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  void write(LogLevel level, std::string_view source, std::string_view message);
  void info(std::string_view source, std::string_view message) { write(LogLevel::Info, source, message); }
  void warning(std::string_view source, std::string_view message) {
    write(LogLevel::Warning, source, message);
  }
  void error(std::string_view source, std::string_view message) { write(LogLevel::Error, source, message); }

 private:
  const Runtime& runtime_;
};

// Lines of no run (devices, the start-up), without a frame.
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
