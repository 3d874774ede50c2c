/*
 * Shows or hides one caption object by looking up the text id authored for a target. The id last
 * shown is the state that decides: empty means hidden, and a change of it switches the object and
 * writes a trace event, while a repeated call does neither.
 */
#include "salon/step_caption.hpp"

#include <algorithm>

#include "platform/errors.hpp"
#include "platform/runtime.hpp"

namespace nail {

void StepCaption::checkLines() {
  // An authoring slip here would show a wrong or missing caption without a word: refused at the first guide,
  // which the salon arms before its first frame.
  if (checked_) return;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "StepCaption on '" + object().name() + "': lines[" + std::to_string(i) + "]";
    if (lines[i].target.empty() || lines[i].text.empty())
      throw engine::ContentError(where + " needs both a target and a text");
    for (std::size_t j = 0; j < i; ++j)
      if (lines[j].target == lines[i].target)
        throw engine::ContentError(where + ": target '" + lines[i].target + "' already has lines[" +
                                   std::to_string(j) + "]");
  }
  if (!text) throw engine::ContentError("StepCaption on '" + object().name() + "' has no text");
  // Set last, so a failed check runs and throws again on the next call.
  checked_ = true;
}

void StepCaption::showFor(const std::string& target) {
  checkLines();
  const auto line =
      std::find_if(lines.begin(), lines.end(), [&](const CaptionLine& l) { return l.target == target; });
  if (line == lines.end()) {
    hide();
    return;
  }
  // Two targets may share a text id; going from one to the other is no change.
  if (shown_ == line->text) return;
  shown_ = line->text;
  text->setText(shown_);
  object().setActiveUntraced(true);
  trace();
}

void StepCaption::hide() {
  if (shown_.empty()) return;
  shown_.clear();
  object().setActiveUntraced(false);
  trace();
}

void StepCaption::trace() const {
  runtime().trace().event("caption", {{"object", object().name()}, {"text", shown_}});
}

void registerStepCaption(engine::ComponentRegistry& registry) {
  registry.define<StepCaption>("StepCaption")
      .field("text", &StepCaption::text)
      .field("lines", &StepCaption::lines);
}

}  // namespace nail
