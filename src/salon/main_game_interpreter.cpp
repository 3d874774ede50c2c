// The action-message interpreter: records, commands, node lookups and the deferred "delay" action.
//
// How a record's object index O and child name C name a node:
//
//   O            C empty                      C given
//   table index  mainObjects[O] itself        the first node named C in mainObjects[O]'s subtree
//   30           mainObjects[30]              the first node named C under the main canvas
//   -1           error (not a table index)    the first active node named C in the scene
#include <string>
#include <vector>

#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "flow/transition_script.hpp"
#include "platform/animator.hpp"
#include "platform/errors.hpp"
#include "platform/runtime.hpp"
#include "salon/action_message.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

// Field `i` of a record, or ContentError when the record is too short for what the command reads.
const std::string& field(const std::vector<std::string>& fields, std::size_t i, const std::string& where) {
  if (i >= fields.size())
    throw engine::ContentError(where + ": needs at least " + std::to_string(i + 1) + " fields, has " +
                               std::to_string(fields.size()));
  return fields[i];
}

int intField(const std::vector<std::string>& fields, std::size_t i, const std::string& where) {
  const std::string& text = field(fields, i, where);
  std::optional<int> value = parseActionInt(text);
  if (!value)
    throw engine::ContentError(where + ": field " + std::to_string(i) + " '" + text +
                               "' is not a whole number");
  return *value;
}

void playFromStart(engine::SceneObject* node, const std::vector<std::string>& fields, std::size_t stateField,
                   const std::string& where) {
  if (!node) return;
  auto* animator = node->getComponent<engine::Animator>();
  if (!animator) return;
  animator->play(field(fields, stateField, where));
}

}  // namespace

std::vector<std::string> MainGameScript::getSplit(const std::string& msg, const std::string& identifier) {
  return splitMessage(msg, identifier);
}

void MainGameScript::setAniAction(const std::string& msg) {
  const std::vector<std::string> records = splitMessage(msg, "|");
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Each record runs to its end before the next starts; a throw abandons the rest of the message.
    if (!records[i].empty()) runRecord(records[i], i, msg);
  }
}

void MainGameScript::setAniEnd(const std::string& msg) {
  if (msg != "shakeend") return;
  bGuideIng = false;
  DelayTime = 0;
}

void MainGameScript::runRecord(const std::string& record, std::size_t recordIndex, const std::string& msg) {
  const std::vector<std::string> fields = splitMessage(record, "/");
  const std::string where =
      "action message '" + msg + "', record " + std::to_string(recordIndex) + " '" + record + "'";
  const std::string& keyword = fields[0];

  if (keyword == "delay") {
    listDelay = fields;
    const std::string& text = field(fields, 1, where);
    std::optional<float> tenths = parseActionNumber(text);
    if (!tenths) throw engine::ContentError(where + ": delay time '" + text + "' is not a number");
    startRoutine("delay", delay(*tenths / 10.0f));
  } else if (keyword == "aniend") {
    isPause = false;
  } else if (keyword == "nextani" || keyword == "exeani") {
    const int index = intField(fields, 1, where);
    engine::SceneObject* node = resolveNode(index, field(fields, 2, where), where);
    playFromStart(node, fields, 3, where);
  } else if (keyword == "guide") {
    runGuide(fields, where);
  } else if (keyword == "show") {
    if (fields.size() == 7) {
      // The long form brings an object parked 5000 units up and to the right into view, every time it runs.
      engine::SceneObject* node = tableObject(intField(fields, 1, where), where);
      if (!node) return;
      engine::Vec3 p = node->localPosition();
      node->setLocalPosition({p.x - 5000, p.y - 5000, p.z});
      node->setActive(true);
      playFromStart(node, fields, 6, where);
    } else {
      const int index = intField(fields, 1, where);
      if (engine::SceneObject* node = resolveNode(index, field(fields, 2, where), where))
        node->setActive(true);
    }
  } else if (keyword == "hide") {
    const int index = intField(fields, 1, where);
    if (engine::SceneObject* node = resolveNode(index, field(fields, 2, where), where))
      node->setActive(false);
  } else if (keyword == "paint") {
    gameState = GAME_STATE::PAINTING;
  } else if (keyword == "func") {
    runFunc(fields, where);
  } else if (keyword == "changeBG") {
    ChangeBG(intField(fields, 1, where));
  } else if (keyword == "snd") {
    runSound(fields, where);
  } else if (keyword == "result") {
    gameState = GAME_STATE::RESULT;
    // Covers the screen without leaving; the fill-complete callback lays out the result.
    Singleton<TransitionScript>::Instance(runtime()).startTransition(0, "");
  }
}

