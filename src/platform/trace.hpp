// The effect trace: one JSON object a line, {"frame":N,"event":E,...}, in order of occurrence.
// A stable interface for tools and tests: keep the keys as they are.
//
//   runtime.trace().openFile("t.jsonl", error);
//   runtime.trace().sound("button", "effect", 1.0f);   // {"frame":12,"event":"sound","clip":"button",...}
//   runtime.trace().event("stage", {{"value", 3}});     // {"frame":12,"event":"stage","value":3}
//
// The engine writes its own events (scenes, sounds, files ...); the game's events go through event(), with
// the names and fields the game chooses.
//
// A line is formatted only when something reads it (an open file, or kept lines), into a buffer the trace
// reuses, so tracing makes no heap calls in a frame unless lines are kept.
#pragma once

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {

// One field of an event: its key and a text, a number, a whole number or a truth value, in the line as
// `"key":value`. The texts are not copied: a field lives as long as the call it is written in.
class TraceField {
 public:
  TraceField(std::string_view key, std::string_view text) : key_(key), value_(text) {}
  TraceField(std::string_view key, const char* text) : key_(key), value_(std::string_view(text)) {}
  TraceField(std::string_view key, const std::string& text) : key_(key), value_(std::string_view(text)) {}
  TraceField(std::string_view key, float number) : key_(key), value_(number) {}
  TraceField(std::string_view key, int whole) : key_(key), value_(static_cast<long long>(whole)) {}
  TraceField(std::string_view key, long long whole) : key_(key), value_(whole) {}
  TraceField(std::string_view key, bool truth) : key_(key), value_(truth) {}

  std::string_view key() const { return key_; }
  const std::variant<std::string_view, float, long long, bool>& value() const { return value_; }

 private:
  std::string_view key_;
  std::variant<std::string_view, float, long long, bool> value_;
};

class Trace {
 public:
  // Writes every event to `path` (truncated), the held ones first; false with `error` set when it cannot be
  // opened.
  bool openFile(const std::string& path, std::string& error);
  // Holds every event in memory until openFile writes them: a run that may still be refused opens no file.
  void holdUntilOpened() { holding_ = true; }
  // Drops what is held and holds no more.
  void dropHeld() {
    holding_ = false;
    held_.clear();
  }
  // Keeps events in memory too (tests read them through lines()).
  void setKeepLines(bool keep) { keep_ = keep; }
  void setFrame(std::int64_t frame) { frame_ = frame; }
  // Whether events are written anywhere (a file is open or lines are kept); otherwise they cost nothing.
  bool enabled() const { return keep_ || holding_ || file_.is_open(); }

  // Writes {"frame":N,"event":"<name>", then each field in order}.
  void event(std::string_view name, std::initializer_list<TraceField> fields);

  void scene(std::string_view name);
  void timescale(float value);
  void pref(std::string_view key, int value);
  // A file was written: its path and size in bytes.
  void file(std::string_view path, std::uint64_t bytes);
  // Files handed to the share sheet, with the request's subject and text.
  void share(const std::vector<std::string>& files, std::string_view subject, std::string_view text);
  void link(std::string_view url);
  void quit();
  void error(std::string_view message, std::string_view handler);
  void sound(std::string_view clip, std::string_view kind, float speed);
  void soundStop(std::string_view kind);
  void anim(std::string_view object, std::string_view state, float speed);
  void active(std::string_view object, bool value);
  // A skeleton view's skin or animation was set: the view's state after the change.
  void skeleton(std::string_view object, std::string_view skin, std::string_view animation, bool loop);
  // A paint stroke ended on a surface it changed: `tool` "brush" or "erase", `stamps` that landed on it.
  void paint(std::string_view object, std::string_view tool, int stamps);
  void screen(int width, int height);
  void locale(std::string_view code);
  // The window went full screen (`on`) or back to a window.
  void fullscreen(bool on);
  // The player left the game (another window, a hidden page: `focused` false, its time and sound paused)
  // or came back.
  void focus(bool focused);
  // Game code gave the image on `object` the picture at `path` (`found` false: there is none).
  void picture(std::string_view object, std::string_view path, bool found);

  // Why the trace file stopped being written ("" while every line reached it): a full disk, an I/O error.
  // The first failure closes the file, so it ends with whole lines; the run's caller reports it.
  const std::string& writeError() const { return writeError_; }

  const std::vector<std::string>& lines() const { return lines_; }
  void clear() { lines_.clear(); }

 private:
  // Starts the line in line_: {"frame":N,"event":"E". False when nothing reads the trace.
  bool begin(std::string_view event);
  // Appends ,"key":
  void key(std::string_view name);
  void text(std::string_view value);
  void number(float value);
  void integer(long long value);
  void boolean(bool value);
  // Closes the line and writes it.
  void emit();
  // Writes `text` to the open file; the first failure is kept in writeError_ and closes the file.
  void write(std::string_view text);

  std::ofstream file_;
  std::string path_;
  std::string writeError_;
  std::vector<std::string> lines_;
  std::string line_;  // the line being formatted; its capacity is kept between lines
  std::string held_;  // the held lines, each ending in a newline
  std::int64_t frame_ = 0;
  bool keep_ = false;
  bool holding_ = false;
};

}  // namespace engine
