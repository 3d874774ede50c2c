/*
 * Turns engine and game events into lines of JSON and passes each line to the kept lines, the held
 * text and the open file, whichever are in use. An event method calls begin(), which refuses when
 * nothing reads the trace, then key() followed by a value for each field, then emit(). They all
 * build on the one buffer line_, so an event must be finished before the next begins. While lines
 * are held no file is needed; openFile() later writes them out ahead of new ones.
 */
#include "platform/trace.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <type_traits>

#include "platform/utf8.hpp"

namespace engine {

// The result tells only whether the path could be opened; a failure while writing the held lines
// shows in writeError(). When opening fails, holding goes on and the held lines are kept.
bool Trace::openFile(const std::string& path, std::string& error) {
  file_.open(path, std::ios::trunc);
  path_ = path;
  writeError_.clear();
  if (!file_) {
    error = "cannot open trace file '" + path + "' for writing";
    return false;
  }
  if (holding_) {
    holding_ = false;
    write(held_);
    // Swapping with an empty string gives the memory back, where clear() would keep the capacity.
    std::string().swap(held_);
  }
  return true;
}

void Trace::write(std::string_view text) {
  // Reset so that the message can't quote a code left by an earlier call; if it is still 0 after a
  // failure, the message goes without a reason.
  errno = 0;
  file_.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed on every call, so a full disk is noticed at the line that hit it and not while later
  // text is written.
  file_.flush();
  if (!file_) {
    const int code = errno;
    writeError_ =
        "cannot write trace file '" + path_ + "'" + (code ? ": " + std::string(std::strerror(code)) : "");
    // With the file closed, enabled() turns false unless lines are kept or held, and writeError_
    // keeps the first reason.
    file_.close();
  }
}

bool Trace::begin(std::string_view event) {
  if (!enabled()) return false;
  // A starting size, not a limit: a longer line grows the buffer, and assign() keeps that
  // capacity.
  if (line_.capacity() < 256) line_.reserve(256);
  line_.assign("{\"frame\":");
  integer(frame_);
  key("event");
  text(event);
  return true;
}

// The leading comma is right for every field because begin() has already written "frame". The name
// is not escaped, so it must hold no quotes, backslashes or control characters.
void Trace::key(std::string_view name) {
  line_ += ",\"";
  line_ += name;
  line_ += "\":";
}

// Escaped as the JSON library writes strings (without forcing ASCII), so that lines read the same as they
// always have. A byte that is not UTF-8 (an error quoting a broken file) is written as the text "\xNN": a
// line is always JSON, and says which byte it was.
void Trace::text(std::string_view value) {
  line_ += '"';
  for (std::size_t i = 0; i < value.size();) {
    const char ch = value[i];
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x80) {
      // The length of the sequence starting at i, or 0 when there is none. A bad byte is skipped
      // alone, so reading resumes at the very next one.
      const std::size_t n = utf8SequenceAt(value, i);
      if (n == 0) {
        // Escapes the backslash of the byte's own escape, so that a JSON reader gets it back as
        // plain text.
        line_ += '\\';
        appendByteEscape(line_, c);
        ++i;
      } else {
        line_.append(value.substr(i, n));
        i += n;
      }
      continue;
    }
    ++i;
    switch (ch) {
      case '"':
        line_ += "\\\"";
        break;
      case '\\':
        line_ += "\\\\";
        break;
      case '\b':
        line_ += "\\b";
        break;
      case '\f':
        line_ += "\\f";
        break;
      case '\n':
        line_ += "\\n";
        break;
      case '\r':
        line_ += "\\r";
        break;
      case '\t':
        line_ += "\\t";
        break;
      default:
        if (c <= 0x1F) {
          static constexpr char kHex[] = "0123456789abcdef";
          const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
          line_.append(escaped, sizeof escaped);
        } else {
          line_ += ch;
        }
    }
  }
  line_ += '"';
}

// A float as the JSON library writes it (widened to double, shortest digits that read back, "1.0" for whole
// numbers, null when not finite), through the library's own number formatter.
void Trace::number(float value) {
  const double v = value;
  if (!std::isfinite(v)) {
    line_ += "null";
    return;
  }
  char digits[64];
  // Returns the end of the digits and writes no terminator, hence the explicit length below.
  // Widening shows the float's real value: 0.1f comes out as 0.10000000149011612.
  char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, v);
  line_.append(digits, static_cast<std::size_t>(end - digits));
}

void Trace::integer(long long value) {
  // The longest value, -9223372036854775808, takes 20 characters, so the conversion can't run out
  // of room.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  line_.append(digits, static_cast<std::size_t>(result.ptr - digits));
}