void MainGameScript::runGuide(const std::vector<std::string>& fields, const std::string& where) {
  // So the first hint falls due on the next frame spent in STAY.
  gameState = GAME_STATE::STAY;
  bGuideIng = false;
  DelayTime = maxDelayTime;

  guideKind = intField(fields, 2, where);
  guideObjName = field(fields, 3, where);
  guideAction = field(fields, 4, where);

  if (field(fields, 5, where) == "nextani") {
    nextActionMainObject = intField(fields, 6, where);
    nextAction = field(fields, 8, where);
  }

  const bool careStep = nextActionMainObject >= 1 && nextActionMainObject <= 5;
  if (valFastMode > 0) {
    // In fast mode the step's own remaining guides complete at once; the first guide of another object ends
    // it.
    if (curStep == nextActionMainObject) {
      setGuideEnd();
    } else {
      valFastMode = 0;
      if (careStep) BtnSkipShow(true);
    }
  } else if (careStep) {
    BtnSkipShow(true);
  }

  curStep = intField(fields, 1, where);
}

void MainGameScript::runSound(const std::vector<std::string>& fields, const std::string& where) {
  const std::string& clip = field(fields, 1, where);
  const int channel = intField(fields, 2, where);
  const int on = intField(fields, 3, where);
  // The loop field is read so that a bad one is reported, but music always loops and effects never do.
  (void)intField(fields, 4, where);

  SoundManager& sound = Singleton<SoundManager>::Instance(runtime());
  if (channel == 1) {
    if (on == 1)
      sound.Play(clip, true, false, 0, nullptr, valFastMode == 2 ? 3.0f : 1.0f);
    else
      sound.StopEffectPlay();
  } else if (channel == 0) {
    if (on == 1)
      sound.Play(clip, false, false, 0, nullptr, 1.0f);
    else
      sound.StopPlay();
  }
}

void MainGameScript::runFunc(const std::vector<std::string>& fields, const std::string& where) {
  const std::string& name = field(fields, 1, where);
  if (name == "showObject") {
    showObject();
  } else if (name == "hideObject") {
    hideObject();
  } else if (name == "showPopup") {
    showPopup(true);
  } else if (name == "hidePopup") {
    showPopup(false);
  } else if (name == "PopupAni") {
    exePopup(field(fields, 2, where));
  } else if (name == "FingerEnd") {
    FingerGuide();
  } else if (name == "dryerHideObject") {
    dryerHideObject();
  } else if (name == "dryerShowObject") {
    dryerShowObject();
  }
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
  if (child.empty()) return tableObject(index, where);
  if (index == kCanvasIndex || index == kSceneIndex) return getObject(index, child);
  return findChildObject(tableObject(index, where), child);
}

engine::SceneObject* MainGameScript::getObject(int idx, const std::string& findObject) {
  if (idx == kCanvasIndex) {
    engine::Canvas* canvas = mainCanvas.get();
    return findChildObject(canvas ? &canvas->object() : nullptr, findObject);
  }
  if (idx == kSceneIndex) return runtime().find(findObject);
  return findChildObject(tableObject(idx, "object lookup '" + findObject + "'"), findObject);
}

engine::SceneObject* MainGameScript::findChildObject(engine::SceneObject* pgo,
                                                     const std::string& ObjName) const {
  if (!pgo) return nullptr;
  if (pgo->name() == ObjName) return pgo;
  const std::string& own = object().name();
  engine::SceneObject* found = nullptr;
  pgo->walk([&](engine::SceneObject& node) {
    if (found || node.name() == own) return;
    if (node.name() == ObjName) found = &node;
  });
  return found;
}

engine::TimedRoutine MainGameScript::delay(float t) {
  // The record is taken before the wait: read when the wait ends, overlapping delays would all act on the
  // last record written and the earlier ones would be lost.
  const std::vector<std::string> record = listDelay;
  co_await engine::WaitForSeconds{t};
  std::string joined;
  for (std::size_t i = 0; i < record.size(); ++i)
    joined += (i ? "/" : "") + record[i];
  const std::string where = "deferred action '" + joined + "'";
  if (field(record, 2, where) != "nextani") co_return;
  const int index = intField(record, 3, where);
  const std::string& name = field(record, 4, where);
  engine::SceneObject* node =
      index == kSceneIndex ? runtime().find(name) : findChildObject(tableObject(index, where), name);
  playFromStart(node, record, 5, where);
}

}  // namespace nail
