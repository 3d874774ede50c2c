/*
 * Tries out salon messages against the built scene and reports what would fail, without playing
 * anything. checkSalonMessage builds one checker per message; its constructor finds the salon
 * controller and the sound table, and run() has each parsed record sent to the check() overload
 * for its type. The overloads find their nodes through table() and lookUp(), which report a miss
 * themselves and return null, so callers just stop. States that should play end in state().
 * checkPlayedState stands apart and checks a single state name against the relay's own animator.
 */
#include "salon/salon_message_check.hpp"

#include "core/message_check.hpp"
#include "core/sound_manager.hpp"
#include "platform/animator.hpp"
#include "platform/physics2d.hpp"
#include "platform/resources.hpp"
#include "platform/ui.hpp"
#include "salon/base_object_script.hpp"
#include "salon/main_game_script.hpp"

namespace nail {

namespace {

using Record = MessageCheck::Record;

// One message's records, checked as the salon's interpreter would run them.
class SalonMessageCheck {
 public:
  SalonMessageCheck(engine::ComponentCheckContext& ctx, const engine::EventPlace& place) : m_(ctx, place) {
    // The relays hand their messages to the scene's active salon controller; sounds come from the first
    // sound table.
    for (engine::SceneObject* o : ctx.objectsNamed("MainGameManager"))
      if (!mg_ && o->activeSelf()) mg_ = o->getComponent<MainGameScript>();
    // A scene without a sound table leaves sound_ null, and sound records then pass unchecked.
    if (const auto& tables = ctx.componentsOf(typeid(SoundManager)); !tables.empty())
      sound_ = static_cast<SoundManager*>(tables.front());
  }

  // The lookups below use mg_ without a null test, so they rely on walk() not calling back when
  // its second argument is false. The generic lambda picks check() by the record's type: a new
  // record type needs its own overload.
  void run(const std::string& message) {
    m_.walk(
        message, mg_ != nullptr,
        "the scene has no active 'MainGameManager' with a MainGameScript; its relays drop every message",
        [](const std::string& text) { return parseSalonRecord(text); },
        [this](const Record& r, const auto& record) { check(r, record); });
  }

 private:
  void problem(const Record& r, const std::string& what) { m_.problem(r, what); }

  void check(const Record& r, const UnknownRecord& unknown) {
    problem(r, "unknown keyword '" + unknown.keyword + "'");
  }
  // Nothing in these three records is looked up in the scene, but the dispatch in run() still
  // needs an overload for each.
  void check(const Record&, const AniEndRecord&) {}
  void check(const Record&, const PaintRecord&) {}
  void check(const Record&, const ResultRecord&) {}

  void check(const Record& r, const PlayRecord& play) {
    // At run time a node without an animator plays nothing; here that is worth a line too.
    engine::SceneObject* node = resolve(r, play.object, play.child);
    // resolve() has already reported the missing node, so a missing state is not reported on top
    // of it.
    if (!node) return;
    if (!play.state) {
      problem(r, play.stateMissing);
      return;
    }
    state(r, node, *play.state, false);
  }

  // Only the lookup matters: resolve() reports a missing node, and the node itself is not needed.
  void check(const Record& r, const VisibilityRecord& v) { resolve(r, v.object, v.child); }

  void check(const Record& r, const BringInRecord& b) {
    if (engine::SceneObject* node = table(r, b.object)) state(r, node, b.state, false);
  }

  void check(const Record& r, const FuncRecord& f) {
    if (f.op == FuncOp::unknown) problem(r, "unknown func operation '" + f.name + "'");
  }

  void check(const Record& r, const ChangeBGRecord& bg) {
    const std::string path = MainGameScript::backgroundPath(bg.background);
    // An empty path means the background number names no picture, so there is nothing to look for.
    if (path.empty()) return;
    engine::Resources& pictures = m_.context().pictures();
    // Decoding is tried only for a picture that exists, so each background gives one finding at
    // most. decodePicture() returns the error text, and an empty text means it worked.
    if (!pictures.hasPicture(path))
      problem(r, "background picture '" + path + "' has no asset");
    else if (const std::string broken = pictures.decodePicture(path); !broken.empty())
      problem(r, "background " + broken);
  }

  void check(const Record& r, const SoundRecord& snd) {
    if (sound_ && !sound_->soundContainer.audios.contains(snd.clip))
      problem(r, "sound '" + snd.clip + "' is not in the sound table");
  }

  void check(const Record& r, const DelayRecord& d) {
    // The deferred action is parsed when its wait ends; here it is parsed at once.
    const auto parsed = parseDeferredPlay(d.fields);
    const DeferredPlay* play = m_.deferred(r, d, parsed);
    // No usable action came out of the fields, so there is no node or state to check.
    if (!play) return;
    if (play->child.empty()) {
      problem(r, "a deferred action always looks its child name up: an empty one finds nothing");
      return;
    }
    if (engine::SceneObject* node = lookUp(r, deferredNodeScope(play->object), play->object, play->child))
      state(r, node, play->state, false);
  }