void Trace::boolean(bool value) {
  line_ += value ? "true" : "false";
}

void Trace::emit() {
  line_ += '}';
  // Kept lines go without the newline; it is added only for the held text and the file.
  if (keep_) lines_.push_back(line_);
  line_ += '\n';
  if (holding_) held_ += line_;
  if (file_.is_open()) write(line_);
}

void Trace::event(std::string_view name, std::initializer_list<TraceField> fields) {
  if (!begin(name)) return;
  for (const TraceField& field : fields) {
    key(field.key());
    std::visit(
        [this](auto value) {
          using T = decltype(value);
          if constexpr (std::is_same_v<T, std::string_view>) {
            text(value);
          } else if constexpr (std::is_same_v<T, float>) {
            number(value);
          } else if constexpr (std::is_same_v<T, long long>) {
            integer(value);
          } else {
            // What is left is bool. A type added to TraceField's variant needs its own branch
            // above, or it ends up here.
            boolean(value);
          }
        },
        field.value());
  }
  emit();
}

void Trace::scene(std::string_view name) {
  if (!begin("scene")) return;
  // The comma operator runs the key before its value, here and in the methods below.
  key("name"), text(name);
  emit();
}
void Trace::timescale(float value) {
  if (!begin("timescale")) return;
  key("value"), number(value);
  emit();
}
void Trace::pref(std::string_view name, int value) {
  if (!begin("pref")) return;
  key("key"), text(name);
  key("value"), integer(value);
  emit();
}
void Trace::file(std::string_view path, std::uint64_t bytes) {
  if (!begin("file")) return;
  key("path"), text(path);
  key("bytes");
  // Formatted here and not through integer(), whose signed parameter can't hold the upper half of
  // the unsigned range.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, bytes);
  line_.append(digits, static_cast<std::size_t>(result.ptr - digits));
  emit();
}
void Trace::share(const std::vector<std::string>& files, std::string_view subject, std::string_view body) {
  if (!begin("share")) return;
  key("files");
  line_ += '[';
  // Commas go between the items only, so an empty list is written as [].
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i) line_ += ',';
    text(files[i]);
  }
  line_ += ']';
  key("subject"), text(subject);
  key("text"), text(body);
  emit();
}
void Trace::link(std::string_view url) {
  if (!begin("link")) return;
  key("url"), text(url);
  emit();
}
void Trace::quit() {
  if (!begin("quit")) return;
  emit();
}
void Trace::error(std::string_view message, std::string_view handler) {
  if (!begin("error")) return;
  key("message"), text(message);
  key("handler"), text(handler);
  emit();
}
void Trace::sound(std::string_view clip, std::string_view kind, float speed) {
  if (!begin("sound")) return;
  key("clip"), text(clip);
  key("kind"), text(kind);
  key("speed"), number(speed);
  emit();
}
void Trace::soundStop(std::string_view kind) {
  if (!begin("sound-stop")) return;
  key("kind"), text(kind);
  emit();
}
void Trace::anim(std::string_view object, std::string_view state, float speed) {
  if (!begin("anim")) return;
  key("object"), text(object);
  key("state"), text(state);
  key("speed"), number(speed);
  emit();
}
void Trace::skeleton(std::string_view object, std::string_view skin, std::string_view animation, bool loop) {
  if (!begin("skeleton")) return;
  key("object"), text(object);
  key("skin"), text(skin);
  key("animation"), text(animation);
  key("loop"), boolean(loop);
  emit();
}

void Trace::active(std::string_view object, bool value) {
  if (!begin("active")) return;
  key("object"), text(object);
  key("value"), boolean(value);
  emit();
}

void Trace::paint(std::string_view object, std::string_view tool, int stamps) {
  if (!begin("paint")) return;
  key("object"), text(object);
  key("tool"), text(tool);
  key("stamps"), integer(stamps);
  emit();
}

// A picture that was not found is traced too, with its path, so the line shows what was asked for.
void Trace::picture(std::string_view object, std::string_view path, bool found) {
  if (!begin("picture")) return;
  key("object"), text(object);
  key("path"), text(path);
  key("found"), boolean(found);
  emit();
}

void Trace::screen(int width, int height) {
  if (!begin("screen")) return;
  key("width"), integer(width);
  key("height"), integer(height);
  emit();
}

void Trace::locale(std::string_view code) {
  if (!begin("locale")) return;
  key("code"), text(code);
  emit();
}

void Trace::fullscreen(bool on) {
  if (!begin("fullscreen")) return;
  key("on"), boolean(on);
  emit();
}

void Trace::focus(bool focused) {
  if (!begin("focus")) return;
  key("focused"), boolean(focused);
  emit();
}

}  // namespace engine
