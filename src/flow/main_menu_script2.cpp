/*
 * Runs the stage selection through two flags: isPause holds back the controls, and isAni holds
 * back only the back key while the intro plays. onCreate starts the intro and onStart selects the
 * opening stage, both through the same code paths that later input uses. A selection is stored in
 * the GameManager, and the start button leaves through a short routine and the shared transition.
 * Animation events arrive as text in setAniAction, which parses each record into a typed value and
 * hands it to the matching run overload; a delayed record continues in its own routine.
 */
#include "flow/main_menu_script2.hpp"

#include <functional>
#include <variant>

#include "core/action_message.hpp"
#include "core/game_manager.hpp"
#include "core/method_callback.hpp"
#include "core/singleton.hpp"
#include "core/sound_manager.hpp"
#include "core/stage_catalogue.hpp"
#include "core/stage_progress.hpp"
#include "core/transition_script.hpp"
#include "core/wait_api.hpp"
#include "flow/popup_game_exit.hpp"
#include "platform/animator.hpp"
#include "platform/errors.hpp"
#include "platform/preferences.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

namespace {

// Plays `state` on `node`'s animator; nothing for no node or a node without one.
void playIfAnimated(engine::SceneObject* node, const std::string& state) {
  if (!node) return;
  if (auto* animator = node->getComponent<engine::Animator>()) animator->play(state);
}

// Rebuilds a record's text for an error message: the fields "nextani", "x" give "nextani/x", and
// no fields give an empty string.
std::string joined(const std::vector<std::string>& fields) {
  std::string text;
  for (std::size_t i = 0; i < fields.size(); ++i)
    text += (i ? "/" : "") + fields[i];
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Lifecycle.

void MainMenuScript2::onCreate() {
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  transition.SetCallback(nullptr);
  transition.SetEndCallback(nullptr);
  if (transition.getTransitionMode() == 1) transition.startTransition(TransitionKind::Reveal, "");
  if (auto* animator = getComponent<engine::Animator>()) animator->play("script");
  // A press shows any stage's theme and guest: their pictures are decoded with the scene.
  // Only a hint: what is wrong with a stage is reported when it is selected, as always.
  engine::SkeletonView* guest = guestChar.get();
  engine::Resources* store = runtime().services().resources;
  if (!store) return;
  // The try surrounds the whole loop, so the first stage that throws also ends the hints for the
  // stages after it. The scene opens all the same.
  try {
    for (const Stage& stage : StageCatalogue::of(runtime()).stages()) {
      store->noteAhead(stage.theme);
      if (guest) guest->notePictures(stage.guestSkin);
    }
  } catch (const std::exception&) {
  }
}

void MainMenuScript2::onStart() {
  const engine::Preferences& prefs = runtime().preferences();
  // The position in doneMarks is the stage number. An empty entry is skipped without shifting the
  // others, and a list shorter than the buttons simply marks fewer stages.
  for (std::size_t i = 0; i < doneMarks.size(); ++i)
    if (engine::SceneObject* mark = doneMarks[i].get()) {
      const bool done = stageDone(prefs, static_cast<int>(i));
      if (mark->activeSelf() != done) mark->setActive(done);
    }
  const int stages = static_cast<int>(btnObjects.size());
  const int chosen = Singleton<GameManager>::Instance(runtime()).GameStage;
  // A stage outside the buttons stays an error of setStage.
  setStage(chosen >= 0 && chosen < stages ? nextStageToPlay(prefs, chosen, stages) : chosen);
  // Comes after setStage, which does not look at isAni. In this class only an "aniend" record
  // clears it again, so the intro has to send one before the back key acts.
  isAni = true;
}

void MainMenuScript2::onUpdate() {
  // isAni is tested here because onBtnBack does not test it: the intro holds back the key, not a
  // press of the button itself.
  if (Singleton<TransitionScript>::Instance(runtime()).getTransition() || isPause || isAni) return;
  if (!runtime().input().backWentDown()) return;
  const engine::SceneObject* back = btnBack.get();
  if (back && back->activeSelf()) onBtnBack();
}

// ---------------------------------------------------------------------------------------------------------------
// Controls.

void MainMenuScript2::setStage(int idx) {
  if (isPause || idx == preSelectBtn) return;
  const int s = idx == -1 ? 0 : idx;
  // Everything the selection touches is checked before any of it changes.
  engine::SceneObject& selected = stageButton(s);
  // Before the first selection preSelectBtn is -1, an index stageButton would reject, so there is
  // no previous button then.
  engine::SceneObject* previous = preSelectBtn != -1 ? &stageButton(preSelectBtn) : nullptr;
  engine::Button* themeButton = BtnThema.get();
  if (!themeButton) throw engine::AccessError("MainMenuScript2.BtnThema is not set or was destroyed");
  engine::Button& theme = *themeButton;
  engine::UIImage& themeImage = theme.object().requireComponent<engine::UIImage>();
  engine::SkeletonView* guest = guestChar.get();
  if (!guest) throw engine::AccessError("MainMenuScript2.guestChar is not set or was destroyed");
  const Stage& stage = StageCatalogue::of(runtime()).stage(s);

  // The changes start here. The stage lives in the GameManager, where onStart reads it when the
  // scene opens again.
  Singleton<GameManager>::Instance(runtime()).GameStage = s;
  themeImage.setPicture(stage.theme);
  // Only z changes: a button at (3, 2, 5) ends at (3, 2, 0).
  const engine::Vec3 at = theme.object().position();
  theme.object().setPosition({at.x, at.y, 0});
  // Going from stage 1 to stage 3, button 1 plays "btndisable", preSelectBtn becomes 3, then
  // button 3 plays "btnSelect".
  if (previous) playIfAnimated(previous, "btndisable");
  preSelectBtn = s;
  playIfAnimated(&selected, "btnSelect");
  // The new skin is in place before the slots are reset and the view refreshed; the looping idle
  // starts last, on the guest already dressed.
  guest->setSkin(stage.guestSkin);
  guest->setSlotsToSetupPose();
  guest->refresh();
  guest->setAnimation(0, "idle", true);
  // Last, so a selection that throws makes no click. onStart selects through this method too, so
  // the opening selection also clicks.
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
}

void MainMenuScript2::startStage() {
  // A fill started while the opening reveal still runs would stack its tiles on the reveal's, and the next
  // reveal would leave a patch of them standing; the player waits for the reveal instead.
  if (isPause || Singleton<TransitionScript>::Instance(runtime()).getTransition()) return;
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  // Set before the routine starts: during its 0.01 s wait the fill has not begun, and this flag is
  // what turns away a second press.
  isPause = true;
  // The salon starts its music in its first frame, behind the tiles.
  Singleton<SoundManager>::Instance(runtime()).prepareMusic("playbgm");
  startRoutine("moveMainGame", moveMainGame());
}

engine::TimedRoutine MainMenuScript2::moveMainGame() {
  co_await WaitAPI::WaitForSeconds(runtime(), 0.01f);
  Singleton<TransitionScript>::Instance(runtime()).startTransition(TransitionKind::Fill, "MainGameScene");
}

void MainMenuScript2::onBtnBack() {
  TransitionScript& transition = Singleton<TransitionScript>::Instance(runtime());
  if (isPause || transition.getTransition()) return;
  Singleton<SoundManager>::Instance(runtime()).playEffect("button");
  // The transition is shared, so callbacks set on it since onCreate are dropped before this fill
  // starts.
  transition.SetCallback(nullptr);
  transition.SetEndCallback(nullptr);
  transition.startTransition(TransitionKind::Fill, "MainMenuScene");
}

void MainMenuScript2::openPopupExit() {
  if (isPause) return;
  openExitPopup(PopupExit, methodCallback(*this, &MainMenuScript2::callbackPopup), "MainMenuScript2");
  // From here setStage, startStage and onBtnBack return early until callbackPopup lowers the flag.
  // It is set after the popup has opened, so a failed opening leaves the controls working.
  isPause = true;
}

void MainMenuScript2::callbackPopup(int reval) {
  (void)reval;
  isPause = false;
}

// ---------------------------------------------------------------------------------------------------------------
// Action messages.

void MainMenuScript2::setAniAction(const std::string& msg) {
  // Records run in order without waiting for one another: in
  // "delay/5/nextani/x/BtnStart/pop|aniend" the first starts a 0.5 s routine and the second ends
  // the intro at once.
  const std::vector<std::string> records = splitMessage(msg, "|");
  for (std::size_t r = 0; r < records.size(); ++r) {
    // Empty records, as after a trailing "|", are skipped but still counted, so the number in an
    // error is the record's position in the message.
    if (records[r].empty()) continue;
    const std::string where =
        "action message '" + msg + "', record " + std::to_string(r) + " '" + records[r] + "'";
    // A failed "delay" still keeps its fields as listDelay; its error abandons the rest of the message.
    const ParsedRecord<MenuRecord> parsed = parseMenuRecord(records[r]);
    // The record's type picks the run overload, so a new alternative in MenuRecord needs an
    // overload here. It runs before the error test below.
    std::visit([this](const auto& record) { run(record); }, parsed.record);
    if (!parsed.error.empty()) throw engine::ContentError(where + ": " + parsed.error);
  }
}

void MainMenuScript2::run(const UnknownRecord&) {}

void MainMenuScript2::run(const DelayRecord& r) {
  listDelay = r.fields;
  // The division is in floating point, so 5 tenths wait 0.5 s. Without a valid time the fields are
  // kept but no routine starts.
  if (r.tenths) startRoutine("delay", delay(*r.tenths / 10.0f));
}

void MainMenuScript2::run(const AniEndRecord&) {
  isPause = false;
  isAni = false;
}

void MainMenuScript2::run(const ScenePlayRecord& r) {
  // Looked up by name on each call; a name that is not found plays nothing and raises no error.
  playIfAnimated(runtime().find(r.name), r.state);
}

engine::TimedRoutine MainMenuScript2::delay(float t) {
  // Taken before the wait: a later "delay" record replaces listDelay, and this routine must still act on
  // the record that started it.
  const std::vector<std::string> record = listDelay;
  // A wait of its own rather than one from WaitAPI, so durations written in messages add nothing
  // to that cache, whose entries are never removed.
  co_await engine::WaitForSeconds{t};
  // Parsed only after the wait, so a malformed deferred action throws from this routine when its
  // time is up, not from setAniAction.
  const ParsedRecord<std::optional<DeferredScenePlay>> parsed = parseDeferredScenePlay(record);
  if (!parsed.error.empty())
    throw engine::ContentError("deferred action '" + joined(record) + "': " + parsed.error);
  // The node is also looked up only now, so it is the scene after the wait that counts. An empty
  // result plays nothing.
  if (parsed.record) playIfAnimated(runtime().find(parsed.record->name), parsed.record->state);
}

engine::SceneObject* MainMenuScript2::findChildObject(engine::SceneObject* pgo,
                                                      const std::string& ObjName) const {
  if (!pgo) return nullptr;
  // The starting node is matched by name alone: neither its active flag nor the controller's own
  // name is considered.
  if (pgo->name() == ObjName) return pgo;
  const std::string& own = object().name();
  // A std::function, because the lambda has to call itself by name.
  std::function<engine::SceneObject*(engine::SceneObject&)> search = [&](engine::SceneObject& node) {
    for (std::size_t i = 0; i < node.childCount(); ++i) {
      engine::SceneObject& child = node.child(i);
      if (!child.activeSelf()) continue;
      // A child is tested before its subtree, and that subtree before the next sibling. With
      // children A (inactive, holding X), B (holding X) and X, the search returns the X under B. A
      // node with the controller's name is passed over, but its children are still searched.
      if (child.name() == ObjName && child.name() != own) return &child;
      if (engine::SceneObject* found = search(child)) return found;
    }
    return static_cast<engine::SceneObject*>(nullptr);
  };
  return search(*pgo);
}

engine::SceneObject& MainMenuScript2::stageButton(int index) const {
  // With five buttons 0 to 4 pass, while -1 and 5 throw; setStage turns its own -1 into 0 before
  // calling.
  if (index < 0 || index >= static_cast<int>(btnObjects.size()))
    throw engine::AccessError("MainMenuScript2.setStage: stage " + std::to_string(index) +
                              " is outside btnObjects (" + std::to_string(btnObjects.size()) + " buttons)");
  engine::SceneObject* button = btnObjects[static_cast<std::size_t>(index)].get();
  if (!button)
    throw engine::AccessError("MainMenuScript2.btnObjects[" + std::to_string(index) +
                              "] is empty or destroyed");
  return *button;
}

void registerMainMenuScript2(engine::ComponentRegistry& registry) {
  // Scene data and button bindings use these strings, so they must stay the same when a member is
  // renamed. The state flags are not registered as fields and start from their defaults in the
  // class.
  registry.define<MainMenuScript2>("MainMenuScript2")
      .field("BtnThema", &MainMenuScript2::BtnThema)
      .field("btnObjects", &MainMenuScript2::btnObjects)
      .field("PopupExit", &MainMenuScript2::PopupExit)
      .field("btnBack", &MainMenuScript2::btnBack)
      .field("guestChar", &MainMenuScript2::guestChar)
      .field("doneMarks", &MainMenuScript2::doneMarks)
      .op("setStage", &MainMenuScript2::setStage)
      .op("startStage", &MainMenuScript2::startStage)
      .op("onBtnBack", &MainMenuScript2::onBtnBack)
      .op("openPopupExit", &MainMenuScript2::openPopupExit)
      .op("callbackPopup", &MainMenuScript2::callbackPopup)
      .op("setAniAction", &MainMenuScript2::setAniAction);
}

}  // namespace nail
