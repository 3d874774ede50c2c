// What the content check of an action message shares between the salon's relays and the stage selection's:
// a message is split into records, each read by its controller's own parser (what the parser rejects is a
// finding) and what it accepts checked against the scene as built by the caller's `check`.
//
//   MessageCheck m(ctx, place);
//   m.walk(message, controller != nullptr, "the scene has no ...", parseSalonRecord,
//          [&](const MessageCheck::Record& r, const auto& record) { ... m.problem(r, "why"); });
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/action_message.hpp"
#include "platform/content_check_context.hpp"
#include "platform/scene.hpp"
#include "platform/scene_file.hpp"

namespace nail {

class MessageCheck {
 public:
  MessageCheck(engine::ComponentCheckContext& ctx, const engine::EventPlace& place)
      : ctx_(ctx), place_(place) {}

  // One record under check.
  struct Record {
    std::string text;
  };

  engine::ComponentCheckContext& context() { return ctx_; }

  void problem(const Record& r, const std::string& what) {
    ctx_.report(place_.text() + ": record '" + r.text + "': " + what);
  }

  // Counts the message; without a controller that listens (`listened` false) every message is dropped, said
  // once a scene (`dropped`); else each record is parsed by `parse` and checked by `check`.
  template <class Parse, class Check>
  void walk(const std::string& message, bool listened, const std::string& dropped, Parse parse, Check check) {
    ctx_.countMessage();
    if (!listened) {
      if (ctx_.firstInScene(dropped)) ctx_.report(place_.text() + ": " + dropped);
      return;
    }
    for (const std::string& text : splitMessage(message, "|")) {
      if (text.empty()) continue;
      const Record r{text};
      const auto parsed = parse(text);
      if (!parsed.error.empty()) {
        problem(r, parsed.error);
        continue;
      }
      std::visit([&](const auto& record) { check(r, record); }, parsed.record);
    }
  }

  // A "delay" record's deferred action as `parsed` read it; nullptr, with the finding, when it cannot run.
  template <class Deferred>
  const Deferred* deferred(const Record& r, const DelayRecord& d,
                           const ParsedRecord<std::optional<Deferred>>& parsed) {
    if (!parsed.error.empty()) {
      problem(r, parsed.error);
      return nullptr;
    }
    if (!parsed.record) {
      problem(r, "the deferred action '" + d.fields[2] + "' does nothing (only \"nextani\" is deferred)");
      return nullptr;
    }
    return &*parsed.record;
  }

  // The first node of that name in the built scene (it may be shown before the record runs) for which
  // `carries` holds.
  template <class Test>
  engine::SceneObject* anywhere(const std::string& name, Test carries) {
    for (engine::SceneObject* o : ctx_.objectsNamed(name))
      if (carries(*o)) return o;
    return nullptr;
  }
  engine::SceneObject* anywhere(const std::string& name) {
    return anywhere(name, [](const engine::SceneObject&) { return true; });
  }

  // The node's animator plays state `name`, else a finding.
  void state(const Record& r, const engine::SceneObject& node, const std::string& name) {
    if (std::string missing = engine::missingState(ctx_, node, name); !missing.empty()) problem(r, missing);
  }

 private:
  engine::ComponentCheckContext& ctx_;
  const engine::EventPlace& place_;
};

}  // namespace nail
