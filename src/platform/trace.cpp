#include "platform/trace.hpp"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace engine {

namespace {
// JSON text of a string value, escaped.
std::string str(std::string_view s) {
  return nlohmann::json(std::string(s)).dump();
}
std::string num(float v) {
  return nlohmann::json(v).dump();
}
}  // namespace

bool Trace::openFile(const std::string& path, std::string& error) {
  file_.open(path, std::ios::trunc);
  path_ = path;
  writeError_.clear();
  if (!file_) {
    error = "cannot open trace file '" + path + "' for writing";
    return false;
  }
  return true;
}

std::string Trace::head(std::string_view event) const {
  return "{\"frame\":" + std::to_string(frame_) + ",\"event\":" + str(event);
}

void Trace::emit(const std::string& line) {
  if (keep_) lines_.push_back(line);
  if (file_.is_open()) {
    errno = 0;
    file_ << line << '\n';
    file_.flush();
    if (!file_) {
      const int code = errno;
      writeError_ =
          "cannot write trace file '" + path_ + "'" + (code ? ": " + std::string(std::strerror(code)) : "");
      file_.close();
    }
  }
}

void Trace::scene(std::string_view name) {
  emit(head("scene") + ",\"name\":" + str(name) + "}");
}
void Trace::timescale(float value) {
  emit(head("timescale") + ",\"value\":" + num(value) + "}");
}
void Trace::transition(std::string_view phase) {
  emit(head("transition") + ",\"phase\":" + str(phase) + "}");
}
void Trace::stage(int value) {
  emit(head("stage") + ",\"value\":" + std::to_string(value) + "}");
}
void Trace::pref(std::string_view key, int value) {
  emit(head("pref") + ",\"key\":" + str(key) + ",\"value\":" + std::to_string(value) + "}");
}
void Trace::file(std::string_view path, std::uint64_t bytes) {
  emit(head("file") + ",\"path\":" + str(path) + ",\"bytes\":" + std::to_string(bytes) + "}");
}
void Trace::share(const std::vector<std::string>& files, std::string_view subject, std::string_view text) {
  emit(head("share") + ",\"files\":" + nlohmann::json(files).dump() + ",\"subject\":" + str(subject) +
       ",\"text\":" + str(text) + "}");
}
void Trace::link(std::string_view url) {
  emit(head("link") + ",\"url\":" + str(url) + "}");
}
void Trace::quit() {
  emit(head("quit") + "}");
}
void Trace::error(std::string_view message, std::string_view handler) {
  emit(head("error") + ",\"message\":" + str(message) + ",\"handler\":" + str(handler) + "}");
}
void Trace::sound(std::string_view clip, std::string_view kind, float speed) {
  emit(head("sound") + ",\"clip\":" + str(clip) + ",\"kind\":" + str(kind) + ",\"speed\":" + num(speed) +
       "}");
}
void Trace::soundStop(std::string_view kind) {
  emit(head("sound-stop") + ",\"kind\":" + str(kind) + "}");
}
void Trace::anim(std::string_view object, std::string_view state, float speed) {
  emit(head("anim") + ",\"object\":" + str(object) + ",\"state\":" + str(state) + ",\"speed\":" + num(speed) +
       "}");
}
void Trace::skeleton(std::string_view object, std::string_view skin, std::string_view animation, bool loop) {
  emit(head("skeleton") + ",\"object\":" + str(object) + ",\"skin\":" + str(skin) +
       ",\"animation\":" + str(animation) + ",\"loop\":" + (loop ? "true" : "false") + "}");
}

void Trace::active(std::string_view object, bool value) {
  emit(head("active") + ",\"object\":" + str(object) + ",\"value\":" + (value ? "true" : "false") + "}");
}
void Trace::state(std::string_view object, std::string_view name) {
  emit(head("state") + ",\"object\":" + str(object) + ",\"name\":" + str(name) + "}");
}

void Trace::paint(std::string_view object, std::string_view tool, int stamps) {
  emit(head("paint") + ",\"object\":" + str(object) + ",\"tool\":" + str(tool) +
       ",\"stamps\":" + std::to_string(stamps) + "}");
}

void Trace::picture(std::string_view object, std::string_view path, bool found) {
  emit(head("picture") + ",\"object\":" + str(object) + ",\"path\":" + str(path) +
       ",\"found\":" + (found ? "true" : "false") + "}");
}

int Trace::count(std::initializer_list<std::string_view> needles) const {
  int n = 0;
  for (const auto& line : lines_) {
    bool all = true;
    for (auto needle : needles)
      all = all && line.find(needle) != std::string::npos;
    if (all) ++n;
  }
  return n;
}

void Trace::screen(int width, int height) {
  emit(head("screen") + ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) +
       "}");
}

void Trace::locale(std::string_view code) {
  emit(head("locale") + ",\"code\":" + str(code) + "}");
}

}  // namespace engine
