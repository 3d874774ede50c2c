// The action-message interpreter: records, commands, node lookups and the deferred "delay" action.
//
// How a record's object index O and child name C name a node:
//
//   O            C empty                      C given
//   table index  mainObjects[O] itself        the first node named C in mainObjects[O]'s subtree
//   30           mainObjects[30]              the first node named C under the main canvas
//   -1           error (not a table index)    the first active node named C in the scene
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/action_message.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/transition_script.hpp"
#include "platform/animator.hpp"
#include "platform/errors.hpp"
#include "platform/runtime.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// Plays `state` from its start on `node`'s animator; nothing without a node or an animator. A record that
// named no state fails only here, where the state is needed.
void playFromStart(engine::SceneObject* node, const std::optional<std::string>& state,
                   const std::string& missing, const std::string& where) {
  if (!node) return;
  auto* animator = node->getComponent<engine::Animator>();
  if (!animator) return;
  if (!state) throw engine::ContentError(where + ": " + missing);
  animator->play(*state);
}

}  // namespace

MainGameScript::ParsedAction MainGameScript::parseAction(const std::string& msg) {
  ParsedAction action;
  const std::vector<std::string> records = splitMessage(msg, "|");
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (records[i].empty()) continue;
    action.steps.push_back(
        {"action message '" + msg + "', record " + std::to_string(i) + " '" + records[i] + "'",
         parseSalonRecord(records[i])});
  }
  return action;
}

void MainGameScript::readSceneMessages() {
  std::vector<engine::SceneObject*> pending;
  for (const auto& root : runtime().roots())
    pending.push_back(root.get());
  while (!pending.empty() && parsedActions_.size() < kParsedActionsKept) {
    engine::SceneObject& node = *pending.back();
    pending.pop_back();
    for (std::size_t i = 0; i < node.childCount(); ++i)
      pending.push_back(&node.child(i));
    const auto* animator = node.getComponent<engine::Animator>();
    if (!animator) continue;
    for (const auto& clip : animator->clips())
      for (const engine::AnimationEvent& event : clip->events)
        if ((event.function == "setActionInfo" || event.function == "setAniAction") &&
            parsedActions_.size() < kParsedActionsKept && !parsedActions_.contains(event.argument))
          parsedActions_.emplace(event.argument, parseAction(event.argument));
  }
}

void MainGameScript::setAniAction(const std::string& msg) {
  // Map nodes stay where they are as others are added, so `action` holds while its records run (which may
  // send further messages).
  auto found = parsedActions_.find(std::string_view(msg));
  ParsedAction unkept;
  const ParsedAction* action = nullptr;
  if (found != parsedActions_.end()) {
    action = &found->second;
  } else if (parsedActions_.size() < kParsedActionsKept) {
    action = &parsedActions_.emplace(msg, parseAction(msg)).first->second;
  } else {
    unkept = parseAction(msg);
    action = &unkept;
  }
  for (const ParsedAction::Step& step : action->steps) {
    // Each record runs to its end before the next starts. A record that failed holds what it read before the
    // failure ("guide" and "delay" act on that part), and its error abandons the rest of the message.
    std::visit([&](const auto& record) { run(record, step.where); }, step.parsed.record);
    if (!step.parsed.error.empty()) throw engine::ContentError(step.where + ": " + step.parsed.error);
  }
}

void MainGameScript::setAniEnd(const std::string& msg) {
  if (msg != "shakeend") return;
  guide_.hintEnded();
}

void MainGameScript::run(const DelayRecord& r, const std::string&) {
  listDelay_ = r.fields;
  if (r.tenths) startRoutine("delay", delay(*r.tenths / 10.0f));
}

void MainGameScript::run(const AniEndRecord&, const std::string&) {
  // The salon has no pause of its own to end (the exit confirmation stops game time instead).
}

void MainGameScript::run(const PlayRecord& r, const std::string& where) {
  playFromStart(resolveNode(r.object, r.child, where), r.state, r.stateMissing, where);
}

void MainGameScript::run(const GuideRecord& r, const std::string&) {
  guide_.run(r);
}

void MainGameScript::run(const VisibilityRecord& r, const std::string& where) {
  if (engine::SceneObject* node = resolveNode(r.object, r.child, where)) node->setActive(r.show);
}

void MainGameScript::run(const BringInRecord& r, const std::string& where) {
  // The long form brings an object parked 5000 units up and to the right into view, every time it runs.
  engine::SceneObject* node = tableObject(r.object, where);
  if (!node) return;
  engine::Vec3 p = node->localPosition();
  node->setLocalPosition({p.x - 5000, p.y - 5000, p.z});
  node->setActive(true);
  playFromStart(node, r.state, "", where);
}

void MainGameScript::run(const PaintRecord&, const std::string&) {
  handle(SalonEvent::PaintStarted);
}