  void check(const Record& r, const GuideRecord& g) {
    // These fields and `step` are read without a test, so a guide record must arrive with all four
    // filled.
    const int kind = *g.kind;
    const std::string& target = *g.target;
    const std::string& hint = *g.hint;
    // A missing hint object does not end the check: the touch target and the next object are still
    // looked at, so one run shows as many findings as it can.
    engine::SceneObject* hints = table(r, *g.step);
    const auto touchable = [](const engine::SceneObject& o) {
      return o.getComponent<engine::Collider2D>() != nullptr;
    };
    if ((kind == kGuideHintState || kind == kGuidePointAtChild) && !m_.anywhere(target, touchable))
      problem(r, "no node named '" + target + "' with a 2D collider: the guide can never be completed");
    if (hints) {
      if (kind == kGuideHintState) {
        // Passes true because a guide's hint plays through the relay, so the hint object needs a
        // BaseObjectScript as well as the state.
        state(r, hints, hint, true);
      } else if (kind == kGuidePointAtChild) {
        if (!mg_->findChildObject(hints, hint))
          problem(r, "the hint anchor '" + hint + "' is not under object " + std::to_string(*g.step));
      } else if (kind == kGuidePointAtFingers) {
        // For this kind the hint is a number and the target a name prefix: hint "3" with target
        // "Tip" looks for Tip_1, Tip_2 and Tip_3 and reports each one missing. "0" is accepted and
        // looks for nothing.
        std::optional<int> fingers = parseActionInt(hint);
        if (!fingers)
          problem(r, "field 4 '" + hint + "' is not a whole number");
        else if (*fingers < 0 || *fingers > 5)
          problem(r, "finger count " + hint + " is outside 0 to 5");
        else
          for (int i = 1; i <= *fingers; ++i)
            if (!mg_->findChildObject(hints, target + "_" + std::to_string(i)))
              problem(r, "the finger anchor '" + target + "_" + std::to_string(i) + "' is not under object " +
                             std::to_string(*g.step));
      } else {
        problem(r, "guide kind " + std::to_string(kind) + " shows no hint and matches no touch");
      }
    }
    // nextState is read as soon as nextObject is set, so the two must be filled together.
    if (g.nextObject)
      if (engine::SceneObject* node = table(r, *g.nextObject)) state(r, node, *g.nextState, true);
  }

  // --- Lookups, as the interpreter makes them, on the scene as built ---

  engine::SceneObject* table(const Record& r, int index) {
    // The negative test must come before the cast to an unsigned type. With three entries, indexes
    // 0 to 2 pass and 3 is reported.
    if (index < 0 || static_cast<std::size_t>(index) >= mg_->mainObjects.size()) {
      problem(r, "object index " + std::to_string(index) + " is outside mainObjects (" +
                     std::to_string(mg_->mainObjects.size()) + " entries)");
      return nullptr;
    }
    engine::SceneObject* o = mg_->mainObjects[static_cast<std::size_t>(index)].get();
    if (!o) problem(r, "object index " + std::to_string(index) + " is an empty entry of mainObjects");
    return o;
  }

  engine::SceneObject* resolve(const Record& r, int index, const std::string& child) {
    // nodeScope() decides from the index and the child name where to search, and lookUp() then
    // does the search.
    return lookUp(r, nodeScope(index, child), index, child);
  }

  // The interpreter's lookup in `scope`, with a finding when it finds nothing.
  engine::SceneObject* lookUp(const Record& r, NodeScope scope, int index, const std::string& child) {
    engine::SceneObject* node = nullptr;
    std::string under;
    switch (scope) {
      case NodeScope::Entry:
        // Returns at once because table() has already reported a bad index or an empty entry;
        // going on would add a second finding for the same fault.
        return table(r, index);
      case NodeScope::UnderCanvas: {
        engine::Canvas* canvas = mg_->mainCanvas.get();
        node = mg_->findChildObject(canvas ? &canvas->object() : nullptr, child);
        under = "under the main canvas";
        break;
      }
      case NodeScope::Scene:
        node = m_.anywhere(child);
        under = "in the scene";
        break;
      case NodeScope::UnderEntry: {
        engine::SceneObject* base = table(r, index);
        // The missing base is already reported, and its name is needed for the text below.
        if (!base) return nullptr;
        node = mg_->findChildObject(base, child);
        under = "under object " + std::to_string(index) + " ('" + base->name() + "')";
        break;
      }
    }
    // Reached only by the searches by name; `under` says where the search was made.
    if (!node) problem(r, "no node named '" + child + "' " + under);
    return node;
  }

  // The state plays on `node`; through the relay (a guide's hint) only with a BaseObjectScript there.
  void state(const Record& r, const engine::SceneObject* node, const std::string& name, bool throughRelay) {
    // Without the relay script the state cannot play whatever the animator holds, so this finding
    // replaces the state check.
    if (throughRelay && !node->getComponent<BaseObjectScript>()) {
      problem(r, "'" + node->name() + "' has no BaseObjectScript, so '" + name + "' never plays on it");
      return;
    }
    m_.state(r, *node, name);
  }

  MessageCheck m_;
  // Set only in the constructor; null when no active "MainGameManager" carries a MainGameScript.
  MainGameScript* mg_ = nullptr;
  SoundManager* sound_ = nullptr;
};

}  // namespace

// The relay itself is not used: what a message does depends on the scene's controller, which is
// looked up anew for each message.
void checkSalonMessage(const BaseObjectScript&, const std::string& message, const engine::EventPlace& place,
                       engine::ComponentCheckContext& ctx) {
  SalonMessageCheck(ctx, place).run(message);
}

void checkPlayedState(const BaseObjectScript& relay, const std::string& state,
                      const engine::EventPlace& place, engine::ComponentCheckContext& ctx) {
  // In a looping clip a state that is not there would fail on every pass.
  const auto* own = relay.object().getComponent<engine::Animator>();
  std::string error;
  // Without an animator or a resolved controller there is no list of states to compare with, so
  // nothing is reported here.
  const engine::CheckedController* c = own ? ctx.controller(own->controller, error) : nullptr;
  if (c && !c->resolved->data.findState(state))
    ctx.report(place.text() + ": calls setPlayAni('" + state + "'), but the animator of '" +
               relay.object().name() + "' has no state '" + state + "'");
}

}  // namespace nail
