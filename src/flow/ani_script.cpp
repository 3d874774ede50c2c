#include "flow/ani_script.hpp"

#include "core/message_check.hpp"
#include "platform/registry.hpp"
#include "platform/runtime.hpp"

namespace nail {

void AniScript::onCreate() {
  engine::SceneObject* manager = runtime().find(kStageSelectManager);
  mg = engine::handleOf(manager ? manager->getComponent<MainMenuScript2>() : nullptr);
}

void AniScript::setAniEnd(const std::string& msg) {
  // Resolved on each event, so a controller destroyed since creation is skipped.
  if (MainMenuScript2* controller = mg.get()) controller->setAniAction(msg);
}

namespace {

// The stage selection's message an animation event hands the relay, read with its own command table; the
// nodes it names are found by name in the scene, as MainMenuScript2 finds them.
class MenuMessageCheck {
 public:
  MenuMessageCheck(engine::ComponentCheckContext& ctx, const engine::EventPlace& place) : m_(ctx, place) {
    for (engine::SceneObject* o : ctx.objectsNamed(kStageSelectManager))
      if (!menu_ && o->activeSelf()) menu_ = o->getComponent<MainMenuScript2>();
  }

  void run(const std::string& message) {
    m_.walk(
        message, menu_ != nullptr,
        "the scene has no active 'MainMenu2Manager' with a MainMenuScript2; its AniScript relays drop every "
        "message",
        [](const std::string& text) { return parseMenuRecord(text); },
        [this](const MessageCheck::Record& r, const auto& record) { check(r, record); });
  }

 private:
  using Record = MessageCheck::Record;

  void check(const Record& r, const UnknownRecord& unknown) {
    m_.problem(
        r, "unknown keyword '" + unknown.keyword + "' (the stage selection knows delay, aniend, nextani)");
  }
  void check(const Record&, const AniEndRecord&) {}
  void check(const Record& r, const ScenePlayRecord& play) { named(r, play.name, play.state); }
  void check(const Record& r, const DelayRecord& d) {
    const auto parsed = parseDeferredScenePlay(d.fields);
    if (const DeferredScenePlay* play = m_.deferred(r, d, parsed)) named(r, play->name, play->state);
  }

  // A node the stage selection finds by name in the scene, and the state it plays there.
  void named(const Record& r, const std::string& name, const std::string& state) {
    const engine::SceneObject* node = m_.anywhere(name);
    if (!node) {
      m_.problem(r, "no node named '" + name + "' in the scene");
      return;
    }
    m_.state(r, *node, state);
  }

  MessageCheck m_;
  MainMenuScript2* menu_ = nullptr;
};

void checkMenuMessage(const AniScript&, const std::string& message, const engine::EventPlace& place,
                      engine::ComponentCheckContext& ctx) {
  MenuMessageCheck(ctx, place).run(message);
}

}  // namespace

void registerAniScript(engine::ComponentRegistry& registry) {
  registry.define<AniScript>("AniScript")
      .op("setAniEnd", &AniScript::setAniEnd)
      .eventCheck("setAniEnd", checkMenuMessage);
}

}  // namespace nail
