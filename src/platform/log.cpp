/*
 * Sends each message to three places: the lines kept in memory, stderr unless quiet, and the log
 * file while one is open. RunLog::write() adds its runtime's frame and passes the line to the
 * process-wide Log, whose write() does the work under the mutex. Code called while it is held must
 * not log, as the mutex is not recursive.
 */
#include "platform/log.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/runtime.hpp"
#include "platform/utf8.hpp"

namespace engine {

namespace {
constexpr std::size_t kKeptLines = 4096;

const char* levelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}
}  // namespace

Log& Log::instance() {
  static Log log;
  return log;
}

bool Log::openFile(const std::string& path, std::string& error) {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  file_.clear();
  // Append mode keeps what earlier runs wrote.
  file_.open(path, std::ios::app);
  path_ = path;
  fileError_.clear();
  if (!file_) {
    error = "cannot open log file '" + path + "' for writing";
    return false;
  }
  return true;
}

void Log::closeFile() {
  std::lock_guard lock(mutex_);
  if (file_.is_open()) file_.close();
  // fileError_ is left alone, so the reason for a failed write can still be read.
  file_.clear();
}

void Log::write(LogLevel level, std::string_view source, std::string_view message, std::int64_t frame) {
  std::lock_guard lock(mutex_);
  // Dropping half at once makes the costly shift rare: at 4096 lines the oldest 2048 go and this
  // one makes 2049.
  if (lines_.size() >= kKeptLines) lines_.erase(lines_.begin(), lines_.begin() + kKeptLines / 2);
  // Kept unescaped, so count() compares with the text as the caller passed it.
  lines_.push_back({frame, level, std::string(source), std::string(message)});
  // Whatever bytes a message quotes (a broken file's) are escaped: a log line is one line of UTF-8.
  std::string text = (frame == LogLine::kNoFrame ? std::string() : "[frame " + std::to_string(frame) + "] ") +
                     levelName(level) + " " + printableText(source) + ": " + printableText(message) + "\n";
  if (!quiet_) std::fputs(text.c_str(), stderr);
  if (file_.is_open()) {
    // Cleared so that an older error is not given as the reason; if it stays 0, the message names
    // none.
    errno = 0;
    file_ << text;
    // Flushing each line makes a failure show at the line that caused it.
    file_.flush();
    if (!file_) {
      const int code = errno;
      fileError_ =
          "cannot write log file '" + path_ + "'" + (code ? ": " + std::string(std::strerror(code)) : "");
      file_.close();
    }
  }
}

void RunLog::write(LogLevel level, std::string_view source, std::string_view message) {
  // Before its first frame a run is setting up: its lines count as frame 0's.
  Log::instance().write(level, source, message, std::max<std::int64_t>(runtime_.frame(), 0));
}

int Log::count(LogLevel level) const {
  int n = 0;
  // Lines already dropped or cleared are not counted.
  for (const auto& line : lines_)
    n += line.level == level;
  return n;
}

int Log::count(LogLevel level, std::string_view source, std::string_view message) const {
  int n = 0;
  for (const auto& line : lines_)
    n += line.level == level && line.source == source && line.message == message;
  return n;
}

}  // namespace engine