void MainGameScript::run(const FuncRecord& r, const std::string&) {
  switch (r.op) {
    case FuncOp::showObject:
      showObject();
      break;
    case FuncOp::hideObject:
      hideObject();
      break;
    case FuncOp::showPopup:
      showPopup(true);
      break;
    case FuncOp::hidePopup:
      showPopup(false);
      break;
    case FuncOp::PopupAni:
      exePopup(r.argument);
      break;
    case FuncOp::FingerEnd:
      FingerGuide();
      break;
    case FuncOp::dryerHideObject:
      dryerHideObject();
      break;
    case FuncOp::dryerShowObject:
      dryerShowObject();
      break;
    case FuncOp::unknown:
      break;
  }
}

void MainGameScript::run(const ChangeBGRecord& r, const std::string&) {
  ChangeBG(r.background);
}

void MainGameScript::run(const SoundRecord& r, const std::string&) {
  // Channel 1 is the effects source, 0 the music.
  SoundManager& sound = Singleton<SoundManager>::Instance(runtime());
  if (r.channel == 1) {
    if (r.on == 1)
      sound.playEffect(r.clip, guide_.effectSpeed());
    else
      sound.StopEffectPlay();
  } else if (r.channel == 0) {
    if (r.on == 1)
      sound.playMusic(r.clip);
    else
      sound.StopPlay();
  }
}

void MainGameScript::run(const ResultRecord&, const std::string&) {
  handle(SalonEvent::ResultStarted);
  // The result's music starts when the tiles cover the screen; its samples decode while they come.
  Singleton<SoundManager>::Instance(runtime()).prepareMusic("ending");
  // Covers the screen without leaving; the fill-complete callback lays out the result.
  Singleton<TransitionScript>::Instance(runtime()).startTransition(TransitionKind::Fill, "");
}

engine::SceneObject* MainGameScript::tableObject(int index, const std::string& where) const {
  if (index < 0 || static_cast<std::size_t>(index) >= mainObjects.size())
    throw engine::ContentError(where + ": object index " + std::to_string(index) +
                               " is outside mainObjects (" + std::to_string(mainObjects.size()) +
                               " entries)");
  return mainObjects[static_cast<std::size_t>(index)].get();
}

engine::SceneObject* MainGameScript::resolveNode(int index, const std::string& child,
                                                 const std::string& where) {
  return lookUp(nodeScope(index, child), index, child, where);
}

engine::SceneObject* MainGameScript::getObject(int idx, const std::string& findObject) {
  return lookUp(childScope(idx), idx, findObject, "object lookup '" + findObject + "'");
}

engine::SceneObject* MainGameScript::lookUp(NodeScope scope, int index, const std::string& child,
                                            const std::string& where) {
  switch (scope) {
    case NodeScope::Entry:
      return tableObject(index, where);
    case NodeScope::UnderEntry:
      return findChildObject(tableObject(index, where), child);
    case NodeScope::UnderCanvas: {
      engine::Canvas* canvas = mainCanvas.get();
      return findChildObject(canvas ? &canvas->object() : nullptr, child);
    }
    case NodeScope::Scene:
      return runtime().find(child);
  }
  return nullptr;
}

engine::SceneObject* MainGameScript::findChildObject(engine::SceneObject* pgo,
                                                     const std::string& ObjName) const {
  if (!pgo) return nullptr;
  if (pgo->name() == ObjName) return pgo;
  // The walk's function holds one pointer, small enough to be kept without a heap call.
  struct Search {
    const std::string& own;
    const std::string& wanted;
    engine::SceneObject* found = nullptr;
  } search{object().name(), ObjName};
  pgo->walk([s = &search](engine::SceneObject& node) {
    if (s->found || node.name() == s->own) return;
    if (node.name() == s->wanted) s->found = &node;
  });
  return search.found;
}

engine::TimedRoutine MainGameScript::delay(float t) {
  // The record is taken before the wait: read when the wait ends, overlapping delays would all act on the
  // last record written and the earlier ones would be lost.
  const std::vector<std::string> record = listDelay_;
  co_await engine::WaitForSeconds{t};
  std::string joined;
  for (std::size_t i = 0; i < record.size(); ++i)
    joined += (i ? "/" : "") + record[i];
  const std::string where = "deferred action '" + joined + "'";
  const ParsedRecord<std::optional<DeferredPlay>> parsed = parseDeferredPlay(record);
  if (!parsed.error.empty()) throw engine::ContentError(where + ": " + parsed.error);
  if (!parsed.record) co_return;
  const DeferredPlay& play = *parsed.record;
  playFromStart(lookUp(deferredNodeScope(play.object), play.object, play.child, where), play.state, "",
                where);
}

}  // namespace nail
