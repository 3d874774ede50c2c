// The effect trace read as JSON, for the salon's tests: events are matched on exact key values, never on
// text.
//
//   int n = salon_test::countEvents(trace, {{"event", "anim"}, {"object", "StepA"}, {"state", "ani1"}});
//   std::vector<nlohmann::json> errors = salon_test::traceEvents(trace, "error");
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/trace.hpp"

namespace salon_test {

// Each kept line of `trace` parsed; with `event` given, only the events of that name. A line that is not a
// JSON object with a frame and an event name fails the test.
inline std::vector<nlohmann::json> traceEvents(const engine::Trace& trace, const std::string& event = "") {
  std::vector<nlohmann::json> out;
  for (const std::string& line : trace.lines()) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_TRUE(j.is_object() && j.contains("frame") && j.contains("event")) << line;
    if (!j.is_object()) continue;
    if (event.empty() || j.value("event", "") == event) out.push_back(std::move(j));
  }
  return out;
}

// The number of events whose keys hold exactly the values of `match` (a JSON object).
inline int countEvents(const engine::Trace& trace, const nlohmann::json& match) {
  int n = 0;
  for (const nlohmann::json& e : traceEvents(trace)) {
    bool all = true;
    for (const auto& [key, value] : match.items())
      all = all && e.contains(key) && e[key] == value;
    n += all;
  }
  return n;
}

}  // namespace salon_test
