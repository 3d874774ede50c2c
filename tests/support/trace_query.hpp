// The effect trace read back as JSON events and matched on exact field values, never on text: the one way
// tests read a trace, whether the run kept it in memory or wrote it to a file. Every line must be a JSON
// object with a whole frame number and an event name; one that is not fails the test.
//
//   testing_support::TraceQuery trace(runtime.trace());
//   trace.count({{"event", "sound"}, {"clip", "snd_46"}, {"speed", 3.0}});   // 3.05 is not 3.0
//   for (const nlohmann::json& e : trace.named("error")) ...
//   testing_support::TraceQuery::file(dir / "trace.jsonl").named("scene");
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/trace.hpp"

namespace testing_support {

class TraceQuery {
 public:
  // The lines `trace` kept so far.
  explicit TraceQuery(const engine::Trace& trace) : TraceQuery(trace.lines(), "the kept trace") {}
  // `lines` read from `where` (named in a failure).
  TraceQuery(const std::vector<std::string>& lines, const std::string& where) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
      nlohmann::json e = nlohmann::json::parse(lines[i], nullptr, false);
      if (!e.is_object() || !e.contains("frame") || !e["frame"].is_number_integer() || !e.contains("event") ||
          !e["event"].is_string()) {
        ADD_FAILURE() << where << " line " << i + 1 << " is not a trace event: " << lines[i];
        continue;
      }
      events_.push_back(std::move(e));
    }
  }
  // The trace file at `path`, a line an event.
  static TraceQuery file(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) ADD_FAILURE() << "no trace file " << path;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return TraceQuery(lines, path.string());
  }

  // Whether `event` holds every key of `match` with exactly its value (a number equals the same number
  // written with or without a fraction: 3 and 3.0, never 3.05).
  static bool holds(const nlohmann::json& event, const nlohmann::json& match) {
    for (const auto& [key, value] : match.items())
      if (!event.contains(key) || event[key] != value) return false;
    return true;
  }

  // Every event, in order (a query made for one expression hands its events over).
  const std::vector<nlohmann::json>& events() const& { return events_; }
  std::vector<nlohmann::json> events() && { return std::move(events_); }

  std::size_t size() const { return events_.size(); }
  // The events that hold `match`, in order.
  std::vector<nlohmann::json> where(const nlohmann::json& match) const {
    std::vector<nlohmann::json> out;
    for (const nlohmann::json& e : events_)
      if (holds(e, match)) out.push_back(e);
    return out;
  }
  // The events named `event`, in order.
  std::vector<nlohmann::json> named(const std::string& event) const { return where({{"event", event}}); }
  int count(const nlohmann::json& match) const {
    int n = 0;
    for (const nlohmann::json& e : events_)
      n += holds(e, match);
    return n;
  }
  // The index of the first event at or after `from` that holds `match`; -1 when there is none.
  int indexOf(const nlohmann::json& match, int from = 0) const {
    for (int i = from; i < static_cast<int>(events_.size()); ++i)
      if (holds(events_[static_cast<std::size_t>(i)], match)) return i;
    return -1;
  }
  // The frame of the last event that holds `match`; -1 when there is none.
  long long lastFrameOf(const nlohmann::json& match) const {
    long long frame = -1;
    for (const nlohmann::json& e : events_)
      if (holds(e, match)) frame = e.at("frame").get<long long>();
    return frame;
  }

 private:
  std::vector<nlohmann::json> events_;
};

}  // namespace testing_support
